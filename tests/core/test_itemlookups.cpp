/*
 * Tests the item lookups GetPriceItemByCode, GetPhamBasicInfo, GetPhamStockLine and
 * SpecHandlePerform against the test database and the real Qt 規格 picker. Each lookup returns false
 * when it filled the item and true when nothing was found or chosen, or when a server or query
 * failed. The fixture adds price rows, and through ShownModally it records what any picker showed
 * and presses the keys a case asks for. TearDown fails a case if a picker opened unasked or the
 * wait pointer was left set. Failures appear as one critical box captured by UiRecorder. Price
 * items are then left as the caller had them, while drug records are cleared.
 */
#include "core/ItemLookups.h"
#include "core/QtPickers.h"
#include "core/frmSpec.h"
#include "servers/CreateObject.h"
#include "servers/PickerServices.h"
#include "servers/PriceLists.h"
#include "platform/VbValue.h"
#include "platform/AppPaths.h"
#include "platform/ReportList.h"
#include "platform/UiServices.h"

#include "support/KeyPresses.h"
#include "support/ShownModally.h"
#include "support/ProgramFolderTest.h"

#include <QApplication>
#include <QKeyEvent>
#include <functional>
#include <optional>

namespace {

// What the user saw of a picker that a lookup opened.
struct PickerSeen {
    // Set when the picker was shown. The kind is its NtName, the rows are the list view's count,
    // and the first column holds the text of each row.
    bool shown = false;
    QString kind;
    int rows = 0;
    QStringList firstColumn;
};

class ItemLookupsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // These cases drive the real 规格 picker (the Qt pickers' frmSpec);
        // the rules alone are in test_lookup_pickers.cpp.
        installQtPickers();
        // An item of one row and an item of two 规格, with prices
        // past two decimals.
        store->execute(
            "insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name, units, price,"
            " fee_type_mask, class_on_outp_rcpt, class_on_inp_rcpt, subj_code, class_on_reckoning,"
            " class_on_mr, performed_by) values"
            " ('E', 'T1', '次', '换药', '次', 12.3456, 3, 'o1', 'i1', 's1', 'r1', 'm1', '0301'),"
            " ('E', 'T2', '大', '清创', '次', 12.3456, 3, 'o2', 'i2', 's2', 'r2', 'm2', '0302'),"
            " ('E', 'T2', '小', '清创', '次', 1.5, 1, 'o3', 'i3', 's3', 'r3', 'm3', '0303')");
        // A picker that no case asked for is closed, so that a lookup gone
        // wrong fails its test instead of waiting for a user.
        picker.emplace();
    }
    void TearDown() override
    {
        // A picker counts against a case only when whenPickerShows was not called first.
        EXPECT_FALSE(!pickerExpected && picker->shown) << "a picker opened where none was expected";
        picker.reset();
        // Every lookup must leave the wait pointer at depth zero, on success and on failure alike.
        EXPECT_EQ(ui.waitDepth, 0) << "the wait pointer stayed";
        // Removing the Qt pickers after the hook is dropped keeps one test's pickers out of the
        // next.
        PickerServices::install(nullptr);
        ProgramFolderTest::TearDown();
    }

    // Presses the keys in the picker once a lookup shows it modally; a picker
    // still open afterwards is closed as with the close box.
    void whenPickerShows(std::vector<Qt::Key> keys)
    {
        // The record is reset and the picker marked as expected for each call, so a case table can
        // arm the picker once per row.
        seen = PickerSeen{};
        pickerExpected = true;
        picker.emplace([this, keys](frmSpec* shown) {
            seen.shown = true;
            seen.kind = shown->NtName;
            seen.rows = shown->lvListView->count();
            // The list view is read from index 1 up to its count.
            for (int i = 1; i <= seen.rows; ++i)
                seen.firstColumn << shown->lvListView->item(i)->Text();
            for (Qt::Key k : keys)
                pressKey(shown->lvListView, k);
            // With no keys or no closing key, the picker is closed here, which stands for the
            // user's close box.
            if (shown->isVisible())
                shown->close();
        });
    }

    // An item whose every field says "left by the caller".
    static PriceItemInfo callersItem()
    {
        // Every text field is "old" and every number 99, so any field a lookup writes differs from
        // this item when compared with same().
        PriceItemInfo item;
        item.ItemCode = item.ItemName = item.ItemSpec = item.Units = "old";
        item.PerformedBy = item.ClassOnOutpRcpt = item.ClassOnInpRcpt = item.SubjCode = "old";
        item.ClassOnReckoning = item.ClassOnMr = item.PackageSpec = item.BatchTime = item.PackageUnit = "old";
        item.Price = Currency(99);
        item.FeeTypeMask = 99;
        item.PackageAmount = 99;
        item.UsableQuantity = 99;
        return item;
    }
    static bool same(const PriceItemInfo& a, const PriceItemInfo& b)
    {
        // All 17 fields set by callersItem are compared, the stock fields included.
        return a.ItemCode == b.ItemCode && a.ItemName == b.ItemName && a.ItemSpec == b.ItemSpec && a.Units == b.Units
               && a.Price == b.Price && a.PerformedBy == b.PerformedBy && a.ClassOnOutpRcpt == b.ClassOnOutpRcpt
               && a.ClassOnInpRcpt == b.ClassOnInpRcpt && a.SubjCode == b.SubjCode
               && a.ClassOnReckoning == b.ClassOnReckoning && a.ClassOnMr == b.ClassOnMr
               && a.FeeTypeMask == b.FeeTypeMask && a.PackageSpec == b.PackageSpec && a.BatchTime == b.BatchTime
               && a.PackageAmount == b.PackageAmount && a.PackageUnit == b.PackageUnit
               && a.UsableQuantity == b.UsableQuantity;
    }
    // A drug left from an earlier lookup.
    static PhamItemInfo staleDrug()
    {
        // This stale drug fills exactly the ten fields that isEmpty checks. A lookup that fails to
        // clear any one of them is caught.
        PhamItemInfo d;
        d.PhamStdCode = d.phamCode = "Y0005";
        d.phamName = "阿莫西林胶囊";
        d.phamSpec = "0.25g*24粒";
        d.Package = "0.25g*24粒/盒";
        d.RetailPrice = Currency(4);
        d.Quantity = Currency(1);
        d.DosePerUnit = 0.25f;
        d.DoseUnit = "g";
        d.medicare_class = "甲/西药";
        return d;
    }
    static bool isEmpty(const PhamItemInfo& d)
    {
        return d.phamCode.isEmpty() && d.PhamStdCode.isEmpty() && d.phamName.isEmpty() && d.phamSpec.isEmpty()
               && d.Package.isEmpty() && d.RetailPrice == Currency() && d.Quantity == Currency()
               && d.DosePerUnit == 0 && d.DoseUnit.isEmpty() && d.medicare_class.isEmpty();
    }

    UiRecorder ui;
    PickerSeen seen;
    std::optional<ShownModally<frmSpec>> picker;
    bool pickerExpected = false;
};

// ---------------------------------------------------------------- price items

TEST_F(ItemLookupsTest, PriceItemNotFoundLeavesTheItemAsItWas)
{
    struct Case {
        const char* what;
        QString itemClass, code;
    };
    // Each of these returns true with the item untouched. The quoted code shows the text cannot
    // match more rows than the exact code would.
    const Case cases[] = {
        {"empty class", "", "T1"},
        {"empty code", "E", ""},
        {"class of blanks is sent empty", "  ", "T1"},
        {"unknown code", "E", "T9"},
        {"a quote in the code", "E", "T1' or '1'='1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PriceItemInfo item = callersItem();
        EXPECT_TRUE(GetPriceItemByCode(c.itemClass, c.code, item));
        EXPECT_TRUE(same(item, callersItem()));
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(ItemLookupsTest, EmptyInputCreatesNoServer)
{
    // The server is made uncreatable, yet no message appears. That shows the empty-input checks
    // return before the server is created.
    ServerTestHooks::setNotCreatable("Tarvello.PriceLists", true);
    PriceItemInfo item;
    EXPECT_TRUE(GetPriceItemByCode("", "T1", item));
    EXPECT_TRUE(GetPriceItemByCode("E", "", item));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ItemLookupsTest, OnePriceRowFillsTheItemWithoutAPicker)
{
    whenPickerShows({Qt::Key_Return});
    PriceItemInfo item = callersItem();
    // The class and code are trimmed. A single row fills the item directly, even though a picker
    // is armed.
    EXPECT_FALSE(GetPriceItemByCode(" E ", " T1 ", item));
    EXPECT_FALSE(seen.shown);
    EXPECT_EQ(item.ItemCode, "T1");
    EXPECT_EQ(item.ItemName, QStringLiteral("换药"));
    EXPECT_EQ(item.ItemSpec, QStringLiteral("次"));
    EXPECT_EQ(item.Units, QStringLiteral("次"));
    EXPECT_EQ(item.Price, Currency::fromString("12.3456"));
    EXPECT_EQ(item.FeeTypeMask, 3);
    EXPECT_EQ(item.PerformedBy, "0301");
    EXPECT_EQ(item.ClassOnOutpRcpt, "o1");
    EXPECT_EQ(item.ClassOnInpRcpt, "i1");
    EXPECT_EQ(item.SubjCode, "s1");
    EXPECT_EQ(item.ClassOnReckoning, "r1");
    EXPECT_EQ(item.ClassOnMr, "m1");
    // Stock fields are not the price list's to write.
    EXPECT_EQ(item.PackageSpec, "old");
    EXPECT_EQ(item.BatchTime, "old");
    EXPECT_EQ(item.PackageAmount, 99);
    EXPECT_EQ(item.PackageUnit, "old");
    EXPECT_EQ(item.UsableQuantity, 99);
}

// One row is read as it comes, not through the server's set: the item must
// still be what the set's fields give, Nulls, money past four decimals,
// Chinese and a mask too large for its field included.
TEST_F(ItemLookupsTest, OnePriceRowGivesWhatTheServersSetGives)
{
    struct Case {
        const char* what;
        QVariantList values;  // item_name, units, price, fee_type_mask, class_on_outp_rcpt, performed_by
        bool fails;
    };
    // The values follow the column order given in the struct. The mask of 40000 makes the
    // server-set path throw AppError, and the lookup must then report one message and leave the
    // item unchanged.
    const Case cases[] = {
        {"every field", {QStringLiteral("静脉输液（留置针）"), QStringLiteral("组"), 7.125, 2, "o", "0301"}, false},
        {"Null name, price, mask and classes", {QVariant(), QStringLiteral("次"), QVariant(), QVariant(), QVariant(), QVariant()}, false},
        {"money past four decimals", {"x", "次", 0.00005, 0, "", ""}, false},
        {"a negative price", {"x", "次", -3.5, 1, "o", "d"}, false},
        {"a mask too large for its field", {"x", "次", 1, 40000, "o", "d"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->execute("delete from hiscomm.dbo.price_list where item_code = 'N1'");
        store->execute("insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name, units,"
                       " price, fee_type_mask, class_on_outp_rcpt, performed_by)"
                       " values ('E', 'N1', '规格', ?, ?, ?, ?, ?, ?)",
                       c.values);
        // What the fields of the server's set give.
        std::optional<PriceItemInfo> fromSet;
        // This block builds the expected item from the server's recordset with the same
        // conversions. On an AppError, fromSet stays empty.
        try {
            auto lists = CreateObjectAs<PriceLists>(QString::fromLatin1(PriceLists::ProgId));
            Recordset rs = lists->FindByCode("E", "N1");
            ASSERT_EQ(rs.RecordCount(), 1);
            PriceItemInfo i = callersItem();
            i.ItemCode = rs.Fields("Item_Code").Text();
            i.ItemName = rs.Fields("Item_Name").Text();
            i.ItemSpec = rs.Fields("Item_Spec").Text();
            i.Units = rs.Fields("units").Text();
            i.Price = CCur(rs.Fields("Price").Value());
            i.PerformedBy = rs.Fields("performed_by").Text();
            i.ClassOnOutpRcpt = rs.Fields("Class_On_Outp_Rcpt").Text();
            i.ClassOnInpRcpt = rs.Fields("Class_On_Inp_Rcpt").Text();
            i.SubjCode = rs.Fields("Subj_Code").Text();
            i.ClassOnReckoning = rs.Fields("Class_On_Reckoning").Text();
            i.ClassOnMr = rs.Fields("Class_On_Mr").Text();
            i.FeeTypeMask = CInt(rs.Fields("fee_type_mask").Value());
            fromSet = i;
        } catch (const AppError&) {
        }
        // Only the case marked as failing may fail on the recordset path too.
        EXPECT_EQ(!fromSet, c.fails);
        ui.clear();
        PriceItemInfo item = callersItem();
        EXPECT_EQ(GetPriceItemByCode("E", "N1", item), c.fails);
        EXPECT_TRUE(same(item, fromSet ? *fromSet : callersItem()));
        EXPECT_EQ(ui.shown.size(), c.fails ? 1u : 0u);
    }
    // The plain case by value, beside the comparison.
    PriceItemInfo item = callersItem();
    // Rounding to four decimals turns 12.34567 into 12.3457, and a Null name reads as an empty
    // string.
    store->execute("update hiscomm.dbo.price_list set price = 12.34567, item_name = null where item_code = 'N1'");
    store->execute("update hiscomm.dbo.price_list set fee_type_mask = 2 where item_code = 'N1'");
    EXPECT_FALSE(GetPriceItemByCode("E", "N1", item));
    EXPECT_EQ(item.ItemName, "");
    EXPECT_EQ(item.ItemSpec, QStringLiteral("规格"));
    EXPECT_EQ(item.Price, Currency::fromString("12.3457"));
    EXPECT_EQ(item.FeeTypeMask, 2);
}

TEST_F(ItemLookupsTest, SeveralPriceRowsAreChosenInThePicker)
{
    struct Case {
        const char* what;
        std::vector<Qt::Key> keys;
        bool nothingChosen;
        QString itemSpec;
        Currency price;
        qint16 mask;
        QString outp;
    };
    // Enter takes the first row (大) and Down plus Enter the second (小). Esc, or closing with no
    // keys, returns true and leaves the item unchanged.
    const Case cases[] = {
        {"Enter takes the first, price to four decimals", {Qt::Key_Return}, false, "大",
         Currency::fromString("12.3456"), 3, "o2"},
        {"Down and Enter take the second", {Qt::Key_Down, Qt::Key_Return}, false, "小",
         Currency::fromString("1.5"), 1, "o3"},
        {"Esc chooses nothing", {Qt::Key_Escape}, true, {}, {}, 0, {}},
        {"the close box chooses nothing", {}, true, {}, {}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        whenPickerShows(c.keys);
        PriceItemInfo item = callersItem();
        const bool result = GetPriceItemByCode("E", "T2", item);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.kind, "PRICELIST");
        EXPECT_EQ(seen.firstColumn, QStringList({"大", "小"}));
        EXPECT_EQ(result, c.nothingChosen);
        if (c.nothingChosen) {
            EXPECT_TRUE(same(item, callersItem()));
            continue;
        }
        EXPECT_EQ(item.ItemCode, "T2");
        EXPECT_EQ(item.ItemName, QStringLiteral("清创"));
        // The picked row fills the item, while the stock field PackageSpec stays at "old".
        EXPECT_EQ(item.ItemSpec, QString::fromUtf8(c.itemSpec.toUtf8()));
        EXPECT_EQ(item.Price, c.price);
        EXPECT_EQ(item.FeeTypeMask, c.mask);
        EXPECT_EQ(item.ClassOnOutpRcpt, c.outp);
        EXPECT_EQ(item.PackageSpec, "old");
    }
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ItemLookupsTest, PriceListFailureIsReportedAsNothingFound)
{
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        QString message;  // empty: any text
    };
    // Dropping the table makes the query itself fail, so only the icon is checked, not the text.
    const Case cases[] = {
        {"server not creatable", [] { ServerTestHooks::setNotCreatable("Tarvello.PriceLists", true); },
         QStringLiteral("GetPriceItemByCode 不能创建对象Tarvello.PriceLists")},
        {"query fails", [this] { store->execute("drop table hiscomm.dbo.price_list"); }, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.breakIt();
        ui.clear();
        PriceItemInfo item = callersItem();
        EXPECT_TRUE(GetPriceItemByCode("E", "T1", item));
        EXPECT_TRUE(same(item, callersItem()));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown.at(0).icon, vbCritical);
        if (!c.message.isEmpty()) {
            EXPECT_EQ(ui.lastText(), c.message);
        }
        // Hooks are reset after each case so the next failure is the only one in force.
        ServerTestHooks::reset();
    }
}

// ---------------------------------------------------------------------- drugs

TEST_F(ItemLookupsTest, OneDrugRowFillsTheDrugAndClearsWhatWasLeft)
{
    gPhamItem = staleDrug();
    // The code is trimmed before the lookup.
    EXPECT_FALSE(GetPhamBasicInfo(" Y0002 ", gPhamItem));
    const PhamItemInfo& d = gPhamItem;
    EXPECT_EQ(d.PhamStdCode, "Y0002");
    EXPECT_EQ(d.phamCode, "Y0002");
    EXPECT_EQ(d.phamName, QStringLiteral("头孢曲松钠"));
    EXPECT_EQ(d.phamSpec, "1g");
    EXPECT_EQ(d.phamUnit, QStringLiteral("支"));
    EXPECT_EQ(d.PhamForm, QStringLiteral("注射剂"));
    EXPECT_EQ(d.Toxicology, QStringLiteral("抗菌药品"));
    EXPECT_EQ(d.Material, QStringLiteral("化学药"));
    EXPECT_EQ(d.Market, QStringLiteral("正常供应"));
    EXPECT_EQ(d.PriceProperty, QStringLiteral("政府定价"));
    EXPECT_FLOAT_EQ(d.PriceRatio, 1.15f);
    EXPECT_FLOAT_EQ(d.PriceRate, 0.15f);
    EXPECT_FLOAT_EQ(d.StdDose, 1.0f);
    EXPECT_FLOAT_EQ(d.DosePerUnit, 1.0f);
    EXPECT_EQ(d.DoseUnit, "g");
    EXPECT_EQ(d.IsOtc, 0);
    EXPECT_EQ(d.IsMedicare, 1);
    EXPECT_EQ(d.medicare_class, QStringLiteral("乙/西药"));
    // The package and price of the drug before must not stick to this one.
    EXPECT_EQ(d.Package, "");
    EXPECT_EQ(d.RetailPrice, Currency());
    EXPECT_EQ(d.Quantity, Currency());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ItemLookupsTest, DrugNotFoundLeavesNoDrugBehind)
{
    // A drug with no stock line, and one whose stop date is empty.
    store->execute("insert into phamstorenew.dbo.pham_basic_info (pham_code, pham_spec, pham_name, stop_date)"
                   " values ('T0001', '1g', '无库存', '2099-12-31'), ('T0002', '1g', '无停用日期', null)");
    store->execute("insert into phamstorenew.dbo.pham_stock_table (storage, pham_code, pham_spec, package_spec,"
                   " firm_id, batch_no) values ('1101', 'T0002', '1g', '1g', 'F001', 'B1')");
    struct Case {
        const char* what;
        QString code;
    };
    const Case cases[] = {
        {"empty code", ""},
        {"unknown code", "Y9999"},
        {"stopped drug", Demo::DrugStopped},
        {"no stock line", "T0001"},
        {"no stop date", "T0002"},
        {"a quote cannot widen the query", "Y0002' or '1'='1"},
        {"nor end it", "Y0002'--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gPhamItem = staleDrug();
        // Every case returns true and clears the drug, and none shows a message.
        EXPECT_TRUE(GetPhamBasicInfo(c.code, gPhamItem));
        EXPECT_TRUE(isEmpty(gPhamItem));
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(ItemLookupsTest, SeveralSizesAreChosenInThePicker)
{
    // Y0001 has stock of two 规格, one of them in two batches: one
    // row per 规格 reaches the picker.
    struct Case {
        const char* what;
        std::vector<Qt::Key> keys;
        bool nothingChosen;
        int pickedRow;
    };
    const Case cases[] = {
        {"Enter takes the first", {Qt::Key_Return}, false, 1},
        {"Down and Enter take the second", {Qt::Key_Down, Qt::Key_Return}, false, 2},
        {"Esc chooses nothing", {Qt::Key_Escape}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        whenPickerShows(c.keys);
        gPhamItem = staleDrug();
        const bool result = GetPhamBasicInfo(Demo::ItemCodeSeveralSpecs, gPhamItem);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.kind, "PHAMBASICINFO");
        // Two batches of one 规格 still give a single row, so the picker holds two rows. Their order
        // is not fixed, which is why they are compared as a set.
        ASSERT_EQ(seen.rows, 2);
        EXPECT_EQ(QSet<QString>(seen.firstColumn.begin(), seen.firstColumn.end()),
                  QSet<QString>({"80万U", "160万U"}));
        EXPECT_EQ(result, c.nothingChosen);
        if (c.nothingChosen) {
            EXPECT_TRUE(isEmpty(gPhamItem));
            continue;
        }
        // pickedRow counts from 1, so subtracting one indexes the recorded first column.
        const QString itemSpec = seen.firstColumn.at(c.pickedRow - 1);
        EXPECT_EQ(gPhamItem.phamSpec, itemSpec);
        EXPECT_EQ(gPhamItem.phamCode, "Y0001");
        EXPECT_EQ(gPhamItem.PhamStdCode, "Y0001");
        EXPECT_EQ(gPhamItem.phamName, QStringLiteral("青霉素"));
        // The dose per unit follows the picked 规格: 80 for 80万U and 160 for 160万U.
        EXPECT_FLOAT_EQ(gPhamItem.DosePerUnit, itemSpec == "80万U" ? 80.0f : 160.0f);
        EXPECT_EQ(gPhamItem.medicare_class, QStringLiteral("甲/西药"));
        EXPECT_EQ(gPhamItem.RetailPrice, Currency());
        EXPECT_EQ(gPhamItem.Package, "");
    }
}

TEST_F(ItemLookupsTest, DrugsOfOneStorage)
{
    struct Case {
        const char* what;
        QVariant storage;
        bool picker;
        bool nothingFound;
    };
    // The storage argument limits the stock lines. One line there fills the drug without a picker,
    // two lines need the picker, and a quoted storage matches nothing.
    const Case cases[] = {
        {"one stock line there", Demo::ChinesePharmacy, false, false},
        {"two lines there", Demo::WestPharmacy, true, false},
        {"a quote in the storage", QStringLiteral("1101' or '1'='1"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        whenPickerShows({Qt::Key_Return});
        PhamItemInfo drug;
        EXPECT_EQ(GetPhamBasicInfo(Demo::DrugInTwoPharmacies, drug, c.storage), c.nothingFound);
        EXPECT_EQ(seen.shown, c.picker);
        if (!c.nothingFound) {
            EXPECT_EQ(drug.phamCode, Demo::DrugInTwoPharmacies);
        }
    }
    PhamItemInfo drug;
    // In the Chinese pharmacy, the single line gives the 250ml 规格.
    EXPECT_FALSE(GetPhamBasicInfo(Demo::DrugInTwoPharmacies, drug, QVariant(Demo::ChinesePharmacy)));
    EXPECT_EQ(drug.phamSpec, "250ml");
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(ItemLookupsTest, DrugLookupFailureIsReportedOnceAsNothingFound)
{
    ServerTestHooks::setNotCreatable("Tarvello.SQLExcute", true);
    gPhamItem = staleDrug();
    EXPECT_TRUE(GetPhamBasicInfo("Y0002", gPhamItem));
    EXPECT_TRUE(isEmpty(gPhamItem));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.lastText(), QStringLiteral("basicInfo_FindByCode 不能创建对象Tarvello.SQLExcute"));
    // Once the server is uncreatable, the inner lookup gives no value at all.
    EXPECT_FALSE(basicInfo_FindByCode("Y0002").has_value());
}

TEST_F(ItemLookupsTest, DrugRowThatCannotBeReadIsReportedAsNothingFound)
{
    // A Null dose unit makes the row unreadable. One message shows, and the drug is cleared rather
    // than left half-filled.
    store->execute("update phamstorenew.dbo.pham_basic_info set dose_unit = null where pham_code = 'Y0002'");
    gPhamItem = staleDrug();
    EXPECT_TRUE(GetPhamBasicInfo("Y0002", gPhamItem));
    EXPECT_TRUE(isEmpty(gPhamItem));  // no half-filled drug either
    EXPECT_EQ(ui.shown.size(), 1u);
}

// ---------------------------------------------------------------- stock lines

TEST_F(ItemLookupsTest, FirstStockLineWithThePriceListClasses)
{
    PriceItemInfo item = callersItem();
    // The pharmacy is trimmed, but the drug code is stored in ItemCode exactly as passed, trailing
    // space included.
    EXPECT_FALSE(GetPhamStockLine(" 1101 ", "A", "青霉素针", "Y0001 ", "80万U", item));
    EXPECT_EQ(item.ItemCode, "Y0001 ");  // as the caller gave it
    EXPECT_EQ(item.ItemName, QStringLiteral("青霉素针"));
    EXPECT_EQ(item.ItemSpec, QStringLiteral("80万U"));
    EXPECT_EQ(item.Units, QStringLiteral("支"));
    EXPECT_EQ(item.Price, Currency::fromString("0.86"));
    // Of the two batches, the older one supplies the usable quantity (600) and the batch time.
    EXPECT_EQ(item.UsableQuantity, 600);  // the older of the two batches
    EXPECT_EQ(item.PackageSpec, QStringLiteral("80万U*10支"));
    EXPECT_EQ(item.BatchTime, "202301");
    EXPECT_EQ(item.PackageAmount, 10);
    EXPECT_EQ(item.PackageUnit, QStringLiteral("盒"));
    // The expected classes are read from the price row that matches the class, the code and the
    // 规格.
    Recordset price = store->execute("select * from hiscomm.dbo.price_list where item_class = 'A'"
                                     " and item_code = 'Y0001' and item_spec = ?", {QStringLiteral("80万U")});
    ASSERT_FALSE(price.Eof());
    EXPECT_EQ(item.FeeTypeMask, price.Fields("fee_type_mask").Int());
    EXPECT_EQ(item.ClassOnOutpRcpt, price.Fields("class_on_outp_rcpt").Text());
    EXPECT_EQ(item.ClassOnInpRcpt, price.Fields("class_on_inp_rcpt").Text());
    EXPECT_EQ(item.SubjCode, price.Fields("subj_code").Text());
    EXPECT_EQ(item.ClassOnReckoning, price.Fields("class_on_reckoning").Text());
    EXPECT_EQ(item.ClassOnMr, price.Fields("class_on_mr").Text());
    EXPECT_EQ(item.PerformedBy, price.Fields("performed_by").Text());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(ItemLookupsTest, StockLineWithoutAPriceRowHasNoClasses)
{
    PriceItemInfo item = callersItem();
    // With no price row for class Q, the mask is 0 and the classes and performing department are
    // empty. The stock fields are still filled.
    EXPECT_FALSE(GetPhamStockLine("1101", "Q", "青霉素", "Y0001", "80万U", item));
    EXPECT_EQ(item.FeeTypeMask, 0);
    for (const QString* f : {&item.ClassOnOutpRcpt, &item.ClassOnInpRcpt, &item.SubjCode, &item.ClassOnReckoning,
                             &item.ClassOnMr, &item.PerformedBy})
        EXPECT_EQ(*f, "");
    EXPECT_EQ(item.PackageAmount, 10);
}

TEST_F(ItemLookupsTest, NoStockLineOrFailureLeavesTheItem)
{
    struct Case {
        const char* what;
        QString pharmacy, code, itemSpec;
        const char* notCreatable;
        QString message;
    };
    // Rows that are simply not found expect no message. The last two name the server whose
    // creation failed, in the message of GetPhamStockLine.
    const Case cases[] = {
        {"empty drug code", "1101", "", "80万U", nullptr, {}},
        {"no line of that 规格 there", Demo::ChinesePharmacy, Demo::DrugInTwoPharmacies, "100ml", nullptr, {}},
        {"stock server not creatable", "1101", "Y0001", "80万U", "Sollen20.PhamStock",
         QStringLiteral("GetPhamStockLine 不能创建对象Sollen20.PhamStock")},
        {"price server not creatable", "1101", "Y0001", "80万U", "Tarvello.PriceLists",
         QStringLiteral("GetPhamStockLine 不能创建对象Tarvello.PriceLists")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hooks and the recorder are reset each time round, so an empty expected message means no
        // box was shown at all.
        ServerTestHooks::reset();
        if (c.notCreatable)
            ServerTestHooks::setNotCreatable(QString::fromLatin1(c.notCreatable), true);
        ui.clear();
        PriceItemInfo item = callersItem();
        EXPECT_TRUE(GetPhamStockLine(c.pharmacy, "A", "x", c.code, c.itemSpec, item));
        EXPECT_TRUE(same(item, callersItem()));
        EXPECT_EQ(ui.lastText(), c.message);
    }
}

// ------------------------------------------------------- performing department

TEST_F(ItemLookupsTest, PerformingDepartmentOfAClinicItem)
{
    // T1 has a Null department and T2 a blank one. Both fall back to the default.
    store->execute("insert into hiscomm.dbo.clinic_item (item_class, item_code, item_name, performed_by)"
                   " values ('E', 'T1', '无科室', null), ('E', 'T2', '空白科室', '   ')");
    const QString drugDept = scalar("select performed_by from hiscomm.dbo.clinic_item where item_class = 'A'"
                                    " and item_code = 'Y0002'").toString();
    ASSERT_FALSE(drugDept.trimmed().isEmpty());
    struct Case {
        const char* what;
        QString code, itemClass, defaultDept, expected;
    };
    // The code and class are trimmed. The default is returned as given, even when it is empty.
    const Case cases[] = {
        {"the item's own department", " Y0002 ", " A ", "9999", drugDept},
        {"no such item", "Y9999", "A", "9999", "9999"},
        {"Null department", "T1", "E", "9999", "9999"},
        {"blank department", "T2", "E", "9999", "9999"},
        {"the default may itself be empty", "T2", "E", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SpecHandlePerform(c.code, c.itemClass, "x", "y", c.defaultDept), c.expected);
    }
    EXPECT_TRUE(ui.shown.empty());

    // When the clinic-item server cannot be created, the default is returned and one message names
    // the failure.
    ServerTestHooks::setNotCreatable("Tarvello.ClinicItem", true);
    EXPECT_EQ(SpecHandlePerform("Y0002", "A", "", "", "9999"), "9999");
    EXPECT_EQ(ui.lastText(), QStringLiteral("SpecHandlePerform 不能创建对象Tarvello.ClinicItem"));
}

}  // namespace
