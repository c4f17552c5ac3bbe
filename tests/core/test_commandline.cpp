#include "core/CommandLine.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>
#include <functional>
#include <optional>
#include <vector>

namespace {

struct FieldCase {
    const char* rest;
    std::optional<const char*> taken;  // nullopt: no terminating comma
    const char* afterDrop;             // unused when taken is nullopt
    bool present;
};

class FieldCutting : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldCutting, TakeDropAndPresentAgreeOnTheFirstComma)
{
    const FieldCase& c = GetParam();
    CommandLineRest rest(QString::fromUtf8(c.rest));
    EXPECT_EQ(rest.fieldPresent(), c.present);
    if (!c.taken) {
        // Nothing is read past the end: both refuse, and the rest stays.
        try {
            rest.takeField(QStringLiteral("床号"));
            FAIL() << "take without a comma";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, ErrNo::InvalidProcedureCall);
            EXPECT_TRUE(e.Description.startsWith(QStringLiteral("命令行格式错误: 床号"))) << e.Description.toStdString();
        }
        EXPECT_THROW(rest.dropField(), AppError);
        EXPECT_EQ(rest.text(), QString::fromUtf8(c.rest));
        return;
    }
    EXPECT_EQ(rest.takeField(), QString::fromUtf8(*c.taken));
    EXPECT_EQ(rest.text(), QString::fromUtf8(c.rest)) << "take leaves the rest as it was";
    rest.dropField();
    EXPECT_EQ(rest.text(), QString::fromUtf8(c.afterDrop));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, FieldCutting,
    ::testing::Values(
        FieldCase{"D01,计价单,05,", "D01", "计价单,05,", true},
        FieldCase{"12,", "12", "", true},
        // An empty field: taken as empty text, dropped, but not "present".
        FieldCase{",P001,3,", "", "P001,3,", false},
        FieldCase{",", "", "", false},
        // Blanks belong to the field; nothing is trimmed.
        FieldCase{" 计价单 ,x,", " 计价单 ", "x,", true},
        FieldCase{"3", std::nullopt, "", false},
        FieldCase{"", std::nullopt, "", false},
        FieldCase{"王", std::nullopt, "", false}));

struct VisitCase {
    const char* text;
    std::optional<qint16> value;
    qint32 error;  // when value is nullopt
};

class VisitId : public ::testing::TestWithParam<VisitCase> {};

TEST_P(VisitId, ConvertsTheRestOrRefusesIt)
{
    const VisitCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(visitIdFromCommandLine(QString::fromUtf8(c.text)), *c.value);
        return;
    }
    try {
        visitIdFromCommandLine(QString::fromUtf8(c.text));
        FAIL() << "converted " << c.text;
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, c.error);
        EXPECT_TRUE(e.Description.contains(QStringLiteral("就诊次数"))) << e.Description.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, VisitId,
    ::testing::Values(VisitCase{"3,", 3, 0}, VisitCase{"3", 3, 0}, VisitCase{"1,234,", 1234, 0},
                      VisitCase{"32767,", 32767, 0}, VisitCase{"-2,", -2, 0},
                      // After an empty operator the rest holds the patient id too.
                      VisitCase{",P001,3,", std::nullopt, ErrNo::TypeMismatch},
                      VisitCase{"", std::nullopt, ErrNo::TypeMismatch},
                      VisitCase{"3,,", std::nullopt, ErrNo::TypeMismatch},
                      VisitCase{"32768,", std::nullopt, ErrNo::Overflow},
                      VisitCase{"100000,", std::nullopt, ErrNo::Overflow}));

// The message the nurse's box shows for a line that cannot be cut: exact,
// with the rest cut at 40 characters and its line breaks and tabs written as
// escapes, so a garbled or hostile line can neither fill the box nor split
// the log's line.
TEST(CommandLine, RefusedLineIsShownCutAndEscaped)
{
    const QString longRest = QString::fromUtf8(
        "单病人医嘱\n周敏\tP0001 王建华 住院号2024030500001 内科一病区 01床 第1次住院");
    const struct {
        const char* what;
        std::function<void()> call;
        qint32 error;
        const char* message;
    } cases[] = {
        {"take", [&] { CommandLineRest(longRest).takeField(QStringLiteral("功能标题")); },
         ErrNo::InvalidProcedureCall,
         R"m(命令行格式错误: 功能标题缺少结束的逗号(剩余部分: "单病人医嘱\n周敏\tP0001 王建华 住院号2024030500001 内科一病…"))m"},
        {"drop of an unnamed field", [&] { CommandLineRest(longRest).dropField(); },
         ErrNo::InvalidProcedureCall,
         R"m(命令行格式错误: 字段缺少结束的逗号(剩余部分: "单病人医嘱\n周敏\tP0001 王建华 住院号2024030500001 内科一病…"))m"},
        {"short rest, not cut", [&] { CommandLineRest(QString::fromUtf8("周敏\r")).takeField(QStringLiteral("操作员")); },
         ErrNo::InvalidProcedureCall, R"m(命令行格式错误: 操作员缺少结束的逗号(剩余部分: "周敏\r"))m"},
        {"visit id",
         [] { visitIdFromCommandLine(QString::fromUtf8("3\r\n0301,单病人医嘱,周敏,P0001,3,0301,单病人医嘱,周敏,P0001,3,")); },
         ErrNo::TypeMismatch,
         R"m(命令行格式错误: 就诊次数"3\r\n0301,单病人医嘱,周敏,P0001,3,0301,单病人医嘱,周敏,P…"不是有效的整数)m"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, c.error) << c.what;
            EXPECT_EQ(e.Description.toStdString(), c.message) << c.what;
        }
    }
}

// The main program hands the command line in UTF-8 or in GBK; the arguments
// are joined by single blanks and the whole line is read as UTF-8 when it is
// valid UTF-8, else as GBK.
TEST(CommandLine, ArgumentsAreReadAsUtf8OrElseAsGbk)
{
    const struct {
        const char* what;
        std::vector<QByteArray> arguments;
        const char* line;  // UTF-8
    } cases[] = {
        {"none", {}, ""},
        {"ASCII", {"0301,", "x,"}, "0301, x,"},
        {"UTF-8", {"0301,计价单,05,周敏,"}, "0301,计价单,05,周敏,"},
        {"GBK", {"0301,\xBC\xC6\xBC\xDB\xB5\xA5,05,\xD6\xDC\xC3\xF4,"}, "0301,计价单,05,周敏,"},
        {"GBK over two arguments", {"0301,\xD2\xBD\xD6\xF6", "\xC4\xA3\xB0\xE5,"}, "0301,医嘱 模板,"},
        // One argument that is no UTF-8 makes the whole line GBK.
        {"GBK title, ASCII rest", {"0301,\xD2\xBD\xD6\xF6\xC4\xA3\xB0\xE5,", "05,"}, "0301,医嘱模板, 05,"},
        // Bytes neither form holds come through as replacement characters,
        // one each, never as a title that matches.
        {"neither", {"0301,\xFF\xD2\xBD,"}, "0301,\xEF\xBF\xBD医,"},
        {"cut-off GBK character", {"0301,\xD2\xBD\xD6,"}, "0301,医\xEF\xBF\xBD,"},
    };
    for (const auto& c : cases) {
        const QList<QByteArray> arguments(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(commandLineFromArguments(arguments), QString::fromUtf8(c.line)) << c.what;
    }
}

}  // namespace
