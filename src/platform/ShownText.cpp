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
