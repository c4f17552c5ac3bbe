/*
 * Checks against the demo store that the charge sources built from the server-loaded charge
 * classes resolve class names, price-list rows and drugs. It also checks that addLinkedChargeLines
 * turns linked item specs into priced draft lines. The first test queries the sources directly;
 * the second goes through the line builder with the template editor's linked-charge rules.
 */
#include "support/DemoStoreTest.h"

#include "order_rules/ChargeLines.h"
#include "support/Utf8.h"

namespace {

using ChargeSourcesOnTheStore = DemoStoreTest;

TEST_F(ChargeSourcesOnTheStore, ClassesAndPriceRowsComeFromTheServers)
{
    const ChargeSources sources = ChargeSources::fromServers(loadChargeClasses());
    EXPECT_EQ(chargeClassName(sources.classes, "E"), u8("治疗"));
    // An unknown class code gives an empty name rather than a failure.
    EXPECT_EQ(chargeClassName(sources.classes, "Q"), "");

    const auto mask = sources.priceItem("E", "E0005", u8("面罩"));
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(mask->Price, Currency::fromString("5"));
    // With a null spec the lookup still finds a row for the code, so a caller need not know the
    // spec to get a price row.
    const auto first = sources.priceItem("E", "E0005", QString());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->ItemCode, "E0005");
    EXPECT_FALSE(sources.priceItem("E", "E9999", QString()).has_value());

    const auto drug = sources.drug(Demo::DrugAntibacterial);
    ASSERT_TRUE(drug.has_value());
    EXPECT_EQ(drug->phamCode, Demo::DrugAntibacterial);
    EXPECT_FALSE(sources.drug("Y9999").has_value());
}

TEST_F(ChargeSourcesOnTheStore, LinkedLinesPricedFromThePriceList)
{
    OrderDraft d;
    d.orderClass = u8("处置");
    d.orderText = u8("吸氧");
    d.chargeType = u8("自费");
    addLinkedChargeLines(d, {{"E0005", "E", u8("面罩"), 2}, {"E0008", "E", "", 1}},
                         ChargeSources::fromServers(loadChargeClasses()),
                         LinkedChargeRules::of(OrderEditor::Template));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0][CostItemSpec], u8("面罩"));
    EXPECT_EQ(d.lines[0][CostPrice], "5");
    EXPECT_EQ(d.lines[0][CostQuantity], "2");
    EXPECT_EQ(d.lines[1][CostPrice], "1");  // 特殊材料 has no list price
    // No list price was found, so the line stays price-editable and a price can be typed in.
    EXPECT_TRUE(d.lines[1].priceEditable());
}

}  // namespace
