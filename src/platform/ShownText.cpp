#include "platform/ShownText.h"

QString shownText(const QString& text, int maxChars)
{
    const bool cut = maxChars > 0 && text.size() > maxChars;
    QString kept = cut ? text.left(maxChars) : text;
    if (cut && kept.back().isHighSurrogate())
        kept.chop(1);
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
