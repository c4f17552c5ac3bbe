/*
 * Compares texts by ICU's "zh" collation, at secondary strength to ignore case and at tertiary
 * strength to count it. Each thread opens its own pair of collators on its first call and closes
 * them when the thread ends. A collator that ICU cannot open stays null and compares with
 * QString::compare instead, which counts case even when ignoreCase is set.
 */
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
        // Both lengths are passed, so no terminator is needed; UCOL_EQUAL falls through to 0.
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
