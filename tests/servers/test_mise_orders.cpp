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

}  // namespace
