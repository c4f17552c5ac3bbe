/*
 * Turns printed pages into plain text, one line for each page header and one for each drawing op,
 * and checks it against a stored file. matchesGolden builds the path under the checkout's
 * tests/fixtures/golden. matchesGoldenFile first refuses pages with a cell that cuts its text. It
 * then either rewrites the file when NUVAREL_GOLDEN_UPDATE is 1, or compares the whole text with
 * the stored one. On a mismatch, readableDiff drops the lines both sides share at either end and
 * shows only the differing middle, with a few lines of context.
 */
#include "support/GoldenPages.h"
#include "support/BuildPaths.h"

#include "platform/PrintSurface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

// Wraps the text in double quotes and escapes quote, backslash, CR, LF and tab, so a text holding
// a newline stays on its op's one line; for example a"b becomes "a\"b".
QString quoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QStringLiteral("\\\""); break;
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Left,top then width x height: a box at 10,20 that is 30 wide and 40 high reads "10,20 30x40".
QString box(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height());
}

// Kind and geometry come first; font flags, colour, table cell and the header and overlay marks
// follow only when they are set, so ordinary ops keep short lines.
QString opLine(const PrintOp& op)
{
    QString line;
    switch (op.kind) {
    case PrintOp::Text:
        line = QStringLiteral("text ") + box(op.box) + QLatin1Char(' ') + quoted(op.text) + QStringLiteral(" font ") +
               op.font.name + QLatin1Char(' ') + QString::number(op.font.size);
        if (op.font.bold)
            line += QStringLiteral(" bold");
        if (op.font.italic)
            line += QStringLiteral(" italic");
        if (op.font.underline)
            line += QStringLiteral(" underline");
        line += QStringLiteral(" align %1").arg(op.align);
        if (op.wrap)
            line += QStringLiteral(" wrap");
        break;
    case PrintOp::Line:
        line = QStringLiteral("line %1,%2 %3,%4 pen %5").arg(op.x1).arg(op.y1).arg(op.x2).arg(op.y2).arg(op.penWidth);
        break;
    case PrintOp::Rectangle:
        line = QStringLiteral("rect ") + box(op.box) + QStringLiteral(" pen %1").arg(op.penWidth);
        break;
    case PrintOp::Fill:
        line = QStringLiteral("fill ") + box(op.box);
        break;
    }
    // A fill always names its colour; other ops do so only when not black.
    if (op.kind == PrintOp::Fill || op.color != QColor(Qt::black))
        line += QStringLiteral(" color ") + op.color.name();
    if (op.table >= 0)
        line += QStringLiteral(" table %1 row %2 col %3").arg(op.table).arg(op.row).arg(op.col);
    if (op.header)
        line += QStringLiteral(" header");
    if (op.overlay)
        line += QStringLiteral(" overlay");
    return line;
}

// The newline goldenText writes after its last line would leave an empty last entry, which is
// dropped so it is not counted as a line.
QStringList linesOf(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first lines where the two differ, with the lines around them: common
// lines at both ends are left out, so an op added or dropped shows as that
// one line, not as every line after it.
QString readableDiff(const QStringList& expected, const QStringList& actual)
{
    // head counts equal lines from the start, and tail counts equal lines from the end but never
    // overlaps head. With stored a,b,c and drawn a,c, head is 1 and tail is 1, leaving b as the
    // one line shown.
    const qsizetype common = std::min(expected.size(), actual.size());
    qsizetype head = 0;
    while (head < common && expected[head] == actual[head])
        ++head;
    qsizetype tail = 0;
    while (tail < common - head && expected[expected.size() - 1 - tail] == actual[actual.size() - 1 - tail])
        ++tail;
    // Three lines of context around the change; at most 12 changed lines of each side, the rest
    // summed as "… n more".
    const qsizetype context = 3, shown = 12;
    QString out = QStringLiteral("first difference at line %1 (- stored, + drawn):\n").arg(head + 1);
    // The page a difference is on, so a long document's diff can be placed.
    for (qsizetype i = std::min(head, expected.size() - 1); i >= 0; --i)
        if (expected.value(i).startsWith(QStringLiteral("page "))) {
            // Walking back from the first difference to its page header, the header is printed
            // only when it lies above the context lines, which would otherwise show it again.
            if (i < head - context)
                out += QStringLiteral("  ") + expected[i] + QStringLiteral("\n  …\n");
            break;
        }
    for (qsizetype i = std::max<qsizetype>(0, head - context); i < head; ++i)
        out += QStringLiteral("  ") + expected[i] + QLatin1Char('\n');
    auto changed = [&](const QStringList& lines, QChar mark) {
        // Each side's changed lines run from head to its own size minus tail.
        const qsizetype end = lines.size() - tail;
        for (qsizetype i = head; i < end && i < head + shown; ++i)
            out += mark + QLatin1Char(' ') + lines[i] + QLatin1Char('\n');
        if (end - head > shown)
            out += mark + QStringLiteral(" … %1 more\n").arg(end - head - shown);
    };
    changed(expected, QLatin1Char('-'));
    changed(actual, QLatin1Char('+'));
    // The context after the change is taken from the stored side and stops at its end.
    for (qsizetype i = expected.size() - tail; i < expected.size() - tail + context && i < expected.size(); ++i)
        out += QStringLiteral("  ") + expected[i] + QLatin1Char('\n');
    return out;
}

}  // namespace

QString goldenText(const std::vector<PrintPage>& pages)
{
    QString out;
    int number = 0;
    for (const PrintPage& page : pages) {
        // Pages are numbered from 1; each header carries the page's size, and its ops follow in
        // drawing order.
        out += QStringLiteral("page %1 %2x%3\n").arg(++number).arg(page.width).arg(page.height);
        for (const PrintOp& op : page.ops)
            out += opLine(op) + QLatin1Char('\n');
    }
    return out;
}

::testing::AssertionResult matchesGolden(const std::vector<PrintPage>& pages, const QString& name)
{
    return matchesGoldenFile(pages, QString::fromUtf8(BuildPaths::sourceDir) + QStringLiteral("/tests/fixtures/golden/") + name +
                                        QStringLiteral(".txt"));
}

::testing::AssertionResult matchesGoldenFile(const std::vector<PrintPage>& pages, const QString& path)
{
    const QString drawn = goldenText(pages);
    // A stored form never keeps a cell that cuts its text.
    if (::testing::AssertionResult held = cellsHoldTheirText(pages); !held)
        return held;
    // A cut cell has already failed above, so an update never stores such pages. QSaveFile
    // replaces the file only on commit, so a failed write leaves the old file whole.
    if (qEnvironmentVariable("NUVAREL_GOLDEN_UPDATE") == QLatin1String("1")) {
        QDir().mkpath(QFileInfo(path).path());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(drawn.toUtf8()) < 0 || !file.commit())
            return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
        return ::testing::AssertionSuccess();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "no stored pages " << path.toStdString()
                                             << "; NUVAREL_GOLDEN_UPDATE=1 writes them from this run";
    const QString stored = QString::fromUtf8(file.readAll());
    if (stored == drawn)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pages differ from " << path.toStdString() << "\n"
                                         << readableDiff(linesOf(stored), linesOf(drawn)).toStdString()
                                         << "(NUVAREL_GOLDEN_UPDATE=1 rewrites the file when the change is meant)";
}

::testing::AssertionResult cellsHoldTheirText(const std::vector<PrintPage>& pages)
{
    QStringList cut;
    // Every op on every page is checked, and each one that cuts its text is listed with its page
    // number and op line.
    for (size_t p = 0; p < pages.size(); ++p)
        for (const PrintOp& op : pages[p].ops)
            if (!cellHoldsItsText(op))
                cut << QStringLiteral("page %1: %2").arg(p + 1).arg(opLine(op));
    if (cut.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cells that cut their text:\n" << cut.join(QLatin1Char('\n')).toStdString();
}
