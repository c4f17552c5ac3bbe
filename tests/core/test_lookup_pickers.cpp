// The lookups' data logic with the scripted picker: what each lookup offers
// (list kind and rows) and what it makes of the row taken or of no choice.
// The Qt pickers themselves are driven in test_frmcode, test_frmspec,
// test_frmphamstock and test_itemlookups.
#include "core/ItemLookups.h"
#include "core/PhamStockLookup.h"
#include "core/PickCode.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "servers/PickerServices.h"

#include "support/ProgramFolderTest.h"


namespace {

// The scripted picker, also noting whether the wait pointer was down while
// the user chose.
class WatchingPickers : public PickerRecorder
{
public:
    // The fixture declares its UiRecorder before this member, so the recorder referred to here is
    // built first and outlives the picker.
    explicit WatchingPickers(const UiRecorder& ui) : ui_(ui) {}
    std::optional<SpecChoice> chooseSpec(Recordset rows, const QString& kind) override
    {
        // The wait-pointer depth is noted at the moment the pick is asked, before the scripted
        // answer is handed back. The tests expect 0, so a lookup must lower its wait pointer
        // before it shows a list.
        waitWhileChoosing = ui_.waitDepth;
        return PickerRecorder::chooseSpec(std::move(rows), kind);
    }
    std::optional<PhamStockChoice> choosePhamStock(Recordset& rows) override
    {
        waitWhileChoosing = ui_.waitDepth;
        return PickerRecorder::choosePhamStock(rows);
    }
    // Stays -1 until a spec or stock pick is asked, so a test can tell a picker that was never
    // asked from a depth of 0.
    int waitWhileChoosing = -1;

private:
    const UiRecorder& ui_;
};

class LookupPickersTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The two rows share class E and code T2 and differ only in spec (大, 小). A lookup by code
        // therefore finds several rows and has to offer the list instead of taking one row.
        store->execute(
            "insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name, units, price,"
            " fee_type_mask, class_on_outp_rcpt, class_on_inp_rcpt, subj_code, class_on_reckoning,"
            " class_on_mr, performed_by) values"
            " ('E', 'T2', '大', '清创', '次', 12.3456, 3, 'o2', 'i2', 's2', 'r2', 'm2', '0302'),"
            " ('E', 'T2', '小', '清创', '次', 1.5, 1, 'o3', 'i3', 's3', 'r3', 'm3', '0303')");
    }
    void TearDown() override
    {
        // Every test has to leave the wait pointer balanced. A lookup that raised it and returned
        // on some path without lowering it fails here.
        EXPECT_EQ(ui.waitDepth, 0) << "the wait pointer stayed";
        ProgramFolderTest::TearDown();
    }

    // Every field a lookup could write is set to "old" or 99. A test can then see which fields the
    // lookup overwrote and which it left alone.
    static PriceItemInfo callersItem()
    {
        PriceItemInfo item;
        item.ItemCode = item.ItemName = item.ItemSpec = item.Units = "old";
        item.PackageSpec = item.BatchTime = "old";
        item.Price = Currency(99);
        item.FeeTypeMask = 99;
        item.UsableQuantity = 99;
        return item;
    }

    UiRecorder ui;
    WatchingPickers pickers{ui};
};

TEST_F(LookupPickersTest, SeveralPriceRowsOfferThePriceListAndTakeTheChoice)
{
    SpecChoice choice;
    choice.price.ItemCode = "T2";
    choice.price.ItemName = QStringLiteral("清创");
    choice.price.ItemSpec = QStringLiteral("小");
    choice.price.Units = QStringLiteral("次");
    choice.price.Price = Currency::fromString("1.5");
    choice.price.FeeTypeMask = 1;
    choice.price.ClassOnOutpRcpt = "o3";
    choice.price.ClassOnInpRcpt = "i3";
    choice.price.SubjCode = "s3";
    choice.price.ClassOnReckoning = "r3";
    choice.price.ClassOnMr = "m3";
    choice.price.PerformedBy = "0303";
    // The scripted picker hands this choice back for the next spec pick. It mirrors the second
    // inserted row, fee mask 1 and price 1.5.
    pickers.queueSpec(choice);

    PriceItemInfo item = callersItem();
    // The lookup returns false once a row was taken; the no-choice half below shows true for
    // nothing found.
    EXPECT_FALSE(GetPriceItemByCode("E", "T2", item));
    ASSERT_EQ(pickers.shown.size(), 1u);
    EXPECT_EQ(pickers.shown[0].kind, PickerRecorder::Shown::Spec);
    EXPECT_EQ(pickers.shown[0].list, "PRICELIST");
    // Both inserted rows are offered, 大 before 小.
    EXPECT_EQ(pickers.shown[0].column("Item_Spec"), QStringList({"大", "小"}));
    EXPECT_EQ(pickers.waitWhileChoosing, 0);
    EXPECT_EQ(item.ItemCode, "T2");
    EXPECT_EQ(item.ItemName, QStringLiteral("清创"));
    EXPECT_EQ(item.ItemSpec, QStringLiteral("小"));
    EXPECT_EQ(item.Units, QStringLiteral("次"));
    EXPECT_EQ(item.Price, Currency::fromString("1.5"));
    EXPECT_EQ(item.FeeTypeMask, 1);
    EXPECT_EQ(item.ClassOnOutpRcpt, "o3");
    EXPECT_EQ(item.ClassOnInpRcpt, "i3");
    EXPECT_EQ(item.SubjCode, "s3");
    EXPECT_EQ(item.ClassOnReckoning, "r3");
    EXPECT_EQ(item.ClassOnMr, "m3");
    EXPECT_EQ(item.PerformedBy, "0303");
    // Stock fields are not the price list's to write.
    EXPECT_EQ(item.PackageSpec, "old");
    EXPECT_EQ(item.UsableQuantity, 99);

    // No choice: nothing found, the item as it was.
    pickers.clear();
    item = callersItem();
    // Nothing is queued after clear, so the picker answers with no choice. The list is still shown
    // once, but the caller's item keeps every field.
    EXPECT_TRUE(GetPriceItemByCode("E", "T2", item));
    EXPECT_EQ(pickers.shown.size(), 1u);
    EXPECT_EQ(item.ItemCode, "old");
    EXPECT_EQ(item.Price, Currency(99));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(LookupPickersTest, SeveralSizesOfADrugOfferTheBasicInfoList)
{
    SpecChoice choice;
    choice.pham.PhamStdCode = choice.pham.phamCode = "Y0001";
    choice.pham.phamName = QStringLiteral("青霉素");
    choice.pham.phamSpec = QStringLiteral("160万U");
    choice.pham.phamUnit = QStringLiteral("支");
    choice.pham.DosePerUnit = 160;
    choice.pham.DoseUnit = QStringLiteral("万U");
    choice.pham.medicare_class = QStringLiteral("甲/西药");
    pickers.queueSpec(choice);

    // Stale values in the global drug record. Package comes back empty after the pick, so the
    // lookup clears the record before filling it.
    gPhamItem.phamName = QStringLiteral("旧药");
    gPhamItem.Package = QStringLiteral("旧包装");
    EXPECT_FALSE(GetPhamBasicInfo(Demo::ItemCodeSeveralSpecs, gPhamItem));
    ASSERT_EQ(pickers.shown.size(), 1u);
    EXPECT_EQ(pickers.shown[0].list, "PHAMBASICINFO");
    const QStringList itemSizes = pickers.shown[0].column("pham_spec");
    // The demo drug has the two sizes 80万U and 160万U. They are compared as a set because the order
    // of the rows is not fixed.
    EXPECT_EQ(QSet<QString>(itemSizes.begin(), itemSizes.end()), QSet<QString>({"80万U", "160万U"}));
    EXPECT_EQ(pickers.waitWhileChoosing, 0);
    EXPECT_EQ(gPhamItem.phamCode, "Y0001");
    EXPECT_EQ(gPhamItem.phamSpec, QStringLiteral("160万U"));
    EXPECT_FLOAT_EQ(gPhamItem.DosePerUnit, 160.0f);
    EXPECT_EQ(gPhamItem.medicare_class, QStringLiteral("甲/西药"));
    EXPECT_EQ(gPhamItem.Package, "");  // nothing of the drug before

    pickers.clear();
    // gPhamItem still holds Y0001 from the pick above. With no choice its phamCode comes back
    // empty, so the record is cleared rather than kept.
    EXPECT_TRUE(GetPhamBasicInfo(Demo::ItemCodeSeveralSpecs, gPhamItem));
    EXPECT_TRUE(gPhamItem.phamCode.isEmpty());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(LookupPickersTest, DrugsInStockAreOfferedAndTheChoiceFillsTheDrug)
{
    PhamStockChoice choice;
    choice.phamCode = "Y0009";
    choice.phamName = QStringLiteral("某药");
    choice.phamSpec = "10mg";
    choice.phamUnit = QStringLiteral("片");
    choice.packSpec = QStringLiteral("10mg*20片");
    // The checks below trace each field of the stock row into the drug. packSpec goes to Package,
    // packRetail to RetailPrice, packSpec1 and packUnit1 to DosePerUnit and DoseUnit, location to
    // medicare_class, and phamCode to both codes.
    choice.Quantity = 0;
    choice.packRetail = Currency::fromString(QStringLiteral("12.5"));
    choice.packSpec1 = 10;
    choice.packUnit1 = "mg";
    choice.location = QStringLiteral("乙");
    pickers.queuePhamStock(choice);

    PhamItemInfo pham;
    EXPECT_FALSE(GetPhamStockByPym(QStringLiteral("PTT"), pham));
    ASSERT_EQ(pickers.shown.size(), 1u);
    EXPECT_EQ(pickers.shown[0].kind, PickerRecorder::Shown::PhamStock);
    EXPECT_FALSE(pickers.shown[0].column("pham_code").isEmpty());
    EXPECT_EQ(pickers.waitWhileChoosing, 0);
    EXPECT_EQ(pham.phamCode, "Y0009");
    EXPECT_EQ(pham.PhamStdCode, "Y0009");
    EXPECT_EQ(pham.phamName, QStringLiteral("某药"));
    EXPECT_EQ(pham.phamSpec, "10mg");
    EXPECT_EQ(pham.phamUnit, QStringLiteral("片"));
    EXPECT_EQ(pham.Package, QStringLiteral("10mg*20片"));
    EXPECT_EQ(pham.RetailPrice, Currency::fromString("12.5"));
    EXPECT_FLOAT_EQ(pham.DosePerUnit, 10.0f);
    EXPECT_EQ(pham.DoseUnit, "mg");
    EXPECT_EQ(pham.medicare_class, QStringLiteral("乙"));

    // Nothing in stock opens no list; no choice leaves an empty drug.
    pickers.clear();
    // With no stock rows matching, the lookup returns true without opening any picker.
    EXPECT_TRUE(GetPhamStockByPym(QStringLiteral("NOSUCHDRUG"), pham));
    EXPECT_TRUE(pickers.shown.empty());
    // When rows are found but nothing is queued, one list is shown and pham is cleared, even
    // though it still held Y0009.
    EXPECT_TRUE(GetPhamStockByPym(QStringLiteral("PTT"), pham));
    EXPECT_EQ(pickers.shown.size(), 1u);
    EXPECT_TRUE(pham.phamCode.isEmpty());
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(LookupPickersTest, SeveralDoctorsOfferTheCodeListAndFillTheBox)
{
    // A lambda, so each half gets a fresh recordset, since PickCodeInto empties the optional it is
    // given.
    const auto doctors = [] {
        return Recordset({"input_Code", "Name", "Job", "Dept_Code"},
                         {{"LS", QStringLiteral("李四"), QStringLiteral("护士"), "0301"},
                          {"ZS", QStringLiteral("张三"), QStringLiteral("医生"), "0302"},
                          {"ZL", QStringLiteral("赵六"), QStringLiteral("医生"), "0304"}});
    };
    QString text = "old";
    QString tag = "old";
    // The box is filled through this callback. The checks below show the chosen name arriving as
    // text and the department code as tag.
    const CodeBoxFill fill = [&](const QString& t, const QString& g) {
        text = t;
        tag = g;
    };

    pickers.queueCode(CodeChoice{QStringLiteral("赵六"), "0304", "ZL", 0});
    std::optional<Recordset> rs = doctors();
    EXPECT_FALSE(PickCodeInto(fill, rs, "DOCTORS"));
    ASSERT_EQ(pickers.shown.size(), 1u);
    EXPECT_EQ(pickers.shown[0].kind, PickerRecorder::Shown::Code);
    EXPECT_EQ(pickers.shown[0].list, "DOCTORS");
    // The picker is handed a count of 2 while all three rows are passed to it, as the next check
    // shows.
    EXPECT_EQ(pickers.shown[0].count, 2);
    // Offered from the first row; the picker itself leaves out the nurse.
    EXPECT_EQ(pickers.shown[0].column("Name").size(), 3);
    EXPECT_EQ(text, QStringLiteral("赵六"));
    EXPECT_EQ(tag, "0304");
    // The recordset is released after the pick, and the no-choice half shows this happens there
    // too.
    EXPECT_FALSE(rs.has_value());

    // No choice empties the box.
    pickers.clear();
    rs = doctors();
    EXPECT_TRUE(PickCodeInto(fill, rs, "DOCTORS"));
    EXPECT_EQ(text, "");
    EXPECT_EQ(tag, "");
    EXPECT_FALSE(rs.has_value());
    EXPECT_TRUE(ui.shown.empty());
}

TEST(PickerServicesTest, WithoutInstalledPickersNothingIsChosen)
{
    // With no pickers installed, the instance answers every kind of pick with no choice instead of
    // failing.
    PickerServices::install(nullptr);
    Recordset rows({"a"}, {{1}, {2}});
    const auto entries = std::make_shared<const std::vector<PinyinLookup::Entry>>(
        std::vector<PinyinLookup::Entry>{{"1", "", "", {}}, {"2", "", "", {}}});
    EXPECT_FALSE(PickerServices::instance().chooseEntry("t", entries).has_value());
    EXPECT_FALSE(PickerServices::instance().chooseCode(rows, "MISE", 2).has_value());
    EXPECT_FALSE(PickerServices::instance().chooseSpec(rows, "PRICELIST").has_value());
    EXPECT_FALSE(PickerServices::instance().choosePhamStock(rows).has_value());
}

TEST(PickerServicesTest, NestedRecordersHandBackTheOuterOne)
{
    PickerRecorder outer;
    {
        PickerRecorder inner;
        // Making a PickerRecorder installs it as the instance. When the inner one is destroyed,
        // the outer one is installed again rather than none.
        EXPECT_EQ(&PickerServices::instance(), &inner);
    }
    EXPECT_EQ(&PickerServices::instance(), &outer);
}

}  // namespace
