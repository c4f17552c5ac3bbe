/*
 * Pins down how a photo name is chosen: which names may become a file name, how raw command-line
 * bytes are read into a name, and where the photo folder sits. Raw bytes are read under the
 * locale's encoding, with GBK as the fallback. photoNameFromArgument must return either a name
 * with an empty refusal or no name with a refusal message. decodeLosslessly accepts text only if
 * encoding it back gives the same bytes.
 */
#include "PhotoName.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// Expected verdict of isPlainPhotoName for one name.
struct NameCase {
    QString name;
    bool plain;
};

class PhotoNameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(PhotoNameRule, TakesOnlyPlainFileNames)
{
    EXPECT_EQ(isPlainPhotoName(GetParam().name), GetParam().plain) << GetParam().name.toStdString();
}

// The length limit counts UTF-8 bytes, not characters. 251 ASCII characters (251 bytes) pass and
// 252 fail, while 83 three-byte characters (249 bytes) pass and 84 (252 bytes) fail. Separators of
// either slash, dot names, any '..' inside a name, and control characters including U+0085 and DEL
// are refused. A leading '-' is allowed.
INSTANTIATE_TEST_SUITE_P(
    Names, PhotoNameRule,
    ::testing::Values(NameCase{QStringLiteral("12345"), true}, NameCase{QStringLiteral("住院0001_2"), true},
                      NameCase{QStringLiteral("a b.c"), true}, NameCase{QStringLiteral("-rf"), true},
                      NameCase{QString(), false}, NameCase{QStringLiteral("."), false},
                      NameCase{QStringLiteral(".."), false}, NameCase{QStringLiteral("../x"), false},
                      NameCase{QStringLiteral("a..b"), false}, NameCase{QStringLiteral("a/b"), false},
                      NameCase{QStringLiteral("/etc/passwd"), false}, NameCase{QStringLiteral("a\\b"), false},
                      NameCase{QStringLiteral("a\nb"), false}, NameCase{QStringLiteral("a\tb"), false},
                      NameCase{QString::fromUtf16(u"a\u0085b"), false}, NameCase{QString::fromUtf16(u"x\x7f"), false},
                      NameCase{QString(251, u'x'), true}, NameCase{QString(252, u'x'), false},
                      // 83 three-byte characters are 249 bytes; 84 are 252.
                      NameCase{QString(83, u'照'), true}, NameCase{QString(84, u'照'), false}));

// One raw argument together with the locale encoding it is read under. `what` names the generated
// test. refusalStart is a prefix the refusal must begin with; the empty default matches any
// refusal.
struct ArgumentCase {
    const char* what;
    QByteArray raw;
    QByteArray locale;
    std::optional<QString> name;   // nothing: refused
    const char* refusalStart = "";
};

class PhotoNameArgumentRule : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(PhotoNameArgumentRule, ReadsTheLocaleThenGbkAndRefusesWhatNeitherReadsWithoutLoss)
{
    const ArgumentCase& c = GetParam();
    const PhotoNameArgument got = photoNameFromArgument(c.raw, c.locale);
    EXPECT_EQ(got.name, c.name);
    // An accepted name must come with no refusal at all.
    if (c.name)
        EXPECT_TRUE(got.refusal.isEmpty());
    else
        EXPECT_TRUE(got.refusal.startsWith(QString::fromUtf8(c.refusalStart))) << got.refusal.toStdString();
}

// Prefixes of the two refusals: one for bytes that neither encoding reads, one for text that reads
// but is not a plain name.
const char* const notText = "照片名不是本机编码";
const char* const notPlain = "照片名不能用作文件名：";

// The same GBK bytes give the same name under a UTF-8 or a GBK locale. A decoded name is still
// checked as a plain file name, and the length limit applies to its UTF-8 form. 83 two-byte GBK
// characters become 249 UTF-8 bytes and pass.
INSTANTIATE_TEST_SUITE_P(
    Arguments, PhotoNameArgumentRule,
    ::testing::Values(
        ArgumentCase{"utf8NameUnderUtf8Locale", QByteArray("\xe5\xbc\xa0\xe4\xb8\x89"), "UTF-8", QStringLiteral("张三")},
        ArgumentCase{"gbkNameUnderUtf8Locale", QByteArray("\xd5\xc5\xc8\xfd"), "UTF-8", QStringLiteral("张三")},
        ArgumentCase{"otherGbkNameUnderUtf8Locale", QByteArray("\xc0\xee\xcb\xc4"), "UTF-8", QStringLiteral("李四")},
        ArgumentCase{"gbkNameUnderGbkLocale", QByteArray("\xd5\xc5\xc8\xfd"), "GBK", QStringLiteral("张三")},
        ArgumentCase{"asciiName", QByteArray("12345"), "UTF-8", QStringLiteral("12345")},
        // 0x5c is a trailing byte of this GBK character, not a backslash.
        ArgumentCase{"gbkTrailByteLikeBackslash", QByteArray("\x81\x5c"), "UTF-8", QStringLiteral("乗")},
        ArgumentCase{"bytesOfNoEncoding", QByteArray("\xff\xfe"), "UTF-8", std::nullopt, notText},
        ArgumentCase{"gbkCutInTheMiddle", QByteArray("\xd5\xc5\xc8"), "UTF-8", std::nullopt, notText},
        ArgumentCase{"pathInGbk", QByteArray("../\xd5\xc5"), "UTF-8", std::nullopt, notPlain},
        // The file system stores the name in UTF-8: 84 GBK characters are 168
        // bytes on the command line but 252 in the file name.
        ArgumentCase{"gbkNameTooLongInUtf8", QByteArray("\xd5\xc5").repeated(84), "UTF-8", std::nullopt, notPlain},
        ArgumentCase{"gbkNameLongestInUtf8", QByteArray("\xd5\xc5").repeated(83), "UTF-8", QString(83, u'张')}),
    [](const auto& info) { return std::string(info.param.what); });

// The refusal names the locale encoding and GBK, then shows the argument with printable ASCII kept
// and each unreadable byte written as a \x escape.
TEST(PhotoNameArgumentRule, RefusalShowsTheBytesItCouldNotRead)
{
    const PhotoNameArgument got = photoNameFromArgument(QByteArray("a\xff"), "UTF-8");
    EXPECT_EQ(got.refusal, QStringLiteral("照片名不是本机编码（UTF-8）或 GBK 编码的文字：a\\xff"));
}

TEST(PhotoNameDecoding, TextThatDoesNotEncodeBackToItsBytesIsNotTaken)
{
    // A needless switch to ASCII reads as "abc", which is written back
    // without it: two byte strings would give one name.
    EXPECT_EQ(decodeLosslessly(QByteArray("\x1b(Babc"), "ISO-2022-JP"), std::nullopt);
    // Plain ASCII has no escape to drop, so it round-trips and is accepted.
    EXPECT_EQ(decodeLosslessly(QByteArray("abc"), "ISO-2022-JP"), QStringLiteral("abc"));
    // Above U+10FFFF: iconv passes it, Qt would replace it.
    EXPECT_EQ(decodeLosslessly(QByteArray("\xf4\x90\x80\x80"), "UTF-8"), std::nullopt);
}

// The C locale knows only ASCII; a name beyond it is read as UTF-8 first, as
// Qt reads file names there.
TEST(PhotoNameDecoding, LocaleWithoutAnEncodingOfItsOwnReadsAsUtf8)
{
    // LC_ALL is restored afterwards because the change outlives the test in this process. A null
    // saved value means it was unset, so it is removed rather than set to empty.
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C");
    EXPECT_EQ(localeTextEncoding(), QByteArray("UTF-8"));
    qputenv("LC_ALL", "C.UTF-8");
    EXPECT_EQ(localeTextEncoding(), QByteArray("UTF-8"));
    if (saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", saved);
}

TEST(PhotoFolder, SitsBesideTheProgramWithATrailingSeparator)
{
    // A trailing separator on the program folder makes no difference and produces no doubled
    // slash.
    EXPECT_EQ(photoFolderOf(QStringLiteral("/opt/his")), QStringLiteral("/opt/his/照片文件夹/"));
    EXPECT_EQ(photoFolderOf(QStringLiteral("/opt/his/")), QStringLiteral("/opt/his/照片文件夹/"));
}

} // namespace
