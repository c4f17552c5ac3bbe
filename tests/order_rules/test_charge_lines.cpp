/*
 * Checks the order-rule helpers that build, edit and price the charge lines of an order draft
 * against fixed expectations. Edit rules covered include which cells open an editor, whether a
 * typed quantity is taken, and whether a row may be deleted. Linked-charge and route tests feed
 * lists of `LinkedCharge` rows through a `FakeStore` whose lookups answer from in-memory maps.
 * They then check the lines, billing index and prices that `addLinkedChargeLines`,
 * `replaceRouteLines`, `restoreRouteLines` and `priceListedLines` leave behind. The last test
 * checks the 1-based text array sent to the order server.
 */
#include "order_rules/ChargeLines.h"

#include "support/PriceClassTables.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Builds a line with only class code, quantity and price mark set; every other column stays as a
// default-constructed line leaves it.
ChargeLine lineOf(const QString& classCode, const QString& quantity = QString(),
                  const QString& priceMark = QString())
{
    ChargeLine l;
    l[CostClassCode] = classCode;
    l[CostQuantity] = quantity;
    l[CostPriceEditable] = priceMark;
    return l;
}

// Fills every column with its own marker, so any column `setLineClass` clears or keeps can be told
// apart afterwards.
TEST(ChargeLineClass, ChangingTheClassKeepsPriceMarkAndBase)
{
    ChargeLine l;
    for (int column = 0; column < CostColumnCount; ++column)
        l[column] = QStringLiteral("v%1").arg(column);
    // Switching to K2 is expected to clear the item columns and quantity and to look the class
    // name up in the three-entry table.
    setLineClass(l, "K2", numberedClasses(3));
    for (int column : {CostItemName, CostItemSpec, CostUnits, CostQuantity, CostItemCode})
        EXPECT_TRUE(l[column].isEmpty()) << column;
    EXPECT_EQ(l[CostClassCode], "K2");
    EXPECT_EQ(l[CostClassName], u8("类2"));
    // Price, price mark, base quantity and route mark must survive the class change, still holding
    // their markers.
    for (int column : {CostPrice, CostPriceEditable, CostBaseQuantity, CostRouteMark})
        EXPECT_EQ(l[column], QStringLiteral("v%1").arg(column));

    setLineClass(l, "ZZ", numberedClasses(3));  // not in the table: the name stays
    EXPECT_EQ(l[CostClassName], u8("类2"));
}

// Walks each case over the same eight columns, so a column that wrongly opens an editor fails as
// well as one that wrongly stays shut.
TEST(ChargeGridEditing, WhichCellsOpenAnEditor)
{
    const int cols[] = {CostClassName, CostItemName, CostItemSpec, CostUnits, CostQuantity,
                        CostPrice, CostItemCode, CostBaseQuantity};
    struct Case {
        const char* what;
        ChargeLine line;
        int row;
        std::vector<int> editable;
    } cases[] = {
        {"row 1", lineOf("E"), 1, {CostQuantity}},
        {"row 1, price marked", lineOf("E", "", "1"), 1, {CostQuantity, CostPrice}},
        {"drug line below row 1", lineOf("A"), 2, {CostClassName}},
        {"drug line, price marked", lineOf("B", "", "1"), 3, {CostClassName, CostPrice}},
        {"other line", lineOf("E"), 2, {CostClassName, CostItemName, CostQuantity}},
    };
    // Row 1 opens only quantity, plus price when marked. Lines of class A or B below row 1 open
    // only the class name, plus price when marked. Any other line also opens item name and
    // quantity.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int column : cols) {
            const bool expected = std::find(c.editable.begin(), c.editable.end(), column)
                != c.editable.end();
            EXPECT_EQ(costCellEditable(c.line, c.row, column), expected) << column;
        }
    }
}

// Blank input is taken and non-numbers, zero and negatives are refused. Class A asks the pharmacy
// on any row once the value changes, while class B asks only on row 1.
TEST(ChargeGridEditing, TypedQuantity)
{
    struct Case {
        ChargeLine line;
        int row;
        const char* typed;
        const char* old;
        TypedQuantity result;
    } cases[] = {
        {lineOf("E"), 2, "  ", "", TypedQuantity::Take},
        {lineOf("E"), 2, "abc", "", TypedQuantity::Refuse},
        {lineOf("E"), 2, "0", "", TypedQuantity::Refuse},
        {lineOf("E"), 2, "-2", "", TypedQuantity::Refuse},
        {lineOf("E"), 2, "1.5", "", TypedQuantity::Take},
        {lineOf(""), 2, "3", "", TypedQuantity::Take},
        {lineOf("A"), 1, "3", "3", TypedQuantity::Take},
        {lineOf("A"), 1, "3", "2", TypedQuantity::AskPharmacy},
        {lineOf("A"), 2, "3", "2", TypedQuantity::AskPharmacy},
        {lineOf("B"), 1, "3", "2", TypedQuantity::AskPharmacy},
        {lineOf("B"), 2, "3", "2", TypedQuantity::Take},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Typed and old values pass through `u8`, so the Chinese-free inputs here are compared as
        // the same `QString` text the grid would hold.
        EXPECT_EQ(typedQuantity(c.line, c.row, u8(c.typed), u8(c.old)), c.result);
    }
}

// Picking an item with an empty `Currency` price is expected to write "0" and set the price mark,
// while leaving the quantity of 2 in place.
TEST(ChargeGridEditing, HandPickedZeroPriceMayBeTyped)
{
    ChargeLine l = lineOf("E", "2");
    l[CostBaseQuantity] = "2";
    PriceItemInfo item;
    item.ItemName = u8("换药");
    item.ItemCode = "T9";
    item.Price = Currency();
    putPickedItem(l, "E", item);
    EXPECT_EQ(l[CostPrice], "0");
    EXPECT_TRUE(l.priceEditable());
    EXPECT_EQ(l[CostQuantity], "2");

    // Picking a priced item afterwards writes its price, but the mark set by the zero-price pick
    // is not cleared.
    item.Price = Currency::fromString("12.5");
    putPickedItem(l, "E", item);
    EXPECT_EQ(l[CostPrice], "12.5");
    EXPECT_TRUE(l.priceEditable());  // a mark once set stays
}

// With no lines, a new line defaults to class A; once a class E line is present, a new line takes
// that line's class.
TEST(ChargeGridEditing, AddAndDelete)
{
    std::vector<ChargeLine> lines;
    EXPECT_EQ(newChargeLine(lines)[CostClassName], u8("西药"));
    EXPECT_EQ(newChargeLine(lines)[CostClassCode], "A");
    ChargeLine treat = lineOf("E");
    treat[CostClassName] = u8("治疗");
    lines.push_back(treat);
    EXPECT_EQ(newChargeLine(lines)[CostClassName], u8("治疗"));
    EXPECT_EQ(newChargeLine(lines)[CostClassCode], "E");

    // Row 0 is never deletable. Row 1 is deletable unless billing is normal, and row 2 is
    // deletable even under normal billing.
    EXPECT_FALSE(chargeLineDeletable(0, BillingNone));
    EXPECT_FALSE(chargeLineDeletable(1, BillingNormal));
    EXPECT_TRUE(chargeLineDeletable(1, BillingSelfBrought));
    EXPECT_TRUE(chargeLineDeletable(1, BillingNone));
    EXPECT_TRUE(chargeLineDeletable(2, BillingNormal));
}

// Price list, fee rates and drugs as a table of what the store would say.
struct FakeStore {
    // Keys join class code, item code and item spec with '|', so an empty spec still ends with a
    // trailing '|', as in "E|T1|".
    std::map<QString, PriceListEntry> prices;  // "class|code|itemSpec"
    std::map<QString, PhamItemInfo> drugs;
    // Returned by `feeRate` for every query, whatever class, code or charge type is asked for.
    double rate = 1.0;

    // The lambdas capture `this`, so a `ChargeSources` must not outlive this store. Changes to
    // `rate` or the maps after the call are still seen.
    ChargeSources sources()
    {
        ChargeSources s;
        s.classes = {{u8("西药"), "A"}, {u8("治疗"), "E"}, {u8("材料"), "M"}};
        // Exact map lookup, so a class code with a trailing space or a spec that differs finds
        // nothing and yields `std::nullopt`.
        s.priceItem = [this](const QString& c, const QString& code,
                             const QString& itemSpec) -> std::optional<PriceListEntry> {
            auto it = prices.find(c + '|' + code + '|' + itemSpec);
            if (it == prices.end())
                return std::nullopt;
            return it->second;
        };
        s.feeRate = [this](const QString&, const QString&, const QString&) { return rate; };
        s.drug = [this](const QString& code) -> std::optional<PhamItemInfo> {
            auto it = drugs.find(code);
            if (it == drugs.end())
                return std::nullopt;
            return it->second;
        };
        return s;
    }

    // Stores a price entry under the given key with fixed units and spec; the price text goes
    // through `Currency::fromString`.
    void price(const char* key, const char* name, const char* p)
    {
        PriceListEntry e;
        e.ItemName = u8(name);
        // The item code is the key's second '|' field, so "M|C1|10ml" gives "C1".
        e.ItemCode = u8(key).section('|', 1, 1);
        e.Units = u8("次");
        e.ItemSpec = u8("规格");
        e.Price = Currency::fromString(u8(p));
        prices[u8(key)] = e;
    }
};

// Argument order differs from the struct: the class is passed first here but stored second in
// `LinkedCharge`.
LinkedCharge link(const char* classCode, const char* code, double amount, const char* itemSpec = "")
{
    return LinkedCharge{u8(code), u8(classCode), u8(itemSpec), amount};
}

// Each test starts from a fresh store and a draft with order class, order text and billing
// `BillingNone`.
class LinkedCharges : public ::testing::Test
{
protected:
    FakeStore store;
    OrderDraft draft;

    void SetUp() override
    {
        store.price("E|T1|", "静脉输液", "5");
        store.price("E|T2|", "皮试", "0");
        store.price("M|C1|", "注射器", "0.8");
        // C1 is listed twice, with and without a spec, so tests can tell which entry a lookup used
        // by the item name it returns.
        store.price("M|C1|10ml", "注射器10ml", "0.8");
        draft.orderClass = u8("处置");
        draft.orderText = u8("静脉输液");
        draft.billingIndex = BillingNone;
    }
};

// With rate 1.5 the order editor prices T1 at 5 × 1.5 = 7.5, and the link amount 2 becomes both
// quantity and base quantity. Billing turns normal once a line is added.
TEST_F(LinkedCharges, OneLinePerLinkedRowAtTheFirstPriceRow)
{
    store.rate = 1.5;
    const auto result = addLinkedChargeLines(
        draft, {link("E", "T1", 2), link("M ", "C1", 1, "10ml"), link("E", "T2", 1)},
        store.sources(), LinkedChargeRules::of(OrderEditor::Order));
    ASSERT_EQ(draft.lines.size(), 3u);
    EXPECT_EQ(result.billingIndex, BillingNormal);
    EXPECT_EQ(draft.lines[0][CostClassName], u8("治疗"));
    EXPECT_EQ(draft.lines[0][CostQuantity], "2");
    EXPECT_EQ(draft.lines[0][CostBaseQuantity], "2");
    EXPECT_EQ(draft.lines[0][CostPrice], "7.5");  // fee rate on the order editor
    EXPECT_EQ(draft.lines[1][CostItemName], u8("注射器10ml"));  // looked up with its 规格
    // The class code is stored as "M " but the lookup still found "M|C1|10ml", so it must be
    // trimmed for the query only.
    EXPECT_EQ(draft.lines[1][CostClassCode], "M ");               // as stored
    EXPECT_EQ(draft.lines[2][CostPrice], "1");                    // a zero price shows 1
    EXPECT_TRUE(draft.lines[2].priceEditable());                  // and may be corrected

    // The copy keeps the draft's class and text but drops its lines, so the template run starts
    // from no lines at all.
    OrderDraft templ = draft;
    templ.lines.clear();
    addLinkedChargeLines(templ, {link("E", "T1", 2)}, store.sources(),
                         LinkedChargeRules::of(OrderEditor::Template));
    // The same rate of 1.5 is ignored by the template editors, which keep the list price of 5.
    EXPECT_EQ(templ.lines[0][CostPrice], "5");  // list price on the template editors
}

// Each case copies the fixture draft and then overrides class and text. A `std::nullopt` billing
// means the result leaves the draft's billing alone.
TEST_F(LinkedCharges, BillingFollowsWhatTheLinksGave)
{
    struct Case {
        const char* what;
        const char* orderClass;
        const char* orderText;
        std::vector<LinkedCharge> links;
        std::optional<int> billing;
        std::size_t lines;
    } cases[] = {
        {"no links", "处置", "x", {}, BillingNone, 0},
        {"empty code ends the reading", "处置", "x",
         {link("E", "T1", 1), link("E", "", 1), link("E", "T1", 1)}, BillingNone, 1},
        {"only drug links on a clinic item", "处置", "x", {link("A", "Y1", 1)}, BillingNone, 0},
        {"no price row for the link", "处置", "x", {link("E", "T9", 1)}, BillingNone, 0},
        {"surgery brings nothing", "手术", "x", {link("E", "T1", 1)}, std::nullopt, 0},
        {"diet brings nothing", "膳食", "x", {link("E", "T1", 1)}, std::nullopt, 0},
        {"no order text", "处置", "", {link("E", "T1", 1)}, std::nullopt, 0},
    };
    // In the second case, the empty code in the middle link stops reading, so only the first T1
    // link becomes a line even though a third follows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderDraft d = draft;
        d.orderClass = u8(c.orderClass);
        d.orderText = u8(c.orderText);
        const auto result = addLinkedChargeLines(d, c.links, store.sources(),
                                                 LinkedChargeRules::of(OrderEditor::Order));
        EXPECT_EQ(result.billingIndex, c.billing);
        EXPECT_EQ(d.lines.size(), c.lines);
    }
}

// Y1 is the only drug in the store, so Y2 cannot be found; in both runs only two lines result,
// which means Y2 adds nothing.
TEST_F(LinkedCharges, DrugOrdersFirstDrugLinkIsTheDrugsOwnLine)
{
    PhamItemInfo drug;
    drug.phamCode = "Y1";
    drug.phamSpec = "250ml";
    drug.phamUnit = u8("瓶");
    drug.DoseUnit = "ml";
    drug.DosePerUnit = 250;
    store.drugs["Y1"] = drug;
    draft.orderClass = u8("药品");
    draft.orderText = u8("氯化钠");
    const std::vector<LinkedCharge> links{link("A", "Y1", 1), link("A", "Y2", 1),
                                          link("E", "T1", 1)};

    // The order editor holds the drug line already: the link is passed over.
    OrderDraft order = draft;
    // The draft already holds the drug's own line, so the first drug link must not add a second
    // copy of it.
    order.lines = {drugOwnLine(drug)};
    addLinkedChargeLines(order, links, store.sources(), LinkedChargeRules::of(OrderEditor::Order));
    ASSERT_EQ(order.lines.size(), 2u);
    EXPECT_EQ(order.lines[1][CostItemCode], "T1");

    // The template editors build it from the drug dictionary, first.
    OrderDraft import = draft;
    import.lines.clear();
    // The import editor builds the drug line first from the dictionary, taking its name from the
    // order text. It also copies the dose per unit into the draft and reports the dose unit.
    const auto result = addLinkedChargeLines(import, links, store.sources(),
                                             LinkedChargeRules::of(OrderEditor::Import));
    ASSERT_EQ(import.lines.size(), 2u);
    EXPECT_EQ(import.lines[0][CostItemName], u8("氯化钠"));
    EXPECT_EQ(import.lines[0][CostItemSpec], "250ml");
    EXPECT_EQ(import.lines[0][CostItemCode], "Y1");
    EXPECT_EQ(import.dosePerUnit, 250);
    EXPECT_EQ(result.dosageUnit, QString("ml"));
    EXPECT_EQ(import.lines[1][CostItemCode], "T1");

    // No drug for the line: nothing is added and the billing is not touched.
    OrderDraft unknown = draft;
    // An unknown first drug link stops everything, T1 included, and flags `noDrug`.
    const auto none = addLinkedChargeLines(unknown, {link("A", "Y9", 1), link("E", "T1", 1)},
                                           store.sources(),
                                           LinkedChargeRules::of(OrderEditor::Template));
    EXPECT_TRUE(none.noDrug);
    EXPECT_EQ(none.billingIndex, std::nullopt);
    EXPECT_TRUE(unknown.lines.empty());
}

// The line built from `lineOf("E", "1")` has no route mark, so it is the order's own line and must
// stay at index 0.
TEST_F(LinkedCharges, RouteLinesReplaceOnlyTheRoutesOwn)
{
    draft.administration = u8("静脉滴注");
    draft.billingIndex = BillingNormal;
    ChargeLine own = lineOf("E", "1");
    draft.lines = {own};
    // The class A link is skipped, so three links yield two route lines after the own line.
    replaceRouteLines(draft, {link("E", "T2", 0), link("A", "Y1", 1), link("E", "T1", 2)},
                      store.sources(), OrderEditor::Order);
    ASSERT_EQ(draft.lines.size(), 3u);
    EXPECT_EQ(draft.lines[1][CostQuantity], "1");  // an amount of 0 counts as 1
    EXPECT_EQ(draft.lines[1][CostPrice], "0");     // zero kept, marked editable
    EXPECT_TRUE(draft.lines[1].priceEditable());
    EXPECT_TRUE(draft.lines[1].isRouteLine());
    // Route lines are expected to leave base quantity empty, unlike the item's linked lines.
    EXPECT_TRUE(draft.lines[2][CostBaseQuantity].isEmpty());

    // Rate 2 would give 10; the expected 5 shows route lines ignore the fee rate. The second call
    // also replaces the earlier two route lines, leaving only one.
    store.rate = 2;  // the route's lines are at the list price
    replaceRouteLines(draft, {link("E", "T1", 1)}, store.sources(), OrderEditor::Order);
    ASSERT_EQ(draft.lines.size(), 2u);
    EXPECT_EQ(draft.lines[1][CostPrice], "5");

    // With no billing, the order editor only removes route lines, while the import editor still
    // adds them, as the copy shows.
    draft.billingIndex = BillingNone;
    OrderDraft templ = draft;
    replaceRouteLines(draft, {link("E", "T1", 1)}, store.sources(), OrderEditor::Order);
    ASSERT_EQ(draft.lines.size(), 1u);
    EXPECT_FALSE(draft.lines[0].isRouteLine());
    replaceRouteLines(templ, {link("E", "T1", 1)}, store.sources(), OrderEditor::Import);
    EXPECT_EQ(templ.lines.size(), 2u);

    // With no route but normal billing, the line marked as a route line is removed and nothing is
    // added.
    draft.administration.clear();  // no route: its lines only go
    draft.billingIndex = BillingNormal;
    draft.lines.push_back(draft.lines[0]);
    draft.lines.back()[CostRouteMark] = "ADMINITEM";
    replaceRouteLines(draft, {link("E", "T1", 1)}, store.sources(), OrderEditor::Template);
    EXPECT_EQ(draft.lines.size(), 1u);
}

// Under every editor, the lines coded T1 and C9 are kept in order, and the route's T2 line is
// appended after them.
TEST_F(LinkedCharges, ARouteNeverTakesTheItemsOrTheNursesLines)
{
    // Lines of other item codes (the item's links, a line added by hand)
    // stay in every editor.
    for (OrderEditor editor : {OrderEditor::Order, OrderEditor::Template, OrderEditor::Import}) {
        OrderDraft d = draft;
        d.itemCode = "H001";
        d.administration = u8("静脉滴注");
        d.billingIndex = BillingNormal;
        d.lines = {lineOf("E", "1"), lineOf("M", "2")};
        d.lines[0][CostItemCode] = "T1";
        d.lines[1][CostItemCode] = "C9";
        replaceRouteLines(d, {link("E", "T2", 1)}, store.sources(), editor);
        ASSERT_EQ(d.lines.size(), 3u);
        EXPECT_EQ(d.lines[1][CostItemCode], "C9");
    }
}

// Lines taken over from a template are priced as lines chosen now: the
// list's price times the fee rate; the others keep the price they carry.
TEST_F(LinkedCharges, TakenOverLinesTakeTodaysListPriceAtTheRate)
{
    // Rate 1.5 applies. "E " still finds "E|T1|" and gives 7.5, and C1 with spec 10ml gives 0.8 ×
    // 1.5 = 1.2. A zero list price, a missing entry, class A and a route line all keep the carried
    // 4.
    const struct { const char* what; const char* classCode; const char* code; const char* itemSpec; bool route;
                   const char* expected; } cases[] = {
        {"listed", "E ", "T1", "", false, "7.5"},
        {"listed with its 规格", "M", "C1", "10ml", false, "1.2"},
        {"left to hand pricing", "E", "T2", "", false, "4"},
        {"no longer listed", "E", "T9", "", false, "4"},
        {"drug line", "A", "Y1", "", false, "4"},  // priced by the pharmacy
        {"route line", "E", "T1", "", true, "4"},
    };
    // Y1 is listed at 2 only to show that a class A line keeps 4 even when a list price exists.
    store.price("A|Y1|", "青霉素", "2");
    store.rate = 1.5;
    draft.chargeType = u8("公费");
    draft.lines.clear();
    for (const auto& c : cases) {
        ChargeLine line = lineOf(c.classCode, "1");
        line[CostItemCode] = c.code;
        line[CostItemSpec] = c.itemSpec;
        line[CostPrice] = "4";
        if (c.route)
            line[CostRouteMark] = "ADMINITEM";
        draft.lines.push_back(line);
    }
    priceListedLines(draft, store.sources());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(draft.lines[i][CostPrice], cases[i].expected) << cases[i].what;
}

// Choosing a route empties the chosen frequency, which scales its lines when
// chosen again: the order editor when the route brought lines, the template
// editors whenever a route is chosen.
TEST(RouteChoice, WhenTheFrequencyIsChosenAgain)
{
    struct Case {
        OrderEditor editor;
        const char* route;
        bool routeLine;
        bool resets;
    } cases[] = {
        {OrderEditor::Order, "静脉滴注", true, true},   {OrderEditor::Order, "口服", false, false},
        {OrderEditor::Order, "", false, false},          {OrderEditor::Template, "口服", false, true},
        {OrderEditor::Template, "", false, false},       {OrderEditor::Import, "静脉滴注", true, true},
    };
    for (const Case& c : cases) {
        // Import cases are labelled " template" too, since the label only separates the order
        // editor from the rest.
        SCOPED_TRACE(std::string(c.route) + (c.editor == OrderEditor::Order ? " order" : " template"));
        OrderDraft d;
        d.administration = u8(c.route);
        d.lines.resize(1);
        if (c.routeLine)
            d.lines[0][CostRouteMark] = "ADMINITEM";
        EXPECT_EQ(routeResetsFrequency(d, c.editor), c.resets);
    }
}

// A route shown on a normally charged main order has its lines once the
// lines were built again; they come back scaled to the order's frequency
// after the order's own lines.
TEST_F(LinkedCharges, RouteLinesComeBackWhereTheOrderIsChargedNormally)
{
    struct Case {
        const char* what;
        std::function<void(OrderDraft&)> change;
        bool missing;
    } cases[] = {
        {"drug line only", [](OrderDraft&) {}, true},
        {"route lines there", [](OrderDraft& d) { d.lines.back()[CostRouteMark] = "ADMINITEM"; }, false},
        {"no route", [](OrderDraft& d) { d.administration.clear(); }, false},
        {"not charged", [](OrderDraft& d) { d.billingIndex = BillingNone; }, false},
        {"self-brought", [](OrderDraft& d) { d.billingIndex = BillingSelfBrought; }, false},
        {"a sub-order's lines are its main order's", [](OrderDraft& d) { d.subOrder = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderDraft d = draft;
        d.administration = u8("肌肉注射");
        d.billingIndex = BillingNormal;
        d.lines = {lineOf("A", "2")};
        c.change(d);
        EXPECT_EQ(routeLinesMissing(d), c.missing);
    }
    // With frequency values 2 and 1, the link amount 1 is kept as base quantity 1 and scaled to
    // quantity 2. It is appended after the untouched drug line.
    for (OrderEditor editor : {OrderEditor::Order, OrderEditor::Template, OrderEditor::Import}) {
        OrderDraft d = draft;
        d.administration = u8("肌肉注射");
        d.billingIndex = BillingNormal;
        d.freq = FrequencyValues{2, 1, u8("日")};
        d.lines = {lineOf("A", "2")};
        restoreRouteLines(d, {link("E", "T1", 1)}, store.sources(), editor);
        ASSERT_EQ(d.lines.size(), 2u);
        EXPECT_EQ(d.lines[0][CostQuantity], "2");  // the drug's own as it was
        EXPECT_TRUE(d.lines[1].isRouteLine());
        EXPECT_EQ(d.lines[1][CostQuantity], "2");
        EXPECT_EQ(d.lines[1][CostBaseQuantity], "1");
        EXPECT_FALSE(routeLinesMissing(d));
    }
}

// An empty list gives an unallocated array. Otherwise the array is 1-based, with field index first
// and row second, so a(1, 2) is row 2's class code, kept with its space.
TEST(ChargeLineArray, FieldsAsTheOrderServerTakesThem)
{
    EXPECT_FALSE(chargeLineArray({}).isAllocated());
    ChargeLine l;
    l[CostClassCode] = "E ";
    l[CostItemCode] = "T1";
    l[CostItemName] = u8("输液");
    l[CostItemSpec] = "";
    l[CostUnits] = u8("次");
    l[CostQuantity] = u8("2.50次");
    l[CostPrice] = "x";
    ChargeLine priced = l;
    // Sixteen digits, which a double would send as 123456789012.346.
    priced[CostPrice] = "123456789012.3456";
    // Three rows of eight fields each, as the `ubound` checks require.
    const TextArray2D a = chargeLineArray({l, l, priced});
    ASSERT_EQ(a.ubound(1), 8);
    ASSERT_EQ(a.ubound(2), 3);
    EXPECT_EQ(a(1, 2), "E ");
    EXPECT_EQ(a(3, 1), u8("输液"));
    // Quantity "2.50次" loses the unit text and the trailing zero. The non-number price "x" in
    // field 8 is sent as "0", and field 7 is also "0" for this line.
    EXPECT_EQ(a(6, 1), "2.5");
    EXPECT_EQ(a(7, 1), "0");
    EXPECT_EQ(a(8, 1), "0");
    // The price text is passed through as a string, so all sixteen digits reach the server.
    EXPECT_EQ(a(8, 3), "123456789012.3456");
}

}  // namespace
