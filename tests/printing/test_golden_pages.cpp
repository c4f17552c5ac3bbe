/*
 * Tests the golden-page helpers. goldenText renders pages as one text line per page and per
 * drawing operation. matchesGoldenFile compares drawn pages with a stored text file and reports
 * the first differing lines with their context, or rewrites the file when NUVAREL_GOLDEN_UPDATE is
 * set. The fixture clears that variable for each case and puts it back afterwards. sample draws
 * the page every case uses, and its title parameter gives a page that differs from the stored one.
 */
#include "platform/PrintSurface.h"
#include "support/GoldenPages.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// A page with a text of each kind of font mark, a rule and a box.
std::vector<PrintPage> sample(const QString& title = QStringLiteral("长期医嘱单"))
{
    PrintSurface s;
    s.setPaperSize(pprA4);
    s.StartDoc();
    s.setFontName(QStringLiteral("黑体"));
    s.setFontBold(true);
    s.setFontSize(16);
    s.setTextAlign(taCenterTop);
    s.Paragraph(title);
    s.setFontBold(false);
    s.setFontSize(10);
    s.setTextAlign(taLeftTop);
    // Each body line carries a quote, a tab and a backslash, so the form must escape all three, as
    // the expectation on the second body line shows.
    for (int i = 1; i <= 12; ++i)
        s.Paragraph(QStringLiteral("第%1行 \"引号\"\t\\").arg(i));
    s.DrawLine(1440, 9000, 10466, 9000);
    // The pen width is set after the line is drawn, so the line records pen 0 and only the
    // rectangle records pen 15.
    s.setPenWidth(15);
    // Corners 1440,9200 and 3000,9800 are stored as an origin plus a size: 3000−1440 = 1560 wide
    // and 9800−9200 = 600 high, matching "rect 1440,9200 1560x600".
    s.DrawRectangle(1440, 9200, 3000, 9800);
    s.EndDoc();
    return s.pages();
}

// Writes the text as UTF-8 to the same page.txt each time, replacing the previous content, so
// later cases reuse one path.
QString write(const QTemporaryDir& dir, const QString& text)
{
    const QString path = dir.filePath(QStringLiteral("page.txt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
}

// These cases compare whatever the environment says: a run that rewrites the
// stored pages of the other tests must not make them rewrite their own files.
class GoldenPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // qgetenv gives a null array when the variable is unset, so TearDown restores it only if
        // it existed before.
        update = qgetenv("NUVAREL_GOLDEN_UPDATE");
        qunsetenv("NUVAREL_GOLDEN_UPDATE");
    }
    void TearDown() override
    {
        if (!update.isNull())
            qputenv("NUVAREL_GOLDEN_UPDATE", update);
    }
    QByteArray update;
};

TEST_F(GoldenPages, FormNamesEveryOperationWithItsMeasuresAndFont)
{
    const QStringList lines = goldenText(sample()).split(QLatin1Char('\n'));
    // The first line names the page and its A4 size from sample.
    EXPECT_EQ(lines.first(), QStringLiteral("page 1 11906x16838"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("text "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" \"长期医嘱单\" font 黑体 16 bold align 1"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral(" \"第1行 \\\"引号\\\"\\t\\\\\" font 黑体 10 align 0")))
        << lines[2].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("line 1440,9000 10466,9000 pen 0")));
    EXPECT_TRUE(lines.contains(QStringLiteral("rect 1440,9200 1560x600 pen 15")));
}

TEST_F(GoldenPages, DifferenceShowsTheFirstDifferingLinesWithTheirContext)
{
    QTemporaryDir dir;
    const QString stored = goldenText(sample());
    const QString path = write(dir, stored);
    EXPECT_TRUE(matchesGoldenFile(sample(), path));

    struct Case {
        const char* what;
        QString storedText;           // the file as stored
        std::vector<PrintPage> drawn;
        QStringList shown, notShown;  // lines of the message, with their marks
    };
    QStringList storedLines = stored.split(QLatin1Char('\n'));
    QStringList withoutLine7 = storedLines;
    withoutLine7.removeAt(6);
    const std::vector<Case> cases{
        {"a changed text", stored, sample(QStringLiteral("临时医嘱单")),
         {QStringLiteral("first difference at line 2"), QStringLiteral("  page 1 11906x16838"),
          QStringLiteral("- ") + storedLines[1], QStringLiteral("  ") + storedLines[2]},
         {QStringLiteral("- ") + storedLines[2]}},
        {"an operation more than stored: only it is marked", withoutLine7.join(QLatin1Char('\n')), sample(),
         {QStringLiteral("first difference at line 7"), QStringLiteral("+ ") + storedLines[6],
          QStringLiteral("  ") + storedLines[5], QStringLiteral("  ") + storedLines[7]},
         {QStringLiteral("- ") + storedLines[7], QStringLiteral("+ ") + storedLines[7]}},
        {"a page less than stored", stored + QStringLiteral("page 2 11906x16838\n"), sample(),
         {QStringLiteral("- page 2 11906x16838")}, {QStringLiteral("+ ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(dir, c.storedText);
        const ::testing::AssertionResult result = matchesGoldenFile(c.drawn, path);
        ASSERT_FALSE(result);
        const QStringList message = QString::fromUtf8(result.message()).split(QLatin1Char('\n'));
        for (const QString& line : c.shown)
            EXPECT_TRUE(std::any_of(message.begin(), message.end(), [&](const QString& m) { return m.startsWith(line); }))
                << line.toStdString() << "\n" << result.message();
        for (const QString& line : c.notShown)
            EXPECT_FALSE(std::any_of(message.begin(), message.end(), [&](const QString& m) { return m.startsWith(line); }))
                << line.toStdString() << "\n" << result.message();
    }
}

TEST_F(GoldenPages, UpdateRewritesTheFileAndAMissingFileSaysHowToWriteIt)
{
    QTemporaryDir dir;
    // The file's directory does not exist yet, so the first comparison fails as a missing file,
    // and the update must create the directory to return true.
    const QString path = dir.filePath(QStringLiteral("new/page.txt"));
    const ::testing::AssertionResult missing = matchesGoldenFile(sample(), path);
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("NUVAREL_GOLDEN_UPDATE=1"), std::string::npos);

    qputenv("NUVAREL_GOLDEN_UPDATE", "1");
    const bool written = matchesGoldenFile(sample(QStringLiteral("临时医嘱单")), path);
    qunsetenv("NUVAREL_GOLDEN_UPDATE");
    EXPECT_TRUE(written);
    EXPECT_TRUE(matchesGoldenFile(sample(QStringLiteral("临时医嘱单")), path));
    // The file now holds the other title, so the default sample no longer matches it.
    EXPECT_FALSE(matchesGoldenFile(sample(), path));
}

}  // namespace
