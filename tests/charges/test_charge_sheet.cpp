#include "charges/ChargeSheet.h"

#include "platform/StoredValues.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

using namespace ChargeSheet;

namespace {

// The first fault of a row, in the order the save checks them; a quantity
// that is not a number counts as not above zero.
TEST(ChargeSheetRules, RowFaultsInTheirOrder)
{
    // The texts typed into the row's class code, item code, quantity and price.
    struct Texts { QString classCode, itemCode, quantity, price; };
    struct Case { Texts row; bool rightF; const char* fault; };
    const Case cases[] = {
        {{"", "", "", ""}, false, "行,请选择项目类别"},
        {{"C", "", "1", "20"}, false, "行,请输入收费项目"},
        {{"C", "C0001", " ", "20"}, false, "行,请输入数量"},
        {{"C", "C0001", "0", "20"}, false, "行,数量必须大于零！"},
        {{"C", "C0001", "abc", "20"}, false, "行,数量必须大于零！"},
        {{"C", "C0001", "0", "20"}, true, ""},
        {{"C", "C0001", "-1", "20"}, true, ""},
        {{"C", "C0001", "2", ""}, false, "行,请输入单价"},
        {{"C", "C0001", "2", "0"}, true, "行,单价必须大于零！"},
        {{"C", "C0001", "0.5", "0.01"}, false, ""},
        // Less than a cent is nothing on the account; a quantity of 0 is
        // nothing as typed.
        {{"E", "E0008", "0.333", "0.01"}, false, "行,金额为零(单价×数量不足0.01元)！"},
        {{"E", "E0008", "-0.333", "0.01"}, true, "行,金额为零(单价×数量不足0.01元)！"},
        {{"E", "E0008", "0", "0.01"}, true, ""},
    };
    for (const Case& c : cases) {
        EnteredCharge charge;
        takeChargeText(charge, ColClassCode, c.row.classCode);
        takeChargeText(charge, ColItemCode, c.row.itemCode);
        takeChargeText(charge, ColQuantity, c.row.quantity);
        takeChargeText(charge, ColPrice, c.row.price);
        EXPECT_EQ(chargeFault(charge, c.rightF).value_or(QString()), u8(c.fault))
            << c.row.quantity.toStdString() << " / " << c.row.price.toStdString();
    }
}

// A price or an amount written into a charge's row is read as a typed price
// is, exactly: one the reader refuses leaves the charge's as it was, never 0
// for the save to refuse as no price. An amount may be below 0 (a
// reversal's), a price not.
TEST(ChargeSheetRules, MoneyTextIsTakenAsATypedPriceOrLeftAsItWas)
{
    struct Case {
        int col;
        const char* text;
        const char* kept;  // as the row then shows it
    };
    const Case cases[] = {
        {ColPrice, "12.34565", "12.3456"},
        {ColPrice, "123456789012.3456", "123456789012.3456"},
        {ColPrice, "200000000000", "200000000000"},
        {ColPrice, "200000000000.01", "20"},
        {ColPrice, "1e20", "20"},
        {ColPrice, "-5", "20"},
        {ColPrice, "abc", "20"},
        {ColPrice, "1，000", "20"},
        {ColPrice, " ", ""},
        {ColCharges, "-5", "-5"},
        {ColCharges, "1e20", "20"},
        {ColCosts, "-200000000000", "-200000000000"},
        {ColCosts, "-200000000000.01", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in column " + std::to_string(c.col));
        EnteredCharge charge;
        ASSERT_TRUE(takeChargeText(charge, c.col, QStringLiteral("20")));
        ASSERT_TRUE(takeChargeText(charge, c.col, u8(c.text)));
        EXPECT_EQ(chargeCellText(charge, c.col).toStdString(), c.kept);
    }
    // So a price past the accounts' leaves the row without one, and the save
    // says so.
    EnteredCharge charge;
    takeChargeText(charge, ColClassCode, QStringLiteral("C"));
    takeChargeText(charge, ColItemCode, QStringLiteral("C0001"));
    takeChargeText(charge, ColQuantity, QStringLiteral("2"));
    takeChargeText(charge, ColPrice, QStringLiteral("1e20"));
    EXPECT_EQ(chargeFault(charge, false).value_or(QString()), u8("行,请输入单价"));
}

// 应收 and 实收 of a row, each to the cent once.
TEST(ChargeSheetRules, RowAmountsWithTheFeeRate)
{
    struct Case { double price, quantity, rate; const char* costs; const char* charges; };
    const Case cases[] = {
        {20, 3, 1, "60", "60"},
        {20, 3, 0.85, "60", "51"},
        {3.33, 3, 0.85, "9.99", "8.49"},
        {12.5, 0, 1, "0", "0"},
    };
    for (const Case& c : cases) {
        const RowAmounts a = rowAmounts(Currency::fromDouble(c.price), BillQuantity::of(float(c.quantity)), c.rate);
        EXPECT_EQ(a.costs.toString(), c.costs) << c.price << " x " << c.quantity;
        EXPECT_EQ(a.charges.toString(), c.charges) << c.price << " x " << c.quantity << " x " << c.rate;
    }
}

// After a save: the rows sent and the rows the balance check kept back,
// each counted apart.
TEST(ChargeSheetRules, SaveSummaryCountsSavedAndRefusedRows)
{
    struct Case { int saved; std::vector<int> refused; const char* text; };
    const Case cases[] = {
        {2, {}, "保存成功!共保存2行"},
        {1, {2, 3}, "保存成功!共保存1行，2行因可用金额不足未保存(已标红)"},
        {3, {4}, "保存成功!共保存3行，1行因可用金额不足未保存(已标红)"},
        {0, {1, 2, 3}, "没有保存任何计价行，3行因可用金额不足未保存(已标红)"},
    };
    for (const Case& c : cases) {
        SaveOutcome outcome;
        outcome.saved = c.saved;
        outcome.refused = c.refused;
        EXPECT_EQ(saveSummary(outcome), u8(c.text)) << c.saved;
    }
}

TEST(ChargeSheetRules, TotalCaptions)
{
    EXPECT_EQ(totalCaption(Currency::fromDouble(1234.5)), u8("共计:1,234.50元"));
    EXPECT_EQ(totalCaption(Currency()), u8("共计:0.00元"));
    EXPECT_EQ(totalCaption(Currency::fromDouble(87.5)), u8("共计:87.50元"));
    EXPECT_EQ(totalCaption(Currency(20)), u8("共计:20.00元"));
}

TEST(ChargeSheetRules, QueryRangeAndClass)
{
    const BillQuery all = billQuery(QDate(2024, 3, 1), QDate(2024, 3, 5), u8("全部"), "Code");
    EXPECT_EQ(all.start, QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
    EXPECT_EQ(all.end, QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59)));
    EXPECT_FALSE(all.itemClass);
    EXPECT_FALSE(billQuery(QDate(2024, 3, 1), QDate(2024, 3, 5), "", "").itemClass);
    EXPECT_EQ(billQuery(QDate(2024, 3, 1), QDate(2024, 3, 5), u8("检验"), "C").itemClass, QStringLiteral("C"));
}

// The charge list's header line: each text padded by 10 − length/2 blanks,
// halves to even, one blank past 20 characters.
TEST(ChargeSheetRules, ChargeListHeaderPads)
{
    struct Case { int length; int blanks; };
    const Case cases[] = {{8, 6}, {3, 8}, {5, 8}, {20, 0}, {21, 1}, {30, 1}, {0, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(headerPad(QString(c.length, QLatin1Char('x'))), QString(c.blanks, QLatin1Char(' '))) << c.length;
    EXPECT_EQ(chargeListPatientLine(" P0000001", u8("王建华"), ""),
              u8("\r\n 住院ID号：P0000001      姓名：王建华        费用类别：全部"));
    EXPECT_TRUE(chargeListPatientLine("P1", "A", u8("检验")).endsWith(u8("费用类型：检验")));
}

}  // namespace

// Each run of lines of one class and item is followed by its total; a
// line of another class or item, or the same item after another, starts a
// new run. Totals are of the lines' own amounts and quantities. A run goes
// by the class's name as shown: two codes of one name make one run.
TEST(ChargeSheetRules, DetailRowsFollowEachRunWithItsTotal)
{
    BillLines lines;
    lines.names.classes = {{QStringLiteral("A"), u8("西药")}, {QStringLiteral("A2"), u8("西药")},
                           {QStringLiteral("B"), u8("检验")}};
    auto line = [](const char* cls, const char* item, double quantity, const char* charges, qint32 redNo = 0) {
        BillLine l;
        l.classCode = QString::fromLatin1(cls);
        l.itemName = u8(item);
        l.quantity = quantity;
        l.charges = Currency::fromString(QString::fromLatin1(charges));
        l.costs = l.charges;
        l.price = Currency(5);
        l.redNo = redNo;
        l.itemNo = 7;
        return l;
    };
    lines.lines = {line("A", "青霉素", 2, "12.5"), line("A2", "青霉素", 0.333, "6.25", 9), line("B", "青霉素", 1, "10"),
                   line("A", "青霉素", -1, "-1.05"), line("A", "维生素C", 0, "0")};
    const CostDetails details = costDetails(lines);
    // item name|price|quantity|charges|item no|red, per row
    const QStringList expected{
        u8("青霉素|5|2|12.5|7|"),       u8("青霉素|5|0.333|6.25|7|red"), u8("青霉素合计||2|18.75||total"),
        u8("青霉素|5|1|10|7|"),         u8("青霉素合计||1|10.00||total"), u8("青霉素|5|-1|-1.05|7|red"),
        u8("青霉素合计||-1|-1.05||total"), u8("维生素C||0|0|7|"),        u8("维生素C合计|||0.00||total"),
    };
    QStringList shown;
    for (const CostRow& row : details.rows)
        shown << QStringList{costCellText(details.lines, row, ColItemName), costCellText(details.lines, row, ColPrice),
                             costCellText(details.lines, row, ColQuantity), costCellText(details.lines, row, ColCharges),
                             costCellText(details.lines, row, ColItemNo),
                             row.itemTotal                      ? QStringLiteral("total")
                             : isRedLine(details.lines, row) ? QStringLiteral("red")
                                                                : QString()}
                     .join(u'|');
    EXPECT_EQ(shown.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
    EXPECT_EQ(details.total, Currency::fromString(QStringLiteral("27.7")));
    EXPECT_EQ(costCellText(details.lines, details.rows[2], ColClass), QString()) << "a total shows only its own cells";
    EXPECT_EQ(costCellText(details.lines, details.rows[1], ColClass), u8("西药"));
    EXPECT_EQ(costCellText(details.lines, details.rows[3], ColClass), u8("检验"));
}

// Items each within the money's range whose amounts sum past it: the summary
// keeps every item, totals what it could add, and notes the field once where
// a load tells it; without one it names the field, never a bare overflow.
TEST(ChargeSheetRules, ASummaryWhoseSumIsPastTheMoneyNamesTheField)
{
    const QStringList fields{"item_class", "Item_Name", "Item_Spec", "Unit", "Price", "Amount",
                             "costs", "Charges", "performed_by", "Billing_Time"};
    const QVariant big = QVariant::fromValue(Currency::fromString(QStringLiteral("500000000000000")));
    auto item = [&](const char* name) {
        return std::vector<QVariant>{QStringLiteral("E"), u8(name), QString(), QString(), big, 1.0,
                                     big, big, QString(), QVariant()};
    };
    const auto summary = [&] {
        Recordset rs(fields, {item("换药"), item("拆线"), item("吸氧")});
        return classSummary(rs);
    };
    {
        StoredValueFaults faults;
        const ClassSummary read = summary();
        EXPECT_EQ(read.rows.size(), 4u);  // the three items and their class's total
        EXPECT_EQ(read.total, Currency::fromString(QStringLiteral("500000000000000")));
        ASSERT_EQ(faults.faults().size(), 2);
        EXPECT_EQ(faults.faults()[0].where, QStringLiteral("costs"));
        EXPECT_EQ(faults.faults()[1].where, QStringLiteral("Charges"));
    }
    try {
        summary();
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Description, u8("溢出（costs：“500000000000000”）"));
    }
}
