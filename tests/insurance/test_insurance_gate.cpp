/*
 * Tests the insurance audit gate that an order save passes through. The fixture registers the stay
 * P0013 (patient P001, visit 3) with one diagnosis and builds a fitting nursing order. Each test
 * sets the library's scripted answers, calls passInsuranceGate, and reads back the recorded
 * requests and the boxes shown. A table decides when the audit applies at all. The two save modes
 * are checked for which transactions go out, in which order, and what message follows. A second
 * save after a refusal must repeat the first request byte for byte.
 */
#include "InsuranceTestSupport.h"

#include "support/Utf8.h"

namespace {

class InsuranceGate : public InsuranceTest
{
protected:
    void SetUp() override
    {
        InsuranceTest::SetUp();
        // Keyed 'P0013', the visit key of the order's id P001 and visit 3, so the audit finds a
        // registration and one diagnosis.
        exec(u8("insert into medrec.dbo.ZNSF_JBXX (AKC190,AAC003) values ('P0013','赵六')"));
        exec(u8("insert into medrec.dbo.ZNSF_ZDXX (AKC190,row_no,AKA120) values ('P0013',1,'K35.800')"));
    }

    static InsuranceOrder order()
    {
        // The request should carry the class letter K and the numbers 7 and 2 from this order, as
        // checked in SecondSaveAfterARefusal.
        InsuranceOrder o;
        o.patientId = QStringLiteral("P001");
        o.visitId = 3;
        o.orderClass = u8("护理");
        o.orderNo = 7;
        o.orderSubNo = 2;
        o.billingAttribute = u8("正常计价");
        o.chargeType = u8("省医保");
        o.chargeLines = {{u8("Ⅰ级护理"), QString(), u8("日"), QStringLiteral("1"), QStringLiteral("H0002"),
                          QStringLiteral("9")}};
        return o;
    }

    static QByteArray transaction(const QByteArray& request)
    {
        // The 7 skips the tag itself, so "<XXLXM>2001</XXLXM>" yields "2001". If the tag is
        // absent, indexOf gives -1 and the slice starts at byte 6.
        const qsizetype start = request.indexOf("<XXLXM>") + 7;
        return request.mid(start, 4);
    }
};

// Only normal billing of an insured patient with the switch on sends
// anything; every other save goes on without a message.
TEST_F(InsuranceGate, WhenTheAuditApplies)
{
    const struct {
        const char* name;
        const char* billing;
        const char* chargeType;
        bool switchOn;
        bool applies;
    } cases[] = {
        {"insured, normal billing", "正常计价", "省医保", true, true},
        {"insurance anywhere in the type", "正常计价", "医保离休", true, true},
        {"self-paying patient", "正常计价", "自费", true, false},
        {"own drugs", "自带药", "省医保", true, false},
        {"not billed", "不计价", "省医保", true, false},
        {"switch off", "正常计价", "省医保", false, false},
    };
    // Every call is refused, and each mode stops at its first refusal. So an applying case makes
    // one call per mode, and the gate returns the opposite of applies.
    answer(-1, u8("拒绝"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gInsuranceAudit = c.switchOn;
        EXPECT_EQ(insuranceAuditApplies(u8(c.billing), u8(c.chargeType)), c.applies);
        InsuranceOrder o = order();
        o.billingAttribute = u8(c.billing);
        o.chargeType = u8(c.chargeType);
        const int before = callCount();
        for (OrderSaveMode mode : {OrderSaveMode::Add, OrderSaveMode::Change})
            EXPECT_EQ(passInsuranceGate(o, mode), !c.applies);
        EXPECT_EQ(callCount() - before, c.applies ? 2 : 0);
    }
}

// The save's two modes through the gate: what is sent, in which order, and
// what the save is told.
TEST_F(InsuranceGate, SaveModes)
{
    const QString staffRefusal = u8("<RESULT><FLAG>-1</FLAG><MSG>请联系医保办</MSG></RESULT>");
    const struct {
        const char* name;
        OrderSaveMode mode;
        int staffResult;  // answer of the first call
        int auditResult;  // answer of the second call
        bool passes;
        QList<QByteArray> sent;
        const char* box;
    } cases[] = {
        {"new order accepted", OrderSaveMode::Add, 0, 0, true, {"2001"}, nullptr},
        {"new order refused", OrderSaveMode::Add, -1, 0, false, {"2001"}, ""},
        {"changed order accepted", OrderSaveMode::Change, 0, 1, true, {"4001", "2001"}, nullptr},
        {"staff message refused", OrderSaveMode::Change, -1, 0, false, {"4001"}, "医护人员消息提示交易失败:-1请联系医保办"},
        {"changed order refused", OrderSaveMode::Change, 0, -1, false, {"4001", "2001"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the recorded calls and boxes per case makes callCount and request numbers start
        // again at 1.
        QDir(callsFolder()).removeRecursively();
        QDir(folder.path()).mkpath(QStringLiteral("calls"));
        ui.clear();
        // A refused audit answers with a text; the staff message's answer is
        // read only when refused.
        const bool auditFirst = c.mode == OrderSaveMode::Add;
        // In Add mode the audit (2001) is the first call, so call 1 gets the audit's padded text.
        // In Change mode call 1 is the staff message (4001), whose refusal XML supplies the FLAG
        // and MSG joined into the critical box.
        answer(c.staffResult, auditFirst ? u8("  不符合限定支付范围  ") : staffRefusal, 1);
        answer(c.auditResult, u8("  不符合限定支付范围  "), 2);

        EXPECT_EQ(passInsuranceGate(order(), c.mode), c.passes);
        QList<QByteArray> sent;
        for (int call = 1; call <= callCount(); ++call) {
            sent << transaction(request(call));
            EXPECT_TRUE(request(call).contains("<AKC190>P0013</AKC190>"));
        }
        EXPECT_EQ(sent, c.sent);
        if (!c.box) {
            EXPECT_TRUE(ui.shown.empty());
        } else if (*c.box) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].text, u8(c.box));
            EXPECT_EQ(ui.shown[0].title, u8("智能审核"));
            EXPECT_EQ(ui.shown[0].icon, vbCritical);
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].text, u8("不符合限定支付范围"));
            EXPECT_EQ(ui.shown[0].icon, 0);
        }
    }
}

// A refused order can be saved again: the request goes out anew with the
// kept patient parts, and the class letter and numbers the order carries.
TEST_F(InsuranceGate, SecondSaveAfterARefusal)
{
    answer(-1, u8("拒绝"), 1);
    answer(0, QString(), 2);
    EXPECT_FALSE(passInsuranceGate(order(), OrderSaveMode::Add));
    // With the rows gone, the second request can only match the first through the patient parts
    // kept from the first build.
    exec(QStringLiteral("delete from medrec.dbo.ZNSF_JBXX"));
    EXPECT_TRUE(passInsuranceGate(order(), OrderSaveMode::Add));
    EXPECT_EQ(request(1), request(2));
    const QString sent = fromAnsi(request(2));
    EXPECT_TRUE(sent.contains(u8("<AKC190>P0013</AKC190><AKC191></AKC191>")));
    EXPECT_TRUE(sent.contains(QStringLiteral("<AKA017>K</AKA017>")));
    EXPECT_TRUE(sent.contains(QStringLiteral("<AKC220>7</AKC220>")));
    EXPECT_TRUE(sent.contains(QStringLiteral("<AKC310>2</AKC310>")));
}

} // namespace
