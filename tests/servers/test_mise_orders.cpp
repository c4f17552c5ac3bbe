#include "support/DemoStoreTest.h"

#include "servers/MiseOrders.h"
#include "support/Utf8.h"

namespace {

class MiseOrdersTest : public DemoStoreTest
{
};

// A number the template leaves empty comes back Null, so that a caller
// never takes it for a dose or a duration of 0; a number given comes as
// stored.
TEST_F(MiseOrdersTest, ATemplateOrdersEmptyNumbersComeBackNull)
{
    const char* numbers[] = {"RepIn", "BillingAttr", "Dosage", "Duration", "freqCounter", "FreqInteval",
                             "DosePerUnit"};
    MiseOrdorsVc orders;
    Recordset given = orders.Find("1", 2, 1);
    ASSERT_FALSE(given.Eof());
    EXPECT_DOUBLE_EQ(given.Fields("Dosage").Dbl(), 250);
    EXPECT_EQ(given.Fields("Duration").Lng(), 0);
    for (const char* field : numbers)
        EXPECT_FALSE(given.Fields(field).Value().isNull()) << field;

    store->execute("update ordadm.miseOrders set repeat_indicator = null, billing_attr = null, dosage = null,"
                   " duration = null, freq_counter = null, freq_interval = null, dose_per_unit = null"
                   " where MisOrdTempNo = '1' and order_no = 2 and order_sub_no = 1");
    Recordset empty = orders.Find("1", 2, 1);
    ASSERT_FALSE(empty.Eof());
    for (const char* field : numbers)
        EXPECT_TRUE(empty.Fields(field).Value().isNull()) << field;
    EXPECT_EQ(empty.Fields("OrdTxt").Text(), u8("0.9%氯化钠注射液 250ml"));
}

// The same for a template's charge lines: a quantity or a price the line
// leaves empty comes back Null, not a 0 that would bill nothing or be taken
// for a price; given, each comes as stored, the price as money.
TEST_F(MiseOrdersTest, ATemplateChargeLinesEmptyQuantityAndPriceComeBackNull)
{
    MisOrdorCostsVC costs;
    Recordset given = costs.FindR("1", 2, 1);
    ASSERT_FALSE(given.Eof());
    EXPECT_EQ(given.Fields("ItemCode").Text(), "Y0003");
    EXPECT_DOUBLE_EQ(given.Fields("Amount").Dbl(), 2);
    EXPECT_EQ(given.Fields("Price").Cur(), Currency::fromDouble(2.8));
    EXPECT_EQ(given.Fields("Price").Value().typeId(), qMetaTypeId<Currency>());

    store->execute("update ordadm.mise_order_costs set amount = null, price = null"
                   " where MisOrdTempNo = '1' and order_no = 2 and order_sub_no = 1 and item_no = 1");
    Recordset empty = costs.FindR("1", 2, 1);
    ASSERT_FALSE(empty.Eof());
    EXPECT_TRUE(empty.Fields("Amount").Value().isNull());
    EXPECT_TRUE(empty.Fields("Price").Value().isNull());
    EXPECT_EQ(empty.Fields("ItemCode").Text(), "Y0003");
    empty.MoveNext();
    EXPECT_FALSE(empty.Fields("Amount").Value().isNull());
    EXPECT_FALSE(empty.Fields("Price").Value().isNull());
}

}  // namespace
