/*
 * Exercises the pharmacy server's clinic dispense lookup against the demo store. Each case gives a
 * drug code, 规格, department and unit count, then checks whether a row comes back, the amount
 * dispensed, the undivide flag, and that the prices equal those of batch B230101's stock row. The
 * second test flags one 规格 undivided and checks that dispensing rounds up to whole packages.
 */
#include "support/DemoStoreTest.h"

#include "servers/PhamBrug.h"
#include "support/Utf8.h"

namespace {

class PhamBrugTest : public DemoStoreTest
{
};

// The pharmacy dispenses from its own usable stock only: the whole of it
// counts, and the oldest batch prices the line.
TEST_F(PhamBrugTest, DispensesWhatTheDepartmentsUsableStockCovers)
{
    // The server must be creatable under its registered name before a directly built instance is
    // exercised.
    ASSERT_NE(CreateObject(QStringLiteral("Sollen20.PhamBrug")), nullptr);
    struct Case {
        const char* what;
        QString dept;
        const char* code;
        const char* itemSpec;
        qint16 units;
        bool inStock;
    } cases[] = {
        {"within the first batch", Demo::WestPharmacy, "Y0001", "80万U", 10, true},
        {"both batches together", Demo::WestPharmacy, "Y0001", "80万U", 800, true},
        {"more than both", Demo::WestPharmacy, "Y0001", "80万U", 801, false},
        {"blanks around the arguments", " 1101 ", " Y0001 ", " 80万U ", 1, true},
        {"another 规格", Demo::WestPharmacy, "Y0001", "400万U", 1, false},
        {"another pharmacy's stock", Demo::ChinesePharmacy, "Y0002", "1g", 1, false},
        {"nothing usable", Demo::WestPharmacy, "Y0009", "2ml:0.25g", 1, false},
    };
    PhamBrug brug;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recordset rs = brug.ClinicGetDispensePham(u8(c.code), u8(c.itemSpec), c.dept, c.units);
        // An empty set means the stock cannot cover the request: 801 units exceed the 800 the two
        // batches hold together.
        ASSERT_EQ(!rs.Eof(), c.inStock);
        if (!c.inStock)
            continue;
        EXPECT_DOUBLE_EQ(rs.Fields("DispAmount").Dbl(), c.units);
        EXPECT_EQ(rs.Fields("undivide").Text(), "false");
        // The expected prices are read from the oldest batch's own stock row, so they follow the
        // demo data rather than fixed numbers.
        const Recordset oldest = store->execute(
            "select retail_price, purchase_price from phamstorenew.dbo.pham_stock_table where storage = '1101'"
            " and pham_code = 'Y0001' and batch_no = 'B230101'");
        EXPECT_EQ(rs.Fields("Price").Cur(), oldest.Fields("retail_price").Cur());
        EXPECT_EQ(rs.Fields("PurchasePrice").Cur(), oldest.Fields("purchase_price").Cur());
    }
    Recordset undivided = brug.ClinicGetDispensePham("Y0010", u8("10ml:400U"), Demo::WestPharmacy, 1);
    ASSERT_FALSE(undivided.Eof());
    EXPECT_EQ(undivided.Fields("undivide").Text(), "true");
}

// A drug that may not be split is dispensed and charged in whole packages
// of its batch (10 a box), and the stock must cover the packages.
TEST_F(PhamBrugTest, ADrugThatMayNotBeSplitIsDispensedInWholePackages)
{
    // Only Y0001's 80万U 规格 becomes undivided; its other 规格 keep their flag.
    store->execute("update phamstorenew.pham_stock_table set undivide = 'true' where pham_code = 'Y0001'"
                   " and pham_spec = '80万U'");
    // Units round up to boxes of 10: 11 gives 20, 795 gives 800, and 801 would need 810, more than
    // the 800 stocked, so no row.
    struct Case {
        qint16 units;
        double dispensed;  // 0: not in stock
    } cases[] = {{1, 10}, {3, 10}, {10, 10}, {11, 20}, {795, 800}, {800, 800}, {801, 0}};
    PhamBrug brug;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        Recordset rs = brug.ClinicGetDispensePham("Y0001", u8("80万U"), Demo::WestPharmacy, c.units);
        ASSERT_EQ(rs.Eof(), c.dispensed == 0);
        if (c.dispensed == 0)
            continue;
        EXPECT_EQ(rs.Fields("undivide").Text(), "true");
        EXPECT_DOUBLE_EQ(rs.Fields("DispAmount").Dbl(), c.dispensed);
    }
}

}  // namespace
