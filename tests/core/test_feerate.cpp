/*
 * Tests CalcFeeRate, which writes the inpatient fee rate into the global gFeeRate, together with
 * the readers it draws on: GetFeeTypeMask, GetFeeRateSource, GetChargePriceIndicator and GetCoeff.
 * Each test starts from the store's demo rows. Through the fixture helpers it rewrites the
 * rate-source parameter, a charge-type percentage or a schedule coefficient, then calls
 * CalcFeeRate and reads gFeeRate. UiRecorder collects the message boxes, so a test can demand
 * silence or exactly one critical box. logText reads the error log for the caption checks.
 */
#include "support/ProgramFolderTest.h"

#include "core/FeeRate.h"
#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"

#include "core/ErrorReporter.h"
#include "support/MessageBoxes.h"

#include <QFile>
#include <optional>

namespace {

class FeeRateTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // gFeeRate is a global that outlives a single test. Resetting it to 0 lets
        // AnUnknownSourceKeepsThePreviousRate tell an untouched rate from one left behind by an
        // earlier test.
        gFeeRate = 0;
    }

    // The hospital's rate source: a value, or no row at all.
    void setSource(const std::optional<QString>& value)
    {
        // Deleting first means std::nullopt leaves no parameter row at all, and a value never adds
        // a second row beside an old one.
        store->execute("delete from hiscomm.dbo.global_parame_setup where parame_name = '住院病人费率来源'");
        if (value)
            store->execute("insert into hiscomm.dbo.global_parame_setup (parame_name, parame_value)"
                           " values ('住院病人费率来源', ?)",
                           {*value});
    }

    void setIndicator(const QString& chargeType, const QVariant& percentage)
    {
        // Only an existing dictionary row is changed. A charge type without a row stays missing,
        // so the reader keeps answering its default for it.
        store->execute("update hiscomm.dbo.charge_type_dict set charge_price_indicator = ?"
                       " where charge_type_name = ?",
                       {percentage, chargeType});
    }

    void setCoefficient(const QString& chargeType, const QString& itemClass, const QVariant& coeff)
    {
        // Delete then insert, so the pair holds exactly one coefficient whether or not the demo
        // schedule already had a row for it.
        store->execute("delete from hiscomm.dbo.charge_price_schedule where charge_type = ? and item_class = ?",
                       {chargeType, itemClass});
        store->execute("insert into hiscomm.dbo.charge_price_schedule (charge_type, item_class, price_coeff)"
                       " values (?, ?, ?)",
                       {chargeType, itemClass, coeff});
    }

    QString logText() const
    {
        QFile f(logFilePath());
        // A missing or unreadable log reads as an empty string, so the contains() checks on it
        // simply fail instead of crashing.
        return f.open(QIODevice::ReadOnly) ? fromAnsi(f.readAll()) : QString();
    }

    // Catches the message boxes raised during a test; ui.shown and ui.lastText are checked after
    // the calls.
    UiRecorder ui;
};

// Demo facts used below: 公费 pays 85 %, the others 100 %; the schedule
// holds 公费/A 0.9, 公费/C 0.8, 城镇医保/E 0.95, 自费/A 1, 济困/Z Null; the bed
// fee Z/QT001 is exempt (mask 1).
TEST_F(FeeRateTest, TheRateFollowsTheChargeTypeTheItemAndTheRateSource)
{
    struct Case {
        const char* what;
        std::optional<QString> source;
        const char* chargeType;
        const char* itemClass;
        const char* itemCode;
        double expected;
    };
    // Worked example: under source 2, 公费/A has coefficient 0.9, which is below 1, so the rate is
    // 0.9. 公费/D has no schedule row, so GetCoeff answers 1 and the 85 % percentage gives 0.85. 新合
    // and the mask-1 bed fee rate 1 whatever the source.
    const std::vector<Case> cases = {
        {"新合 pays the list price", "0", "新合", "A", "Y0001", 1},
        {"新合 whatever the schedule", std::nullopt, "新合", "A", "Y0001", 1},
        {"an exempt item", "0", "公费", "Z", "QT001", 1},
        {"an exempt item under the schedule", "1", "公费", "Z", "QT001", 1},
        {"no source row: the schedule", std::nullopt, "公费", "A", "Y0001", 0.9},
        {"source 1: the schedule", "1", "公费", "C", "C0001", 0.8},
        {"source 1: no schedule row", "1", "公费", "D", "D0001", 1},
        {"source 1: a Null coefficient", "1", "济困", "Z", "QT002", 1},
        {"source 0: the percentage", "0", "公费", "A", "Y0001", 0.85},
        {"source 0: 100 %", "0", "自费", "A", "Y0001", 1},
        {"source 0: a type the dictionary lacks", "0", "军人", "A", "Y0001", 1},
        {"source 2: a coefficient below 1", "2", "公费", "A", "Y0001", 0.9},
        {"source 2: a coefficient of 1 uses the percentage", "2", "公费", "D", "D0001", 0.85},
        {"a source that is no number reads as 0", "abc", "公费", "A", "Y0001", 0.85},
        // The item code is compared as given; trailing blanks do not count in the store.
        {"an untrimmed item code", "1", "公费", "Z", "QT001  ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSource(c.source);
        // 0.42 is set before each call, so a case that left gFeeRate untouched fails its
        // expectation instead of passing on the previous case's value.
        gFeeRate = 0.42;
        CalcFeeRate(QString::fromUtf8(c.chargeType), c.itemClass, c.itemCode);
        EXPECT_DOUBLE_EQ(gFeeRate, c.expected);
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(FeeRateTest, PercentagesOutsideZeroToHundredCountAsOne)
{
    setSource(QString("0"));
    struct Case {
        double percentage;
        double expected;
    };
    // The percentage is first rounded to a whole number: 90.4 reads as 90 and gives 0.9, and 99.5
    // rounds to 100 and gives 1. 150 and -5 lie outside 0..100 and rate 1, while 0 lies inside and
    // rates 0.
    for (const Case& c : std::vector<Case>{{85, 0.85}, {100, 1}, {150, 1}, {-5, 1}, {0, 0}, {90.4, 0.9}, {99.5, 1}}) {
        SCOPED_TRACE(c.percentage);
        setIndicator("公费", c.percentage);
        CalcFeeRate("公费", "A", "Y0001");
        EXPECT_DOUBLE_EQ(gFeeRate, c.expected);
    }
}

TEST_F(FeeRateTest, SourceTwoTakesThePercentageWhenTheCoefficientIsNotBelowOne)
{
    setSource(QString("2"));
    // 1.2 is not below 1, so source 2 falls back to the 90 % percentage and the rate is 0.9, not
    // 1.2.
    setCoefficient("自费", "C", 1.2);
    setIndicator("自费", 90);
    CalcFeeRate("自费", "C", "C0001");
    EXPECT_DOUBLE_EQ(gFeeRate, 0.9);
}

TEST_F(FeeRateTest, AnUnknownSourceKeepsThePreviousRate)
{
    // Source 3 matches none of 0, 1 and 2, so CalcFeeRate leaves gFeeRate as it found it, both on
    // a fresh run and after a set value.
    setSource(QString("3"));
    CalcFeeRate("公费", "A", "Y0001");
    EXPECT_DOUBLE_EQ(gFeeRate, 0);  // a fresh run
    gFeeRate = 0.85;
    CalcFeeRate("自费", "A", "Y0001");
    EXPECT_DOUBLE_EQ(gFeeRate, 0.85);
}

TEST_F(FeeRateTest, TheReadersAnswersAndTheirDefaults)
{
    // The mask reader trims the item class, so " Z " still finds the exempt bed fee. It answers 0
    // for an item that has no price row.
    EXPECT_EQ(GetFeeTypeMask("Z", "QT001"), 1);
    EXPECT_EQ(GetFeeTypeMask(" Z ", "QT001"), 1);
    EXPECT_EQ(GetFeeTypeMask("A", "Y0001"), 0);
    EXPECT_EQ(GetFeeTypeMask("A", "NOSUCH"), 0);

    setSource(QString("2"));
    EXPECT_EQ(GetFeeRateSource(), 2);
    setSource(std::nullopt);
    // With no parameter row, the source defaults to 1, the schedule.
    EXPECT_EQ(GetFeeRateSource(), 1);

    struct Case {
        QVariant stored;
        qint32 expected;
    };
    // Whole numbers, halves to even.
    for (const Case& c : std::vector<Case>{{85, 85}, {84.5, 84}, {85.5, 86}, {-5, -5}, {150, 150}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        setIndicator("公费", c.stored);
        EXPECT_EQ(GetChargePriceIndicator("公费"), c.expected);
    }
    // The charge type is trimmed before the lookup, and 150 is still stored from the last loop
    // case. A type the dictionary lacks answers 100.
    EXPECT_EQ(GetChargePriceIndicator(" 公费 "), 150);
    EXPECT_EQ(GetChargePriceIndicator("军人"), 100);

    // The coefficient is a float, hence EXPECT_FLOAT_EQ. A Null coefficient (济困/Z) and a missing
    // row (公费/D) both read as 1.0.
    EXPECT_FLOAT_EQ(GetCoeff("公费", "A"), 0.9f);
    EXPECT_FLOAT_EQ(GetCoeff(" 城镇医保 ", " E "), 0.95f);
    EXPECT_FLOAT_EQ(GetCoeff("济困", "Z"), 1.0f);
    EXPECT_FLOAT_EQ(GetCoeff("公费", "D"), 1.0f);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(FeeRateTest, QuotesInCodesStayInsideTheirLiterals)
{
    setSource(QString("0"));
    // Broken out of its literal, this code would find the exempt bed fee.
    CalcFeeRate("公费", "Z", "x' or fee_type_mask=1 or item_code='x");
    // 0.85 shows the code was matched literally and found nothing, so the source-0 percentage
    // applied and not the exemption.
    EXPECT_DOUBLE_EQ(gFeeRate, 0.85);
    EXPECT_EQ(GetFeeTypeMask("Z' or '1'='1", "QT001"), 0);

    // A charge type with a quote in it is looked up as it is.
    store->execute("insert into hiscomm.dbo.charge_type_dict (charge_type_name, charge_price_indicator,"
                   " color_property, serial_no) values ('O''Neil', 70, 0, 9)");
    CalcFeeRate("O'Neil", "A", "Y0001");
    EXPECT_DOUBLE_EQ(gFeeRate, 0.7);
    // The injected text matches no charge type, so the default 100 comes back and not 公费's stored
    // value.
    EXPECT_EQ(GetChargePriceIndicator("x' or charge_type_name='公费"), 100);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(FeeRateTest, AFailedPercentageIsReportedOnceAndRatesOne)
{
    setSource(QString("0"));
    // Dropping the dictionary makes the percentage read inside CalcFeeRate fail.
    store->execute("drop table hiscomm.dbo.charge_type_dict");
    gFeeRate = 0.42;
    CalcFeeRate("公费", "A", "Y0001");
    // The failure rates 1, replacing the 0.42, and is shown as a single critical box.
    EXPECT_DOUBLE_EQ(gFeeRate, 1);
    ASSERT_TRUE(oneCriticalBox(ui));

    // Asked directly, the reader reports and answers 0.
    ui.clear();
    EXPECT_EQ(GetChargePriceIndicator("公费"), 0);
    EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(FeeRateTest, AMissingScheduleServerIsReportedWithItsCaptionAndRatesOne)
{
    setSource(QString("1"));
    // The test hook makes creating the schedule server fail, so GetCoeff reports with its own
    // caption in front of the message.
    ServerTestHooks::setNotCreatable("Tarvello.ChargePriceSchedule", true);
    CalcFeeRate("公费", "A", "Y0001");
    EXPECT_DOUBLE_EQ(gFeeRate, 1);
    ASSERT_TRUE(oneCriticalBox(ui, QString(), "GetCoeff 不能创建对象Tarvello.ChargePriceSchedule"));
    // The log line carries the caption in place of the description.
    const QString log = logText();
    EXPECT_TRUE(log.contains("错误描述:GetCoeff\"")) << log.toStdString();
    EXPECT_FALSE(log.contains("不能创建对象")) << log.toStdString();
}

TEST_F(FeeRateTest, MaskAndSourceFailuresAreSilent)
{
    // While the SQL execution server cannot be created, the mask reads 0 and the source reads 0,
    // and neither shows a message box.
    ServerTestHooks::setNotCreatable("Tarvello.SQLExcute", true);
    EXPECT_EQ(GetFeeTypeMask("Z", "QT001"), 0);
    EXPECT_EQ(GetFeeRateSource(), 0);
    EXPECT_TRUE(ui.shown.empty());
    // Resetting the hook lets the second half reach the store again, where the failures come from
    // dropped tables instead.
    ServerTestHooks::reset();

    // A failed mask read exempts nothing; a failed source read takes the percentage.
    store->execute("drop table hiscomm.dbo.price_list");
    store->execute("drop table hiscomm.dbo.global_parame_setup");
    CalcFeeRate("公费", "Z", "QT001");
    // Mask 0 means no exemption and source 0 means the percentage, so the result is 85 % as 0.85
    // and not the exemption's 1.
    EXPECT_DOUBLE_EQ(gFeeRate, 0.85);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

}  // namespace
