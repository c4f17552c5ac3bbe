#include "platform/ShownText.h"

namespace {

// The first maxChars characters, never half a character outside the basic
// plane.
QString cutAt(const QString& text, int maxChars)
{
    QString kept = text.left(maxChars);
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
        kept.chop(1);
    return kept;
}

} // namespace

QString boundedText(const QString& text, int maxChars)
{
    if (maxChars <= 0 || text.size() <= maxChars)
        return text;
    return cutAt(text, maxChars) + QStringLiteral("…(共 %1 个字符)").arg(text.size());
}

QString shownText(const QString& text, int maxChars)
{
    const bool cut = maxChars > 0 && text.size() > maxChars;
    QString kept = cut ? cutAt(text, maxChars) : text;
    // A log line or a terminal shows a stored text in its stored order too.
    kept = withFormatControlsShown(kept);
    QString shown;
    shown.reserve(kept.size() + 2);
    for (const QChar c : kept) {
        if (c.category() != QChar::Other_Control) {
            shown += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            shown += QLatin1String("\\n");
            break;
        case u'\r':
            shown += QLatin1String("\\r");
            break;
        case u'\t':
            shown += QLatin1String("\\t");
            break;
        default:
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            break;
        }
    }
    if (cut)
        shown += QStringLiteral("…");
    return shown;
}

namespace {

// The line and paragraph separators with them: a cell or a label breaks its
// line there and shows nothing after it, so the rest of a dose goes unseen.
bool isFormatControl(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

// Calls take(c, i, n) for each character c at i of n code units.
template <class Take>
void eachCharacter(const QString& text, Take take)
{
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            take(QChar::surrogateToUcs4(c, text[i + 1]), i, 2);
            i += 2;
        } else {
            take(char32_t(c.unicode()), i, 1);
            ++i;
        }
    }
}

} // namespace

bool hasFormatControls(const QString& text)
{
    bool found = false;
    eachCharacter(text, [&](char32_t c, qsizetype, qsizetype) { found = found || isFormatControl(c); });
    return found;
}

QString withFormatControlsShown(const QString& text)
{
    if (!hasFormatControls(text))
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    eachCharacter(text, [&](char32_t c, qsizetype i, qsizetype n) {
        if (isFormatControl(c))
            shown += QStringLiteral("<U+%1>").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += QStringView(text).mid(i, n);
    });
    return shown;
}

QString withoutFormatControls(const QString& text)
{
    if (!hasFormatControls(text))
        return text;
    QString kept;
    kept.reserve(text.size());
    eachCharacter(text, [&](char32_t c, qsizetype i, qsizetype n) {
        if (!isFormatControl(c))
            kept += QStringView(text).mid(i, n);
    });
    return kept;
}
