#include "PhotoName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    QString name;
    bool plain;
};

class PhotoNameRule : public ::testing::TestWithParam<NameCase> {};

TEST_P(PhotoNameRule, TakesOnlyPlainFileNames)
{
    EXPECT_EQ(isPlainPhotoName(GetParam().name), GetParam().plain) << GetParam().name.toStdString();
}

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

TEST(PhotoFolder, SitsBesideTheProgramWithATrailingSeparator)
{
    EXPECT_EQ(photoFolderOf(QStringLiteral("/opt/his")), QStringLiteral("/opt/his/照片文件夹/"));
    EXPECT_EQ(photoFolderOf(QStringLiteral("/opt/his/")), QStringLiteral("/opt/his/照片文件夹/"));
}

} // namespace
