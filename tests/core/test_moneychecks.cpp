/*
 * Checks the money rules for one demo patient: Money_stop's forecast balance, the switch that
 * GetSetting3Switch reads, and CheckChargeBalance's refusals against Stop_Limit and Alert_Limit.
 * Each test sets prepayments, orders carrying one charge line each, and the switch row through the
 * fixture's store, then checks the result and the boxes UiRecorder caught. ServerTestHooks makes a
 * server object uncreatable to drive the failure paths, and it is reset afterwards so later cases
 * find the server again.
 */
#include "support/ProgramFolderTest.h"

#include "core/MoneyChecks.h"
#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "support/MessageBoxes.h"

#include <optional>

namespace {

// One patient of the demo ward whose money each test sets: valid money is
// prepayments less charges, and the orders set here are all he has.
class MoneyChecksTest : public ProgramFolderTest
{
protected:
    const QString patient = Demo::PatientBetweenLimits;

    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Default limits are a stop amount of 0 and a warning amount of 200; tests that need other
        // limits set them before checking.
        gSysParam.Stop_Limit = Currency(0);
        gSysParam.Alert_Limit = Currency(200);
        // With the patient's orders, order costs and bill details removed, the balance rests only
        // on what setValidMoney writes.
        store->execute("delete from ordadm.dbo.orders where patient_id = ?", {patient});
        store->execute("delete from ordadm.dbo.order_costs where patient_id = ?", {patient});
        store->execute("delete from inpbill.dbo.inp_bill_detail where patient_id = ?", {patient});
        // The switch test shows that "0" reads as on, so every test starts with the balance check
        // active.
        setSwitch(QString("0"));
    }

    void setValidMoney(const QString& amount)
    {
        // With total charges at 0, valid money equals the prepayment exactly.
        store->execute("update inpadm.dbo.pats_in_hospital set prepayments = ?, total_charges = 0"
                       " where patient_id = ?",
                       {amount, patient});
    }

    // An order with one charge line of the amount: status 1 new (Yx), 2
    // long-term being executed (Yc).
    void addOrder(int orderNo, int status, int repeat, const QString& price)
    {
        store->execute("insert into ordadm.dbo.orders (patient_id, visit_id, order_no, order_sub_no,"
                       " repeat_indicator, order_status, billing_attr) values (?, 1, ?, 1, ?, ?, 1)",
                       {patient, orderNo, repeat, status});
        // The cost line is for amount 1 at the given price, so each order brings exactly its
        // price.
        store->execute("insert into ordadm.dbo.order_costs (patient_id, visit_id, order_no, order_sub_no,"
                       " item_no, amount, price) values (?, 1, ?, 1, 1, 1, ?)",
                       {patient, orderNo, price});
    }

    void setSwitch(const std::optional<QString>& value)
    {
        // The row is always deleted first, so at most one remains, and nullopt leaves none.
        store->execute("delete from hiscomm.dbo.global_parame_setup where parame_name = '护士工作站(设置3)'");
        if (value)
            store->execute("insert into hiscomm.dbo.global_parame_setup (parame_name, parame_value)"
                           " values ('护士工作站(设置3)', ?)",
                           {*value});
    }

    UiRecorder ui;
};

TEST_F(MoneyChecksTest, TheBalanceIsValidMoneyLessWhatTheOrdersWillBring)
{
    setValidMoney("1000.5");
    EXPECT_EQ(Money_stop(patient, 1), Currency::fromString("1000.5"));

    addOrder(1, 1, 0, "30.25");  // new
    addOrder(2, 2, 0, "20");     // long-term being executed
    // 1000.5 − 30.25 − 20 = 950.25, so both the new order and the long-term order being executed
    // are counted. The blanks around the patient id are ignored.
    EXPECT_EQ(Money_stop(" " + patient + " ", 1), Currency::fromString("950.25"));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(ui.waitDepth, 0);
    // The wait pointer was raised at least once during the computation and lowered again.
    EXPECT_GE(ui.waitMaxDepth, 1);
}

TEST_F(MoneyChecksTest, AFailedBalanceIsReportedAndIsZero)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        qint16 visit;
        QString title;
        QString text;
    };
    const std::vector<Case> cases = {
        {"server missing", [] { ServerTestHooks::setNotCreatable("Quillan.OrdersAssistant", true); }, 1, programTitle(),
         "Money_stop 不能创建对象Quillan.OrdersAssistant"},
        {"a visit not in hospital", [] {}, 9, QString(), QString()},
    };
    setValidMoney("1000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.clear();
        c.arrange();
        // Either failure gives a balance of 0 together with one critical box. The missing server's
        // box carries the program title and names the server.
        EXPECT_EQ(Money_stop(patient, c.visit), Currency(0));
        ASSERT_TRUE(oneCriticalBox(ui, c.title, c.text));
        EXPECT_EQ(ui.waitDepth, 0);
        // Reset after every case, so the next case and test can create the server again.
        ServerTestHooks::reset();
    }
}

TEST_F(MoneyChecksTest, TheSwitchIsOnWhenTheRowIsThereAndNotOne)
{
    struct Case {
        std::optional<QString> value;
        bool on;
    };
    // Among these values only "0" and "2" read as on. Every spelling of 1, text, an empty value
    // and a missing row all read as off.
    for (const Case& c : std::vector<Case>{{std::nullopt, false}, {"1", false}, {" 1 ", false}, {"1.0", false},
                                           {"0", true}, {"2", true}, {"abc", false}, {"", false}}) {
        SCOPED_TRACE(c.value.value_or("(no row)").toStdString());
        setSwitch(c.value);
        EXPECT_EQ(GetSetting3Switch(), c.on);
    }
    // With the SQL execution server uncreatable, even a "0" row reads as off, and no box is shown.
    ServerTestHooks::setNotCreatable("Tarvello.SQLExcute", true);
    setSwitch(QString("0"));
    EXPECT_FALSE(GetSetting3Switch());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MoneyChecksTest, AChargeIsRefusedBelowTheLimitsOrBeyondTheBalance)
{
    const QString minimum = "[04]床病人的可用金额低于医院规定的最小金额，计价单不能录入！";
    const QString warning = "[04]床病人的可用金额低于医院规定的警告金额,计价单不能录入！";
    const QString beyond = "[04]床病人的此项目计价金额大于医院规定的警告金额,此计价不能保存！";
    struct Case {
        const char* balance;
        int stop, alert;
        const char* amount;
        bool allowed;
        QString message;  // empty: none
    };
    // A balance below the stop amount gets the minimum message and a balance below the warning
    // amount gets the warning message. An amount above the balance gets the beyond message, so 300
    // with 350 is refused while 250 and 300 pass.
    const std::vector<Case> cases = {
        {"100", 0, 200, "", false, warning},
        {"200", 0, 200, "", true, ""},           // a balance equal to a limit passes
        {"199.9999", 0, 200, "", false, warning},
        {"80", 80, 200, "", false, warning},
        {"50", 80, 200, "10", false, minimum},   // only the first refusal is told
        {"300", 0, 200, "350", false, beyond},
        {"300", 0, 200, "250", true, ""},        // the balance after it may fall below the warning amount
        {"300", 0, 200, "300", true, ""},
        {"300", 0, 200, "300.0001", false, beyond},
        {"300", 0, 200, " 12.5 ", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.balance) + " / " + c.amount);
        ui.clear();
        setValidMoney(c.balance);
        gSysParam.Stop_Limit = Currency(c.stop);
        gSysParam.Alert_Limit = Currency(c.alert);
        // The bed code "04" appears in the messages as [04].
        EXPECT_EQ(CheckChargeBalance(patient, 1, "04", c.amount), c.allowed);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        } else {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].text, c.message);
            EXPECT_EQ(ui.shown[0].title, programTitle());
            EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
            // Refusals are told in a plain OK box with no icon, unlike the critical boxes for
            // failures.
            EXPECT_EQ(ui.shown[0].icon, 0);
        }
    }
}

TEST_F(MoneyChecksTest, TheForecastCountsAgainstTheLimits)
{
    setValidMoney("250");
    EXPECT_TRUE(CheckChargeBalance(patient, 1, "04", ""));
    addOrder(1, 1, 0, "60");
    // 250 passes the warning amount of 200, but a new order of 60 brings the forecast to 190,
    // which is below it.
    EXPECT_FALSE(CheckChargeBalance(patient, 1, "04", ""));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "[04]床病人的可用金额低于医院规定的警告金额,计价单不能录入！");
}

TEST_F(MoneyChecksTest, WithTheSwitchOffEveryChargeMayGoOnWithoutAskingTheServer)
{
    setValidMoney("-500");
    ServerTestHooks::setNotCreatable("Quillan.OrdersAssistant", true);
    for (const std::optional<QString>& value : {std::optional<QString>(), std::optional<QString>("1")}) {
        setSwitch(value);
        // A balance of −500 and an uncreatable server still pass, so with no row or "1" the check
        // returns true before any balance is computed.
        EXPECT_TRUE(CheckChargeBalance(patient, 1, "04", "100"));
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(MoneyChecksTest, ABalanceThatCannotBeComputedOrAnAmountThatIsNoNumberRefuses)
{
    setValidMoney("1000");
    // The limits are 0 and 200: a balance taken as 0 would be refused by the
    // warning message; a failure must be refused as a failure.
    ServerTestHooks::setNotCreatable("Quillan.OrdersAssistant", true);
    EXPECT_FALSE(CheckChargeBalance(patient, 1, "04", ""));
    // A failure is told in a critical box, not the warning message a balance of 0 would get.
    ASSERT_TRUE(oneCriticalBox(ui, QString(), "Money_stop 不能创建对象Quillan.OrdersAssistant"));
    ServerTestHooks::reset();

    // Limits below zero would let a balance of 0 through.
    gSysParam.Stop_Limit = Currency(-100);
    gSysParam.Alert_Limit = Currency(-50);
    ui.clear();
    // Visit 9 cannot be computed, so even with limits that a balance of 0 would pass, the charge
    // is refused with one box.
    EXPECT_FALSE(CheckChargeBalance(patient, 9, "04", ""));
    EXPECT_EQ(ui.shown.size(), 1u);

    ui.clear();
    // An amount that is no number is refused with a critical box.
    EXPECT_FALSE(CheckChargeBalance(patient, 1, "04", "十元"));
    ASSERT_TRUE(oneCriticalBox(ui));
}

}  // namespace
