#include "platform/TextCollation.h"

#include <unicode/ucol.h>

namespace {

class Collator
{
public:
    explicit Collator(UColAttributeValue strength)
    {
        UErrorCode status = U_ZERO_ERROR;
        coll_ = ucol_open("zh", &status);
        if (U_FAILURE(status) || !coll_) {
            coll_ = nullptr;
            return;
        }
        ucol_setStrength(coll_, strength);
    }
    ~Collator()
    {
        if (coll_)
            ucol_close(coll_);
    }
    Collator(const Collator&) = delete;
    Collator& operator=(const Collator&) = delete;

    int compare(const QString& a, const QString& b) const
    {
        if (!coll_)
            return a.compare(b);
        const auto* ua = reinterpret_cast<const UChar*>(a.utf16());
        const auto* ub = reinterpret_cast<const UChar*>(b.utf16());
        switch (ucol_strcoll(coll_, ua, int32_t(a.size()), ub, int32_t(b.size()))) {
        case UCOL_LESS: return -1;
        case UCOL_GREATER: return 1;
        default: return 0;
        }
    }

private:
    UCollator* coll_ = nullptr;
};
} // namespace

int compareCellTexts(const QString& a, const QString& b, bool ignoreCase)
{
    // Secondary strength ignores case differences; tertiary tells them apart.
    thread_local const Collator noCase(UCOL_SECONDARY);
    thread_local const Collator withCase(UCOL_TERTIARY);
    return (ignoreCase ? noCase : withCase).compare(a, b);
}

QString caseFolded(const QString& text)
{
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    qsizetype firstCapital = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c >= 0x80)
            return text.toCaseFolded();
        if (firstCapital < 0 && c >= u'A' && c <= u'Z')
            firstCapital = i;
    }
    if (firstCapital < 0)
        return text;
    QString folded = text;
    QChar* q = folded.data();
    for (qsizetype i = firstCapital; i < n; ++i)
        if (q[i] >= u'A' && q[i] <= u'Z')
            q[i] = QChar(char16_t(q[i].unicode() + 32));
    return folded;
}

bool sameIgnoringCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lx = x >= u'A' && x <= u'Z' ? char16_t(x + 32) : x;
        const char16_t ly = y >= u'A' && y <= u'Z' ? char16_t(y + 32) : y;
        if (lx != ly)
            return false;
    }
    return true;
}
