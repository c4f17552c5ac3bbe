/*
 * Covers the quantity rules of an order. frequencyFactor turns a frequency's counter, interval and
 * unit into a per-day multiplier, and scaleToDay applies it to charge lines from their base
 * quantity. unitsFromDose and applyDispensing turn a dose and a pharmacy answer into dispensed
 * units and prices, and dispenseDrug wraps the pharmacy request with its refusals. Later tests
 * cover the step run at save time, frequency lookups in the global gFreqTable, and what leaving
 * the dose and duration boxes does. The fixtures use a normally billed long-term drug draft and a
 * table-driven pharmacy that records each request.
 */
#include "order_rules/OrderQuantities.h"

#include "core/Dictionaries.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

FrequencyValues freq(qint32 counter, qint32 interval, const char* unit)
{
    return FrequencyValues{counter, interval, u8(unit)};
}

// Only quantity, base quantity and item code are set, the columns the quantity rules read and
// write.
ChargeLine line(const QString& quantity, const QString& base = QString(),
                const QString& code = QString())
{
    ChargeLine l;
    l[CostQuantity] = quantity;
    l[CostBaseQuantity] = base;
    l[CostItemCode] = code;
    return l;
}

TEST(FrequencyFactor, ByIntervalUnit)
{
    struct Case {
        FrequencyValues f;
        std::optional<double> factor;
    } cases[] = {
        {freq(2, 1, "周"), 1.0},
        {freq(3, 1, "日"), 3.0},
        {freq(1, 8, "小时"), 3.0},
        {freq(2, 6, "小时"), 8.0},
        {freq(1, 720, "分钟"), 2.0},
        {freq(1, 30, "分钟"), 48.0},
        {freq(3, 1, ""), std::nullopt},
        {freq(3, 1, "0"), std::nullopt},
        {freq(3, 1, "月"), std::nullopt},
    };
    // Times per day: 日 gives the counter (3); 小时 gives counter × 24 / interval (1 × 24 / 8 = 3, 2
    // × 24 / 6 = 8); 分钟 gives counter × 1440 / interval (1440 / 720 = 2, 1440 / 30 = 48). The 周
    // case gives 1 with counter 2. An empty, 0 or unknown unit has no factor.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f.intervalUnit.toStdString());
        EXPECT_EQ(frequencyFactor(c.f), c.factor);
    }
}

TEST(FrequencyFactor, ZeroIntervalIsADivisionByZero)
{
    for (const char* unit : {"小时", "分钟"}) {
        try {
            // A zero interval for hours or minutes raises AppError with Number 11 instead of
            // returning no factor.
            frequencyFactor(freq(1, 0, unit));
            // Reached only when nothing was thrown.
            ADD_FAILURE() << unit;
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, 11);
        }
    }
}

TEST(BaseQuantity, StoredQuantityScalesBackToWhatWasStored)
{
    // Loading divides by the factor the save multiplies by, whatever the
    // unit, so an order saved unchanged keeps its quantities.
    struct Case {
        FrequencyValues f;
        double stored;
        std::optional<double> base;
    } cases[] = {
        {freq(3, 1, "日"), 6, 2.0},
        {freq(1, 8, "小时"), 3, 1.0},
        {freq(2, 1, "周"), 4, 4.0},
        {freq(1, 720, "分钟"), 4, 2.0},
        // Thirds: the base keeps enough digits that 5 comes back as 5.
        {freq(3, 1, "日"), 5, 5 / 3.0},
        {freq(3, 1, "日"), 0.1, 0.1 / 3},
        {freq(1, 8, "小时"), 7, 7 / 3.0},
        {freq(0, 1, "日"), 4, std::nullopt},
        {freq(1, 0, "小时"), 4, std::nullopt},
        {freq(1, 1, ""), 4, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.f.intervalUnit.toStdString());
        // Compared exactly, so the base must be the stored value divided by the factor in double
        // precision; a zero counter, a zero interval or an empty unit gives no base.
        EXPECT_EQ(baseQuantityFromStored(c.stored, c.f), c.base);
        if (c.base) {
            std::vector<ChargeLine> lines{line(QString(), baseQuantityText(c.stored, c.f))};
            // The quantity column is left empty, so the result comes from the base text alone, as
            // it would after a load.
            scaleToDay(lines, 0, c.f, UnreadableQuantity::CountsAsZero);
            EXPECT_EQ(lines[0][CostQuantity], singleText(c.stored));
        }
    }
}

TEST(ScaleToDay, ScalesFromTheBaseAndNeverCompounds)
{
    // With no base yet, the quantity 2 becomes the base and the quantity becomes 2 × 3 = 6.
    std::vector<ChargeLine> lines{line("2")};
    scaleToDay(lines, 0, freq(3, 1, "日"), UnreadableQuantity::CountsAsZero);
    EXPECT_EQ(lines[0][CostQuantity], "6");
    EXPECT_EQ(lines[0][CostBaseQuantity], "2");
    // The kept base 2 is rescaled, giving 2 × 2 = 4 rather than compounding to 6 × 2 = 12.
    scaleToDay(lines, 0, freq(2, 1, "日"), UnreadableQuantity::CountsAsZero);
    EXPECT_EQ(lines[0][CostQuantity], "4");
    // A unit with no factor leaves the line as the previous call left it.
    scaleToDay(lines, 0, freq(1, 1, u8("季").toUtf8().constData()), UnreadableQuantity::CountsAsZero);
    EXPECT_EQ(lines[0][CostQuantity], "4");  // no factor: left alone
}

TEST(ScaleToDay, UnreadableQuantityCountsAsZeroOrFailsAfterEarlierLines)
{
    // An empty or non-numeric quantity counts as 0 in both columns, while 3片 is read by its
    // leading number, 3 × 2 = 6.
    std::vector<ChargeLine> lines{line("1"), line(""), line("x"), line(u8("3片"))};
    scaleToDay(lines, 0, freq(2, 1, "日"), UnreadableQuantity::CountsAsZero);
    EXPECT_EQ(lines[1][CostQuantity], "0");
    EXPECT_EQ(lines[2][CostBaseQuantity], "0");
    EXPECT_EQ(lines[3][CostQuantity], "6");

    // Under Fails, the empty second line throws after the first line is already scaled and before
    // the third is touched, so a failure can leave a draft partly scaled.
    std::vector<ChargeLine> failing{line("1"), line(""), line("5")};
    EXPECT_THROW(scaleToDay(failing, 0, freq(2, 1, "日"), UnreadableQuantity::Fails), AppError);
    EXPECT_EQ(failing[0][CostQuantity], "2");  // scaled before the failure
    EXPECT_EQ(failing[2][CostQuantity], "5");
}

TEST(DispensingUnits, FromDoseAtTheBoundaries)
{
    struct Case {
        double dose;
        float perUnit;
        qint32 units;
    } cases[] = {
        {250, 250, 1}, {252, 250, 1}, {253, 250, 2}, {0, 250, 0},
        {250, 100, 3}, {200, 100, 2}, {40, 100, 1},
        {0.5, 0.25f, 2}, {0.26, 0.25f, 2}, {0.25, 0.25f, 1},
        // Past 16 bits: the program counts in 32.
        {40000, 1, 40000},
    };
    // Units are the dose over the dose per unit, rounded up: 250/100 gives 3 and 0.26/0.25 gives
    // 2. A quotient just above a whole number stays at it (252/250 = 1.008 gives 1) while 253/250
    // = 1.012 gives 2, and a zero dose gives zero.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dose);
        EXPECT_EQ(unitsFromDose(c.dose, c.perUnit), c.units);
    }
    // A count beyond the 32-bit range raises AppError rather than wrapping.
    EXPECT_THROW(unitsFromDose(1e12, 1), AppError);
}

TEST(DispensingUnits, FromTypedQuantityTakesTheWholePart)
{
    // The whole part is taken, never rounded: 2.9 gives 2.
    EXPECT_EQ(unitsFromTypedQuantity(2.9), 2);
    EXPECT_EQ(unitsFromTypedQuantity(2.7), 2);
    EXPECT_EQ(unitsFromTypedQuantity(40000.5), 40000);
}

// A normally billed long-term drug order at 3 a day. Its first line carries the order's drug code
// and a second line has quantity 1. The answer is in stock with 2 units at 3.5, purchase price
// 2.8.
class DispensingDraft : public ::testing::Test
{
protected:
    OrderDraft draft;
    DispenseAnswer answer;

    void SetUp() override
    {
        draft.itemCode = "Y0003";
        draft.typeIndex = OrderLongTerm;
        draft.freq = freq(3, 1, "日");
        draft.billingIndex = BillingNormal;
        draft.lines = {line("", "", "Y0003"), line("1")};
        answer.inStock = true;
        answer.dispAmount = 2;
        answer.price = Currency::fromString("3.5");
        answer.purchasePrice = Currency::fromString("2.8");
    }
};

TEST_F(DispensingDraft, DosePathScalesTheDrugLineTypedPathDoesNot)
{
    // On the dose path the drug line's 2 units are scaled to 2 × 3 = 6 at the sale price, and the
    // other line to 1 × 3 = 3.
    OrderDraft dose = draft;
    EXPECT_EQ(applyDispensing(dose, answer, 2, DispensePath::FromDose,
                              DispensingRules::of(OrderEditor::Order, DispensePath::FromDose)),
              DispenseOutcome::Applied);
    EXPECT_EQ(dose.lines[0][CostQuantity], "6");
    EXPECT_EQ(dose.lines[0][CostPrice], "3.5");
    EXPECT_EQ(dose.lines[1][CostQuantity], "3");

    // On the typed path the drug line takes the whole part of the typed 2.7, unscaled, and writes
    // it back through the pointer; the other line is still scaled to 3.
    double typed = 2.7;
    EXPECT_EQ(applyDispensing(draft, answer, 2, DispensePath::FromTypedQuantity,
                              DispensingRules::of(OrderEditor::Order,
                                                  DispensePath::FromTypedQuantity),
                              &typed),
              DispenseOutcome::Applied);
    EXPECT_EQ(draft.lines[0][CostQuantity], "2");
    EXPECT_EQ(typed, 2);
    EXPECT_EQ(draft.lines[1][CostQuantity], "3");
}

TEST_F(DispensingDraft, OnePricingRuleOnEveryPathAndEditor)
{
    // Under this charge type, every editor and path prices the drug line at the purchase price and
    // leaves it not price-editable.
    draft.chargeType = u8("济困");
    for (OrderEditor editor : {OrderEditor::Order, OrderEditor::Template, OrderEditor::Import}) {
        for (DispensePath path : {DispensePath::FromDose, DispensePath::FromTypedQuantity}) {
            OrderDraft d = draft;
            applyDispensing(d, answer, 2, path, DispensingRules::of(editor, path));
            EXPECT_EQ(d.lines[0][CostPrice], "2.8");
            EXPECT_TRUE(d.lines[0][CostPriceEditable].isEmpty());
        }
    }
    // Another charge type keeps the sale price.
    draft.chargeType = u8("医保");
    applyDispensing(draft, answer, 2, DispensePath::FromDose,
                    DispensingRules::of(OrderEditor::Order, DispensePath::FromDose));
    EXPECT_EQ(draft.lines[0][CostPrice], "3.5");
}

TEST_F(DispensingDraft, ZeroPriceStaysZeroAndMayBeCorrected)
{
    // A zero price is written as 0 and the line is made price-editable.
    answer.price = Currency();
    applyDispensing(draft, answer, 2, DispensePath::FromDose,
                    DispensingRules::of(OrderEditor::Template, DispensePath::FromDose));
    EXPECT_EQ(draft.lines[0][CostPrice], "0");
    EXPECT_TRUE(draft.lines[0].priceEditable());
}

TEST_F(DispensingDraft, TemplateEditorCountsTheUnitsAsked)
{
    // With no dispensed amount in the answer, the template editor uses the 3 units passed in,
    // scaled to 3 × 3 = 9.
    answer.dispAmount = 0;  // its answer carries none
    applyDispensing(draft, answer, 3, DispensePath::FromDose,
                    DispensingRules::of(OrderEditor::Template, DispensePath::FromDose));
    EXPECT_EQ(draft.lines[0][CostQuantity], "9");
}

TEST_F(DispensingDraft, UndividableDrugOnALongTermOrderIsNotCharged)
{
    // An undividable drug on a long-term order drops every charge line and switches billing to
    // BillingNone.
    answer.undivide = true;
    EXPECT_EQ(applyDispensing(draft, answer, 2, DispensePath::FromDose,
                              DispensingRules::of(OrderEditor::Import, DispensePath::FromDose)),
              DispenseOutcome::NotCharged);
    EXPECT_TRUE(draft.lines.empty());
    EXPECT_EQ(draft.billingIndex, BillingNone);

    // On a temporary order the same answer is applied, and the drug line gets the 2 units
    // unscaled.
    OrderDraft temporary;
    temporary.itemCode = "Y0003";
    temporary.typeIndex = OrderTemporary;
    temporary.lines = {line("", "", "Y0003")};
    EXPECT_EQ(applyDispensing(temporary, answer, 2, DispensePath::FromDose,
                              DispensingRules::of(OrderEditor::Import, DispensePath::FromDose)),
              DispenseOutcome::Applied);
    EXPECT_EQ(temporary.lines[0][CostQuantity], "2");
}

TEST_F(DispensingDraft, DrugLineMustCarryTheOrdersDrug)
{
    // The line's code differs from the order's only by blanks and case: the dose path still
    // applies it.
    draft.lines[0][CostItemCode] = " y0003 ";
    OrderDraft loose = draft;
    EXPECT_EQ(applyDispensing(loose, answer, 2, DispensePath::FromDose,
                              DispensingRules::of(OrderEditor::Order, DispensePath::FromDose)),
              DispenseOutcome::Applied);
    const OrderDraft before = draft;
    // The typed path refuses the same line with NotTheDrugLine and leaves the second line
    // unscaled.
    EXPECT_EQ(applyDispensing(draft, answer, 2, DispensePath::FromTypedQuantity,
                              DispensingRules::of(OrderEditor::Order,
                                                  DispensePath::FromTypedQuantity)),
              DispenseOutcome::NotTheDrugLine);
    EXPECT_EQ(draft.lines[1][CostQuantity], before.lines[1][CostQuantity]);
}

TEST(Dispensing, TemplateEditorAsksOnlyForNormallyChargedOrders)
{
    OrderDraft d;
    d.billingIndex = BillingNone;
    // The template editor refuses to dispense for a BillingNone order that the order editor
    // accepts.
    EXPECT_FALSE(dispensingAllowed(d, DispensingRules::of(OrderEditor::Template,
                                                          DispensePath::FromTypedQuantity)));
    EXPECT_TRUE(dispensingAllowed(d, DispensingRules::of(OrderEditor::Order,
                                                         DispensePath::FromTypedQuantity)));
}

TEST(Dispensing, AnswerFromThePharmacysRow)
{
    // Any row means the drug is in stock, and undivide is read from the text true as a boolean.
    Recordset rs({"undivide", "DispAmount", "Price", "PurchasePrice"},
                 {{QStringLiteral("true"), 4, 1.25, 1.1}});
    const DispenseAnswer a = dispenseAnswer(rs);
    EXPECT_TRUE(a.inStock);
    EXPECT_TRUE(a.undivide);
    EXPECT_EQ(a.dispAmount, 4);
    EXPECT_EQ(a.price, Currency::fromString("1.25"));
    EXPECT_EQ(a.purchasePrice, Currency::fromString("1.1"));

    // A template's row without DispAmount or PurchasePrice still reads, and an empty recordset
    // means out of stock.
    Recordset templateAnswer({"undivide", "Price"}, {{QStringLiteral("false"), 2}});
    EXPECT_FALSE(dispenseAnswer(templateAnswer).undivide);
    EXPECT_FALSE(dispenseAnswer(Recordset({"undivide"}, {})).inStock);
}

TEST(Dispensing, MessagesAsEachEditorWordsThem)
{
    EXPECT_EQ(noStockMessage(OrderEditor::Order, DispensePath::FromDose), u8("此药品无库存!"));
    EXPECT_EQ(noStockMessage(OrderEditor::Template, DispensePath::FromDose), u8("此药品无库存!!"));
    EXPECT_EQ(noStockMessage(OrderEditor::Import, DispensePath::FromDose),
              u8("得到药品记录中有错　或　此药品无库存!"));
    EXPECT_EQ(noStockMessage(OrderEditor::Template, DispensePath::FromTypedQuantity),
              u8("此药品无库存!"));
    EXPECT_EQ(zeroDosePerUnitMessage(OrderEditor::Order),
              u8("最小单位剂量为0,药品字典有误，请与管理员联系!"));
    EXPECT_EQ(zeroDosePerUnitMessage(OrderEditor::Import), u8("最小单位剂量为0!"));
}

}  // namespace

namespace {

// The pharmacy as a table: what it was asked and what it answers.
struct FakePharmacy {
    // With no answer set, each request returns a default DispenseAnswer, which the no-stock case
    // relies on.
    std::optional<DispenseAnswer> answer;
    QStringList asked;

    // Each request is recorded as code, spec, department and units joined by |, so a test compares
    // it as one string.
    PharmacyAsk ask()
    {
        // The lambda captures this, so the FakePharmacy must outlive the returned function; each
        // copy records into itself.
        return [this](const QString& code, const QString& itemSpec, const QString& dept, qint32 units) {
            asked << QStringLiteral("%1|%2|%3|%4").arg(code, itemSpec, dept).arg(units);
            return answer.value_or(DispenseAnswer{});
        };
    }
};

class DispenseDrug : public DispensingDraft
{
protected:
    FakePharmacy pharmacy;

    // Two a day, a department code with blanks around it, 250 per unit, only the drug line, and an
    // answer with dispAmount 1.
    void SetUp() override
    {
        DispensingDraft::SetUp();
        draft.freq = FrequencyValues{2, 1, u8("日")};
        draft.performByCode = " 1101 ";
        draft.dosePerUnit = 250;
        draft.lines = {line("", "", "Y0003")};
        answer.dispAmount = 1;
        pharmacy.answer = answer;
    }
};

TEST_F(DispenseDrug, AsksForTheDoseInMinimumUnitsAndScalesTheDay)
{
    // A dose of 253 at 250 per unit asks for 2 units, with code and department trimmed; the line
    // becomes 1 × 2 a day = 2.
    const DispenseResult r = dispenseDrug(draft, OrderEditor::Order, DispensePath::FromDose, 253,
                                          " Y0003 ", "250ml", pharmacy.ask());
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(pharmacy.asked, QStringList{"Y0003|250ml|1101|2"});
    EXPECT_EQ(draft.lines[0][CostQuantity], "2");
}

TEST_F(DispenseDrug, RefusalsBeforeAndAfterThePharmacy)
{
    struct Case {
        const char* what;
        std::function<void(OrderDraft&, FakePharmacy&)> set;
        OrderEditor editor;
        DispensePath path;
        const char* message;
        bool asked;
        bool clearDose;
    } cases[] = {
        {"no dispensing department", [](OrderDraft& d, FakePharmacy&) { d.performByCode.clear(); },
         OrderEditor::Order, DispensePath::FromTypedQuantity, "执行科室不能为空！", false, true},
        {"no dose per unit", [](OrderDraft& d, FakePharmacy&) { d.dosePerUnit = 0; },
         OrderEditor::Import, DispensePath::FromDose, "最小单位剂量为0!", false, false},
        {"typed quantity needs no dose per unit",
         [](OrderDraft& d, FakePharmacy&) { d.dosePerUnit = 0; }, OrderEditor::Import,
         DispensePath::FromTypedQuantity, "", true, false},
        {"no stock", [](OrderDraft&, FakePharmacy& p) { p.answer.reset(); }, OrderEditor::Template,
         DispensePath::FromDose, "此药品无库存!!", true, true},
        {"template, not charged normally",
         [](OrderDraft& d, FakePharmacy&) { d.billingIndex = BillingNone; }, OrderEditor::Template,
         DispensePath::FromTypedQuantity, "", false, false},
    };
    // Each case gets its own draft and pharmacy copy. asked tells whether the refusal came before
    // or after the pharmacy request, and clearDose whether the dose box is to be emptied.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderDraft d = draft;
        FakePharmacy p = pharmacy;
        c.set(d, p);
        const DispenseResult r = dispenseDrug(d, c.editor, c.path, 250, "Y0003", "", p.ask());
        EXPECT_EQ(r.message ? r.message->message : QString(), u8(c.message));
        EXPECT_EQ(!p.asked.isEmpty(), c.asked);
        EXPECT_EQ(r.clearDose, c.clearDose);
    }
}

TEST(SaveQuantityStep, ByClassBillingAndEditor)
{
    struct Case {
        const char* orderClass;
        bool selfBrought;
        int billing;
        OrderEditor editor;
        SaveQuantityStep step;
    } cases[] = {
        {"药品", false, BillingNormal, OrderEditor::Order, SaveQuantityStep::None},
        {"药品", false, BillingNone, OrderEditor::Order, SaveQuantityStep::DrugLineQuantity},
        {"药品", false, BillingNone, OrderEditor::Import, SaveQuantityStep::DrugLineQuantity},
        {"药品", false, BillingNormal, OrderEditor::Import, SaveQuantityStep::DrugLineQuantity},
        {"药品", false, BillingNone, OrderEditor::Template, SaveQuantityStep::None},
        {"药品", true, BillingSelfBrought, OrderEditor::Order, SaveQuantityStep::DailyQuantities},
        {"护理", false, BillingNormal, OrderEditor::Order, SaveQuantityStep::DailyQuantities},
    };
    // With a charge line, the step depends on class, self-brought, billing and editor; with no
    // lines there is never a step.
    for (const Case& c : cases) {
        OrderDraft d;
        d.orderClass = u8(c.orderClass);
        d.selfBrought = c.selfBrought;
        d.billingIndex = c.billing;
        d.lines.resize(1);
        EXPECT_EQ(saveQuantityStep(d, c.editor), c.step) << c.orderClass << c.billing;
        d.lines.clear();
        EXPECT_EQ(saveQuantityStep(d, c.editor), SaveQuantityStep::None);
    }
}

}  // namespace

namespace {

TEST(QuantityBoxes, FrequencyFromTheTableAtItsListPosition)
{
    // Called before and after, so the global gFreqTable neither reads earlier tests' entries nor
    // leaks this one's.
    resetDictionaries();
    // Entries take description, counter, interval and unit in columns 1 to 4.
    gFreqTable = DictTable(4, 0);
    for (const auto& [desc, counter, interval, unit] :
         {std::tuple{"qd", 1, 1, "日"}, std::tuple{"q8h", 1, 8, "小时"}}) {
        const int e = gFreqTable.addEntry();
        gFreqTable.set(1, e, desc);
        gFreqTable.set(2, e, counter);
        gFreqTable.set(3, e, interval);
        gFreqTable.set(4, e, u8(unit));
    }
    // Position 1 is the second entry added, and -1 gives empty values.
    const FrequencyValues q8h = frequencyAt(1);
    EXPECT_EQ(q8h.counter, 1);
    EXPECT_EQ(q8h.interval, 8);
    EXPECT_EQ(q8h.intervalUnit, u8("小时"));
    EXPECT_TRUE(frequencyAt(-1).intervalUnit.isEmpty());
    resetDictionaries();
}

TEST(QuantityBoxes, WhatAFrequencyRecomputes)
{
    struct Case {
        const char* orderClass;
        bool selfBrought;
        int billing;
        FrequencyStep step;
    } cases[] = {
        {"护理", false, BillingNormal, FrequencyStep::DailyQuantities},
        {"药品", true, BillingSelfBrought, FrequencyStep::DailyQuantities},
        {"药品", false, BillingNormal, FrequencyStep::DrugDispensing},
        {"药品", false, BillingNone, FrequencyStep::None},
    };
    // A new frequency rescales daily quantities for non-drugs and self-brought drugs, redispenses
    // normally billed drugs, and does nothing for unbilled drugs.
    for (const Case& c : cases) {
        OrderDraft d;
        d.orderClass = u8(c.orderClass);
        d.selfBrought = c.selfBrought;
        d.billingIndex = c.billing;
        EXPECT_EQ(frequencyStep(d), c.step) << c.orderClass << c.billing;
    }
}

TEST(QuantityBoxes, LeavingTheDoseBox)
{
    struct Case {
        const char* dose;
        const char* old;
        bool selfBrought;
        int billing;
        DoseEntry entry;
    } cases[] = {
        {"", "2", false, BillingNormal, DoseEntry::Accept},
        {"2", "2", false, BillingNormal, DoseEntry::Accept},
        {"x", "2", true, BillingSelfBrought, DoseEntry::Accept},
        {"x", "2", false, BillingNone, DoseEntry::Accept},
        {"x", "2", false, BillingNormal, DoseEntry::NotANumber},
        {"250", "2", false, BillingNormal, DoseEntry::Dispense},
    };
    // An empty or unchanged dose is accepted. Text that is not a number is accepted only on a
    // self-brought or unbilled order. A changed number on a normally billed order leads to
    // dispensing.
    for (const Case& c : cases) {
        OrderDraft d;
        d.dosageText = u8(c.dose);
        d.selfBrought = c.selfBrought;
        d.billingIndex = c.billing;
        EXPECT_EQ(doseEntry(d, u8(c.old)), c.entry) << c.dose;
    }
}

TEST(QuantityBoxes, LeavingTheDurationBox)
{
    // A blank box keeps the old value 3 and a non-number is refused. Halves go to the even
    // neighbour (2.5 gives 2, 3.5 gives 4), and 40000 fits, past 16 bits.
    EXPECT_EQ(durationEntry("  ", 3), 3);
    EXPECT_EQ(durationEntry("abc", 3), std::nullopt);
    EXPECT_EQ(durationEntry("2.5", 3), 2);
    EXPECT_EQ(durationEntry("3.5", 0), 4);
    EXPECT_EQ(durationEntry("40000", 0), 40000);
}

}  // namespace
