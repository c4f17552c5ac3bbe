#include "InsuranceTestSupport.h"

#include "support/Utf8.h"

namespace {

class InsuranceAnswers : public InsuranceTest
{
protected:
    static InsuranceOrder order()
    {
        InsuranceOrder o;
        o.patientId = QStringLiteral("T012345");
        o.visitId = 2;
        o.orderClass = u8("化验");
        o.chargeLines = {{u8("血常规"), QString(), u8("次"), QStringLiteral("1"), QStringLiteral("C0001"),
                          QStringLiteral("20")}};
        return o;
    }

    void SetUp() override
    {
        InsuranceTest::SetUp();
        // The patient parts are there, so that only the answer shows boxes.
        exec(u8("insert into medrec.dbo.ZNSF_JBXX (AKC190,AAC003) values ('T0123452','王五')"));
        exec(u8("insert into medrec.dbo.ZNSF_ZDXX (AKC190,row_no,AKA120) values ('T0123452',1,'E11.900')"));
    }
};

// What a box of the case should be: none, the transaction's own box with this
// text, or the error reporter's box whose text holds this.
enum class Box { None, Own, Error };

struct AnswerCase
{
    const char* name;
    int result;
    QByteArray bytes;
    bool passes;
    Box box;
    const char* text;  // the own box's text, or a part of the error's
};

// The one box a case shows: the transaction's own box (the staff message's
// critical box titled 智能审核, or the audit's plain box with the program's
// title), or the error reporter's critical box.
void expectBox(const UiRecorder& ui, const AnswerCase& c, bool plainOwnBox)
{
    if (c.box == Box::None) {
        EXPECT_TRUE(ui.shown.empty());
        return;
    }
    ASSERT_EQ(ui.shown.size(), 1u);
    const UiRecorder::Shown& box = ui.shown[0];
    if (c.box == Box::Error) {
        EXPECT_EQ(box.icon, vbCritical);
        EXPECT_TRUE(box.text.contains(u8(c.text))) << box.text.toStdString();
        return;
    }
    EXPECT_EQ(box.text, u8(c.text));
    EXPECT_EQ(box.buttons, vbOKOnly);
    EXPECT_EQ(box.icon, plainOwnBox ? 0 : vbCritical);
    EXPECT_EQ(box.title, plainOwnBox ? programTitle() : u8("智能审核"));
}

QByteArray gbk(const char* utf8)
{
    return toAnsi(QString::fromUtf8(utf8));
}

// The staff message reads a failed answer's FLAG and MSG; a success is not
// read at all; an answer that cannot be read is a refusal told through the
// error reporter.
TEST_F(InsuranceAnswers, StaffMessageAnswers)
{
    const AnswerCase cases[] = {
        {"accepted", 0, gbk("<RESULT><FLAG>0</FLAG><MSG>成功</MSG></RESULT>"), true, Box::None, ""},
        {"positive, not read", 3, "not xml at all", true, Box::None, ""},
        {"refused", -1, gbk("<RESULT><FLAG>-1</FLAG><MSG>该患者存在违规处方</MSG></RESULT>"), false, Box::Own,
         "医护人员消息提示交易失败:-1该患者存在违规处方"},
        {"flag is the answer's, not the result", -7,
         gbk("<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<RESULT>\r\n <MSG>超量</MSG>\r\n <FLAG> 12 </FLAG>"
             "<FLAG>99</FLAG></RESULT>"),
         false, Box::Own, "医护人员消息提示交易失败:12超量"},
        {"fraction to even", -1, "<RESULT><FLAG>2.5</FLAG><MSG>x</MSG></RESULT>", false, Box::Own,
         "医护人员消息提示交易失败:2x"},
        {"fraction to nearest", -1, "<RESULT><FLAG>-3.5</FLAG><MSG>y</MSG></RESULT>", false, Box::Own,
         "医护人员消息提示交易失败:-4y"},
        {"message with markup", -1, "<RESULT><FLAG>1</FLAG><MSG>a &amp; <b>b</b></MSG></RESULT>", false,
         Box::Own, "医护人员消息提示交易失败:1a & b"},
        {"empty answer", -1, "", false, Box::Error, "不是格式正确的XML"},
        {"not xml", -1, gbk("系统繁忙"), false, Box::Error, "不是格式正确的XML"},
        {"cut off xml", -1, "<RESULT><FLAG>-1</FLAG><MSG>ab", false, Box::Error, "不是格式正确的XML"},
        {"no MSG", -1, "<RESULT><FLAG>-1</FLAG></RESULT>", false, Box::Error, "缺少 /RESULT/MSG"},
        {"no FLAG", -1, "<RESULT><MSG>m</MSG></RESULT>", false, Box::Error, "缺少 /RESULT/FLAG"},
        {"FLAG under another root", -1, "<ANSWER><FLAG>1</FLAG><MSG>m</MSG></ANSWER>", false, Box::Error,
         "缺少 /RESULT/FLAG"},
        {"FLAG deeper", -1, "<RESULT><X><FLAG>1</FLAG></X><MSG>m</MSG></RESULT>", false, Box::Error,
         "缺少 /RESULT/FLAG"},
        {"FLAG no number", -1, "<RESULT><FLAG>E01</FLAG><MSG>m</MSG></RESULT>", false, Box::Error,
         "FLAG 不是数字:E01"},
        {"FLAG past 32 bits", -1, "<RESULT><FLAG>9999999999</FLAG><MSG>m</MSG></RESULT>", false, Box::Error,
         "FLAG 超出整数范围"},
        {"no GBK", 0, "<RESULT>\xFF\xFE</RESULT>", false, Box::Error, "不是有效的GBK文本"},
        {"cut off in a character", 0, "ok\xD5", false, Box::Error, "不是有效的GBK文本"},
        {"fills the buffer", 0, QByteArray(102400, 'x'), false, Box::Error, "应答不完整"},
        {"longer than the buffer", 1, QByteArray(102400, 'x') + "yz", false, Box::Error, "应答不完整"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        answerBytes(c.result, c.bytes);
        EXPECT_EQ(SendStaffMessage(QStringLiteral("T0123452")), c.passes);
        expectBox(ui, c, false);
    }
}

// The audit request shows a refusal's answer as it stands, trimmed, in a
// plain box; a success is not read; an answer that cannot be taken is a
// refusal told through the error reporter.
TEST_F(InsuranceAnswers, AuditAnswers)
{
    const AnswerCase cases[] = {
        {"accepted", 0, gbk("审核通过"), true, Box::None, ""},
        {"positive", 12, "<whatever>", true, Box::None, ""},
        {"refused", -1, gbk("  审核不通过:头孢曲松钠超过限定天数  "), false, Box::Own,
         "审核不通过:头孢曲松钠超过限定天数"},
        {"refused with xml", -2, gbk("<RESULT><FLAG>-2</FLAG><MSG>超量</MSG></RESULT>"), false, Box::Own,
         "<RESULT><FLAG>-2</FLAG><MSG>超量</MSG></RESULT>"},
        {"lowest result", -32768, "no", false, Box::Own, "no"},
        {"no GBK", 0, "\x81\x20", false, Box::Error, "不是有效的GBK文本"},
        {"fills the buffer", 0, QByteArray(102400, '0'), false, Box::Error, "应答不完整"},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui.clear();
        answerBytes(c.result, c.bytes);
        EXPECT_EQ(RequestInsuranceAudit(QStringLiteral("T0123452"), order()), c.passes);
        expectBox(ui, c, true);
    }
}

// An answer the library pads with the buffer's spaces instead of ending it
// with a zero byte is read up to its text.
TEST_F(InsuranceAnswers, AnswerLeftInThePadding)
{
    const QByteArray text = gbk("<RESULT><FLAG>-1</FLAG><MSG>拒绝</MSG></RESULT>");
    answerBytes(-1, text + QByteArray(102400 - text.size(), ' '));
    EXPECT_FALSE(SendStaffMessage(QStringLiteral("T0123452")));
    EXPECT_EQ(ui.lastText(), u8("医护人员消息提示交易失败:-1拒绝"));
}

} // namespace
