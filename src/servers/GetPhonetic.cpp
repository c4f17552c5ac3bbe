/*
 * Builds the initial-letter code of a text. GetHead walks its code points: it folds full-width
 * forms to ASCII, keeps ASCII digits and upper-cased ASCII letters, and sends each Han character
 * to one process-wide ICU transliterator, which gives the first Latin letter of its romanization.
 * The transliterator is created on the first Han character GetHead meets, and a mutex serialises
 * every use of it. If it could not be created, each later Han character raises an error rather
 * than being skipped.
 */
#include "servers/GetPhonetic.h"

#include "platform/AppError.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <QList>
#include <memory>
#include <mutex>

QString GetPhonetic::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// Creating the transliterator loads its rules, which takes a noticeable
// moment; one instance serves the process.
class HanInitials
{
public:
    static HanInitials& instance()
    {
        // Function-local static initialisation runs once even with concurrent first callers. A
        // failed construction is kept in status_ rather than thrown, so instance() always returns.
        static HanInitials self;
        return self;
    }

    // The upper-case initial of a Han character's reading; null when none.
    QChar initialOf(char32_t codePoint)
    {
        std::lock_guard lock(mutex_);
        // A construction failure shows up here, once for each Han character, with ICU's name for
        // the error.
        if (!transliterator_)
            throw AppError(ErrNo::InvalidProcedureCall, QString::fromLatin1(GetPhonetic::ProgId),
                           QStringLiteral("拼音转换不可用: ") + QString::fromLatin1(u_errorName(status_)));
        icu::UnicodeString text{UChar32(codePoint)};
        transliterator_->transliterate(text);
        QChar initial;
        // The first ASCII letter anywhere in the romanization is taken. A result with none leaves
        // initial null, and GetHead drops it.
        for (int32_t i = 0; i < text.length(); ++i) {
            const UChar c = text.charAt(i);
            if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
                initial = QChar(c).toUpper();
                break;
            }
        }
        return initial;
    }

private:
    HanInitials()
    {
        transliterator_.reset(icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status_));
        if (U_FAILURE(status_))
            transliterator_.reset();
    }

    std::mutex mutex_;
    UErrorCode status_ = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator_;
};

}  // namespace

QString GetPhonetic::GetHead(const QString& text)
{
    QString head;
    for (char32_t cp : text.toUcs4()) {
        // Full-width letters and digits (ＡＢ１) read as their ASCII forms.
        if (cp >= 0xFF01 && cp <= 0xFF5E)
            cp -= 0xFEE0;
        // After folding, every ASCII character other than a digit or a letter is dropped, so
        // "0.9%" contributes "09".
        if (cp < 0x80) {
            const QChar c{char16_t(cp)};
            if (c.isDigit())
                head += c;
            else if (c.isLetter())
                head += c.toUpper();
            continue;
        }
        UErrorCode err = U_ZERO_ERROR;
        // Only Han-script code points reach the transliterator. Other non-ASCII characters, such
        // as × or CJK punctuation, are skipped, as is any code point whose script lookup fails.
        if (uscript_getScript(UChar32(cp), &err) != USCRIPT_HAN || U_FAILURE(err))
            continue;
        const QChar initial = HanInitials::instance().initialOf(cp);
        if (!initial.isNull())
            head += initial;
    }
    return head;
}
