/*
 * Tests the price-list, pharmacy-stock and clinic-item lookup servers against the demo store that
 * DemoStoreTest provides. Each test reads the seeded data or first inserts its own rows through
 * store->execute, then calls one lookup and checks record counts, field text or typed values.
 * Table-driven cases run under SCOPED_TRACE so a failure names its case. The column helper
 * flattens one field of a recordset into a list, so both content and row order are compared.
 */
#include "support/DemoStoreTest.h"

#include "servers/ClinicItem.h"
#include "servers/PhamStock.h"
#include "servers/PriceLists.h"

namespace {

class ItemServersTest : public DemoStoreTest
{
protected:
    // Walks rs from its first record until Eof and collects the text of field name. The list keeps
    // recordset order, and an empty recordset gives an empty list.
    static QStringList column(Recordset rs, const QString& name)
    {
        QStringList values;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            values << rs.Fields(name).Text();
        return values;
    }
};

// Every spelling, whatever its letter case, must yield an object whose progId equals it when case
// is ignored. ASSERT_NE ends the test at the first name that gives null.
TEST_F(ItemServersTest, ClassesAreCreatedByTheirNamesInAnyLetterCase)
{
    for (const char* name : {"Tarvello.PriceLists", "tarvello.pricelists", "Sollen20.PhamStock",
                             "Tarvello.ClinicItem", "Tarvello.clinicitem"}) {
        auto object = CreateObject(QString::fromLatin1(name));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->progId().toLower(), QString::fromLatin1(name).toLower());
    }
}

TEST_F(ItemServersTest, PriceListRowsOfOneCodeBySize)
{
    PriceLists lists;
    struct Case {
        const char* what;
        QString itemClass;
        QString code;
        std::optional<QString> itemSpec;
        QStringList itemSizes;
    };
    // The expected lists fix the row order, so a change in the lookup's ordering fails the first
    // case. The last two expect no rows because the quote and the percent sign are matched as
    // plain characters of a code that does not exist.
    const Case cases[] = {
        {"every 规格", "A", Demo::ItemCodeSeveralSpecs, std::nullopt, {"160万U", "400万U", "80万U"}},
        {"one 规格", "A", Demo::ItemCodeSeveralSpecs, QStringLiteral("400万U"), {"400万U"}},
        {"class and code must both match", "B", Demo::ItemCodeSeveralSpecs, std::nullopt, {}},
        {"a typed quote is a letter of the code", "A", "Y0001' or '1'='1", std::nullopt, {}},
        {"a percent sign is no pattern", "A", "Y%", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A nullopt spec leaves sizes unfiltered, as the first case's three rows show.
        Recordset rs = lists.FindByCode(c.itemClass, c.code, c.itemSpec);
        EXPECT_EQ(rs.RecordCount(), c.itemSizes.size());
        EXPECT_EQ(column(rs, "Item_Spec"), c.itemSizes);
    }
}

TEST_F(ItemServersTest, PriceListRowCarriesEveryFieldTheLookupsRead)
{
    store->execute(
        "insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name, units, price,"
        " fee_type_mask, class_on_outp_rcpt, class_on_inp_rcpt, subj_code, class_on_reckoning, class_on_mr,"
        " performed_by, input_code) values ('E', 'T9001', '次', '测试处置', '次', 12.3456, 3, '01', '02',"
        " 'S1', 'R1', 'M1', null, null)");
    Recordset rs = PriceLists().FindByCode("E", "T9001");
    ASSERT_EQ(rs.RecordCount(), 1);
    // Price must come back as a Currency equal to all four inserted decimals, 12.3456.
    EXPECT_EQ(rs.Fields("Price").Value().value<Currency>(), Currency::fromString("12.3456"));
    EXPECT_EQ(rs.Fields("fee_type_mask").Int(), 3);
    const std::pair<const char*, const char*> texts[] = {
        {"Item_Code", "T9001"}, {"Item_Name", "测试处置"}, {"Item_Spec", "次"}, {"units", "次"},
        {"Class_On_Outp_Rcpt", "01"}, {"Class_On_Inp_Rcpt", "02"}, {"Subj_Code", "S1"},
        {"Class_On_Reckoning", "R1"}, {"Class_On_Mr", "M1"}, {"performed_by", ""},
    };
    // performed_by was inserted as null, so its expected text is empty.
    for (const auto& [field, value] : texts)
        EXPECT_EQ(rs.Fields(field).Text(), QString::fromUtf8(value)) << field;  // a stored Null reads as ""
}

TEST_F(ItemServersTest, StockLinesNarrowedByEachGivenCriterion)
{
    PhamStock stock;
    struct Case {
        const char* what;
        QString pharmacy, code, itemSpec, form;
        QStringList batches;
    };
    // An empty spec or form applies no filter: the second case drops the spec and gets all three
    // Y0001 batches instead of two.
    const Case cases[] = {
        {"drug and 规格, oldest batch first", Demo::WestPharmacy, "Y0001", "80万U", "", {"B230101", "B230415"}},
        {"every 规格 of the drug", Demo::WestPharmacy, "Y0001", "", "", {"B230102", "B230101", "B230415"}},
        {"the other pharmacy", Demo::ChinesePharmacy, Demo::DrugInTwoPharmacies, "", "", {"B230302"}},
        {"no line for the 规格 there", Demo::ChinesePharmacy, Demo::DrugInTwoPharmacies, "100ml", "", {}},
        {"form narrows", Demo::WestPharmacy, "Y0006", "", "注射剂", {}},
        {"a quote in the code finds nothing", Demo::WestPharmacy, "Y0001' or '1'='1", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recordset rs = stock.QueryPhamStockTable(c.pharmacy, "", c.code, c.itemSpec, c.form);
        EXPECT_EQ(column(rs, "Batch_no"), c.batches);
    }
}

TEST_F(ItemServersTest, StockOfAWholePharmacyKeepsLinesOfOneNameTogether)
{
    Recordset rs = PhamStock().QueryPhamStockTable(Demo::WestPharmacy, "", "", "", "");
    // Counting the table directly checks that the whole-pharmacy lookup drops no line.
    const qint64 lines = scalar("select count(*) from phamstorenew.dbo.pham_stock_table where storage = ?",
                                {Demo::WestPharmacy}).toLongLong();
    EXPECT_EQ(rs.RecordCount(), lines);
    QStringList runs;
    // A name is appended only when it differs from the previous one. Names A,A,B,A give runs
    // A,B,A, and removeDuplicates then removes one entry, so any nonzero count means a name's
    // lines were split apart.
    for (const QString& name : column(rs, "pham_name"))
        if (runs.isEmpty() || runs.last() != name)
            runs << name;
    EXPECT_EQ(runs.removeDuplicates(), 0) << runs.join(',').toStdString();
}

TEST_F(ItemServersTest, StockLineFieldsAreTypedAndNeverNull)
{
    // A line whose drug is missing from the dictionary still counts as stock.
    store->execute(
        "insert into phamstorenew.dbo.pham_stock_table (storage, pham_code, pham_spec, package_spec,"
        " package_amount, firm_id, batch_no, usable_quantity, retail_price) values"
        " ('1101', 'T0001', '5mg', '5mg*10片', 10, 'F001', 'X1', 7, 0.5)");
    Recordset rs = PhamStock().QueryPhamStockTable(Demo::WestPharmacy, "", "T0001", "", "");
    ASSERT_EQ(rs.RecordCount(), 1);
    // Every field must be non-null, including fields the insert left out and pham_name, which has
    // no dictionary entry.
    for (int i = 0; i < rs.FieldCount(); ++i)
        EXPECT_FALSE(rs.Fields(i).IsNull()) << rs.FieldName(i).toStdString();
    EXPECT_EQ(rs.Fields("pham_name").Text(), "");
    EXPECT_EQ(rs.Fields("Usable_Quantity").Lng(), 7);
    EXPECT_EQ(rs.Fields("Package_Amount").Lng(), 10);
    EXPECT_EQ(rs.Fields("Retail_Price").Value().value<Currency>(), Currency::fromString("0.5"));
    // No expiry was inserted, so the field must read as this fixed date instead of Null.
    EXPECT_EQ(rs.Fields("Expire_date").Date().date(), QDate(1899, 12, 30));
}

TEST_F(ItemServersTest, ClinicItemDeliversItsDepartmentAsStored)
{
    store->execute("insert into hiscomm.dbo.clinic_item (item_class, item_code, item_name, performed_by)"
                   " values ('E', 'T1', '无科室', null), ('E', 'T2', '空白科室', '  ')");
    ClinicItem items;
    struct Case {
        const char* what;
        QString code, itemClass;
        qint64 rows;
        QVariant performedBy;
    };
    // The department is read from the table so the expectation follows the seeded data. The check
    // below makes sure it is non-blank, so this case cannot be confused with the blank one.
    const QVariant drugDept = scalar("select performed_by from hiscomm.dbo.clinic_item where item_class = 'A'"
                                     " and item_code = 'Y0002'");
    ASSERT_FALSE(drugDept.toString().trimmed().isEmpty());
    const Case cases[] = {
        {"a drug under the order-class letter", "Y0002", "A", 1, drugDept},
        {"Null stays Null", "T1", "E", 1, QVariant()},
        {"blanks stay blanks", "T2", "E", 1, QStringLiteral("  ")},
        {"another class", "Y0002", "E", 0, {}},
        {"a quote in the code", "Y0002' or '1'='1", "A", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recordset rs = items.Find(c.code, QVariant(), c.itemClass);
        ASSERT_EQ(rs.RecordCount(), c.rows);
        // A case with no rows has no performed_by to read.
        if (c.rows == 0)
            continue;
        const QVariant value = rs.Fields("performed_by").Value();
        // Null-ness is compared on its own because a null QVariant and an empty string give the
        // same toString text.
        EXPECT_EQ(value.isNull(), c.performedBy.isNull());
        if (!c.performedBy.isNull()) {
            EXPECT_EQ(value.toString(), c.performedBy.toString());
        }
    }
}

}  // namespace
