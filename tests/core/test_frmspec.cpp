/*
 * Tests frmSpec, the dialog that lists rows of one kind (price items, drug basic info, drug stock
 * or materials) and copies the chosen row into its price or pham record. Each test puts a
 * Recordset in objNts and sets NtName to the kind. It then calls GetItems2, which fills lvListView
 * and releases the recordset, shows the dialog, and presses keys or clicks; mb_Ok tells whether a
 * row was taken. The kind decides which of the 27 columns get a width, their headers and the
 * alignment of column 3. Widths are compared through nearestListedWidth because the list keeps
 * pixels.
 */
#include "core/frmSpec.h"
#include "platform/AppPaths.h"
#include "platform/ReportList.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "support/KeyPresses.h"

#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

// Rows as a server hands them over: field names, then one list per row.
Recordset rowsOf(const QStringList& names, const std::vector<std::vector<QVariant>>& rows)
{
    return Recordset(names, rows);
}

// Parses the price from text into a Currency, so an exact value such as 1234.5678 reaches the row
// without passing through a double.
QVariant money(const char* text) { return QVariant::fromValue(Currency::fromString(QString::fromLatin1(text))); }

// The field order priceRow fills; the dialog reads the price record from these names.
const QStringList PriceFields = {"Item_Code", "Item_Name", "Item_Spec", "units", "Price", "fee_type_mask",
                                 "Class_On_Outp_Rcpt", "Class_On_Inp_Rcpt", "Subj_Code", "Class_On_Reckoning",
                                 "Class_On_Mr", "performed_by"};

// The fee type mask is a QVariant so a case can pass a value too large for it, such as 70000.
std::vector<QVariant> priceRow(const char* code, const char* itemSpec, const char* price, QVariant mask)
{
    return {code, "青霉素", QString::fromUtf8(itemSpec), "支", money(price), mask, "01", "02", "S1", "R1", "M1", "1101"};
}

// The field order drugRow fills; the stock test appends package, price and amount fields to it.
const QStringList DrugFields = {"medicare_class", "QT_class", "pham_code", "pham_spec", "pham_name", "Pham_Unit",
                                "Pham_Form", "Toxi_Property", "Material_Property", "Market_Supply",
                                "Price_Property", "Drug_Use_Level", "Supply_Level", "Manage_Level", "Price_Ratio",
                                "Price_Rate", "dose_per_unit", "Dose_Unit", "iisgmp_drug", "inopresc_drug"};

// Every value is fixed except the spec and the dose, which let two rows be told apart after a
// pick.
std::vector<QVariant> drugRow(const char* itemSpec, double dose)
{
    return {"甲", "西药", "Y0001", QString::fromUtf8(itemSpec), "青霉素", "支", "注射剂", "抗菌药品", "化学药",
            "正常供应", "政府定价", "普通", "基本", "普通", 1.15, 0.15, dose, "万U", 0, 1};
}

// The list keeps widths in whole pixels; the width in twips it was given.
int nearestListedWidth(int twips)
{
    // A width read back after the round trip through pixels can differ from the one given. If it
    // rounds to the same pixel count as one of the layouts' widths, that width is reported (a
    // read-back 1438 that lands on 1440's pixels reads as 1440); otherwise the width stands as
    // read.
    for (int given : {1000, 1140, 1200, 1440, 1600, 1800, 2800})
        if (twipsToPixels(given) == twipsToPixels(twips))
            return given;
    return twips;
}

// Each test gets its own temporary program folder, a recorder of shown messages, and one dialog.
class FrmSpecTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The temporary folder must exist before it becomes the program folder; TearDown sets the
        // folder back to an empty path.
        ASSERT_TRUE(programDir.isValid());
        setProgramFolderForTests(programDir.path());
    }
    void TearDown() override { setProgramFolderForTests(QString()); }

    // Fills the picker the way the lookups do.
    void load(const QString& kind, Recordset rs)
    {
        // objNts and NtName must both be set before GetItems2, which reads the rows according to
        // the kind.
        dialog.objNts = std::move(rs);
        dialog.NtName = kind;
        dialog.GetItems2();
        dialog.show();
    }
    void key(Qt::Key k) { pressKey(dialog.lvListView, k); }

    QStringList shownHeaders() const
    {
        QStringList shown;
        // A column counts as shown when its header width is above zero, and each is written as
        // column:header:width.
        for (int c = 1; c <= frmSpec::ColumnCount; ++c)
            if (dialog.lvListView->columnHeaderWidth(c) > 0)
                shown << QStringLiteral("%1:%2:%3")
                             .arg(c)
                             .arg(dialog.lvListView->columnHeaderText(c))
                             .arg(nearestListedWidth(dialog.lvListView->columnHeaderWidth(c)));
        return shown;
    }
    QString cell(int row, int column) const
    {
        const ReportListItem* item = dialog.lvListView->item(row);
        // Rows are counted from 1. Column 1 is the item's own text, and column n is sub item n-1.
        return column == 1 ? item->Text() : item->subItems(column - 1);
    }

    QTemporaryDir programDir;
    UiRecorder ui;
    frmSpec dialog;
};

TEST_F(FrmSpecTest, WindowAsTheUserSeesIt)
{
    // The window has only a close button, and equal minimum and maximum sizes keep it from being
    // resized.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("请选出一规格"));
    EXPECT_EQ(dialog.lvListView->columnHeaderCount(), 27);
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
}

TEST_F(FrmSpecTest, EachListKindShowsItsOwnColumns)
{
    struct Case {
        const char* kind;
        QStringList shown;
        ReportList::ColumnAlignment third;
    };
    // Column 3 is centred only for the stock kind.
    const Case cases[] = {
        {"PRICELIST", {"1:规格:1440", "2:单位:1140", "3:单价:1200"}, ReportList::lvwColumnRight},
        {"PHAMBASICINFO", {"1:规格:1440", "2:单位:1140", "3:剂型:1200", "4:药品唯一码:1440", "27:医保分类:1600"},
         ReportList::lvwColumnRight},
        {"PHAMSTOCKINFO", {"5:名称:2800", "6:包装:1800", "8:单价:1000", "9:数量:1000", "27:医保分类:1800"},
         ReportList::lvwColumnCenter},
        {"MATERIALBASICINFO", {"1:编码:1440", "2:名称:1140", "3:规格:1200", "4:单位:1440"}, ReportList::lvwColumnRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // An empty Recordset is enough, because the headers depend only on the kind.
        load(QString::fromLatin1(c.kind), Recordset());
        EXPECT_EQ(shownHeaders().join(' ').toStdString(), c.shown.join(' ').toStdString());
        EXPECT_EQ(dialog.lvListView->columnHeaderAlignment(3), c.third);
    }
}

TEST_F(FrmSpecTest, PriceRowsShowTheStoredPriceThatThePickKeeps)
{
    load("PRICELIST", rowsOf(PriceFields, {priceRow("Y0001", "80万U", "1234.5678", 3),
                                           priceRow("Y0002", "160万U", "2.5", 5)}));
    EXPECT_FALSE(dialog.objNts.has_value());  // closed and released once listed
    ASSERT_EQ(dialog.lvListView->count(), 2);
    EXPECT_EQ(cell(1, 1), QStringLiteral("80万U"));
    // Prices show four decimal places: 1234.5678 as stored, 2.5 padded to 2.5000.
    EXPECT_EQ(cell(1, 3), QStringLiteral("1234.5678"));
    EXPECT_EQ(cell(2, 3), QStringLiteral("2.5000"));
    key(Qt::Key_Return);
    EXPECT_TRUE(dialog.mb_Ok);
    EXPECT_EQ(dialog.price.Price, Currency::fromString("1234.5678"));
    EXPECT_EQ(dialog.price.ItemCode, "Y0001");  // from a column the user does not see
    EXPECT_EQ(dialog.price.ItemName, QStringLiteral("青霉素"));
    EXPECT_EQ(dialog.price.ItemSpec, QStringLiteral("80万U"));
    EXPECT_EQ(dialog.price.Units, QStringLiteral("支"));
    EXPECT_EQ(dialog.price.FeeTypeMask, 3);
    EXPECT_EQ(dialog.price.PerformedBy, "1101");
    EXPECT_EQ(dialog.price.ClassOnOutpRcpt, "01");
    EXPECT_EQ(dialog.price.ClassOnInpRcpt, "02");
    EXPECT_EQ(dialog.price.SubjCode, "S1");
    EXPECT_EQ(dialog.price.ClassOnReckoning, "R1");
    EXPECT_EQ(dialog.price.ClassOnMr, "M1");
}

TEST_F(FrmSpecTest, KeysChooseOrLeave)
{
    struct Case {
        const char* what;
        std::vector<Qt::Key> keys;
        bool ok;
        QString code;
    };
    // Return, keypad Enter and Space all pick the current row. Down stops at the last row, and Esc
    // picks nothing. Every case ends with the dialog hidden.
    const Case cases[] = {
        {"Enter takes the first row", {Qt::Key_Return}, true, "Y0001"},
        {"keypad Enter", {Qt::Key_Enter}, true, "Y0001"},
        {"Down then Enter", {Qt::Key_Down, Qt::Key_Return}, true, "Y0002"},
        {"Down then Space", {Qt::Key_Down, Qt::Key_Space}, true, "Y0002"},
        {"Down past the end stays on the last", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, true, "Y0003"},
        {"Esc picks nothing", {Qt::Key_Down, Qt::Key_Escape}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frmSpec picker;
        picker.objNts = rowsOf(PriceFields, {priceRow("Y0001", "a", "1", 1), priceRow("Y0002", "b", "2", 1),
                                             priceRow("Y0003", "c", "3", 1)});
        picker.NtName = "PRICELIST";
        picker.GetItems2();
        picker.show();
        for (Qt::Key k : c.keys)
            pressKey(picker.lvListView, k);
        EXPECT_EQ(picker.mb_Ok, c.ok);
        EXPECT_EQ(picker.price.ItemCode, c.code);
        EXPECT_FALSE(picker.isVisible());
        // After Esc the price record keeps its default values.
        if (!c.ok) {
            EXPECT_EQ(picker.price.Price, Currency());
        }
    }
}

TEST_F(FrmSpecTest, CloseBoxAndClickOnARow)
{
    load("PRICELIST", rowsOf(PriceFields, {priceRow("Y0001", "a", "1", 1), priceRow("Y0002", "b", "2", 1)}));
    dialog.show();
    // The close box picks nothing and leaves the price record empty.
    dialog.close();
    EXPECT_FALSE(dialog.mb_Ok);
    EXPECT_EQ(dialog.price.ItemCode, "");

    dialog.show();
    const QRect second = dialog.lvListView->visualItemRect(dialog.lvListView->item(2));
    ASSERT_TRUE(second.isValid());
    // A press followed by a release at the centre of row 2 is a single click, and it picks that
    // row.
    const QPointF at = second.center();
    const QPointF global = dialog.lvListView->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.lvListView->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.lvListView->viewport(), &release);
    EXPECT_TRUE(dialog.mb_Ok);
    EXPECT_EQ(dialog.price.ItemCode, "Y0002");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FrmSpecTest, DrugRowPickCarriesTheListedValues)
{
    load("PHAMBASICINFO", rowsOf(DrugFields, {drugRow("80万U", 80), drugRow("160万U", 160)}));
    ASSERT_EQ(dialog.lvListView->count(), 2);
    // Column 27 joins the medicare and QT classes with '/', and the pick copies the same text into
    // medicare_class.
    EXPECT_EQ(cell(2, 27), QStringLiteral("甲/西药"));
    // These fields are filled first, so the pick can be seen to reset them to empty or zero for
    // this kind.
    dialog.pham.TradePrice = Currency(9);
    dialog.pham.RetailPrice = Currency(9);
    dialog.pham.StorageName = "old";
    dialog.pham.DoseRatio = 9;
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    ASSERT_TRUE(dialog.mb_Ok);
    EXPECT_EQ(dialog.pham.phamSpec, QStringLiteral("160万U"));
    EXPECT_EQ(dialog.pham.PhamStdCode, "Y0001");
    EXPECT_EQ(dialog.pham.phamCode, "Y0001");
    EXPECT_EQ(dialog.pham.phamName, QStringLiteral("青霉素"));
    EXPECT_EQ(dialog.pham.PhamForm, QStringLiteral("注射剂"));
    EXPECT_EQ(dialog.pham.TradePrice, Currency());
    EXPECT_EQ(dialog.pham.RetailPrice, Currency());
    EXPECT_EQ(dialog.pham.StorageName, "");
    EXPECT_EQ(dialog.pham.Allocation, "");
    EXPECT_EQ(dialog.pham.DoseRatio, 0.0f);
    EXPECT_EQ(dialog.pham.DividePackDose, 0);
    EXPECT_FLOAT_EQ(dialog.pham.PriceRatio, 1.15f);
    EXPECT_FLOAT_EQ(dialog.pham.StdDose, 160.0f);
    EXPECT_FLOAT_EQ(dialog.pham.DosePerUnit, 160.0f);
    EXPECT_EQ(dialog.pham.DoseUnit, QStringLiteral("万U"));
    EXPECT_EQ(dialog.pham.IsOtc, 0);
    EXPECT_EQ(dialog.pham.IsMedicare, 1);
    EXPECT_EQ(dialog.pham.Toxicology, QStringLiteral("抗菌药品"));
    EXPECT_EQ(dialog.pham.ManageLevel, QStringLiteral("普通"));
    EXPECT_EQ(dialog.pham.medicare_class, QStringLiteral("甲/西药"));
}

TEST_F(FrmSpecTest, StockRowPickCarriesPackageAmountAndExactPrice)
{
    // The stock kind reads the drug fields plus package spec, package unit, price and amount.
    QStringList fields = DrugFields;
    fields << "Package_Spec" << "Package_Unit" << "Price" << "Amount";
    std::vector<QVariant> row = drugRow("80万U", 80);
    row.insert(row.end(), {"80万U*10支", "盒", money("8.6789"), 12.5});
    std::vector<QVariant> whole = drugRow("160万U", 160);
    whole.insert(whole.end(), {"160万U*10支", "盒", money("6"), 0.0});

    load("PHAMSTOCKINFO", rowsOf(fields, {row, whole}));
    EXPECT_EQ(cell(1, 5), QStringLiteral("青霉素"));
    EXPECT_EQ(cell(1, 8), QStringLiteral("8.6789"));
    EXPECT_EQ(cell(1, 9), QStringLiteral("12.5"));
    // A whole price keeps its four places; an empty stock reads 0.
    EXPECT_EQ(cell(2, 8), QStringLiteral("6.0000"));
    EXPECT_EQ(cell(2, 9), QStringLiteral("0"));
    // A value set before the pick; this kind leaves StorageName as it was.
    dialog.pham.StorageName = "kept";
    key(Qt::Key_Return);
    ASSERT_TRUE(dialog.mb_Ok);
    // Package joins spec and unit with '/'. The trade and retail prices both take the listed
    // price. Amount is kept as text, and medicare_class is joined with '|' here, not '/'.
    EXPECT_EQ(dialog.pham.Package, QStringLiteral("80万U*10支/盒"));
    EXPECT_EQ(dialog.pham.TradePrice, Currency::fromString("8.6789"));
    EXPECT_EQ(dialog.pham.RetailPrice, Currency::fromString("8.6789"));
    EXPECT_EQ(dialog.Amount, "12.5");
    EXPECT_EQ(dialog.pham.PhamStdCode, "Y0001");
    EXPECT_EQ(dialog.pham.phamCode, "Y0001");
    EXPECT_EQ(dialog.pham.StorageName, "kept");
    EXPECT_EQ(dialog.pham.medicare_class, QStringLiteral("甲|西药"));
}

TEST_F(FrmSpecTest, MaterialRowPick)
{
    load("MATERIALBASICINFO", rowsOf({"Pham_Code", "pham_name", "pham_spec", "Pham_Unit"},
                                     {{"M01", "输液器", "一次性", "套"}}));
    // For materials, column 1 shows the code, not the spec.
    EXPECT_EQ(cell(1, 1), "M01");
    key(Qt::Key_Return);
    EXPECT_EQ(dialog.pham.phamCode, "M01");
    EXPECT_EQ(dialog.pham.phamName, QStringLiteral("输液器"));
    EXPECT_EQ(dialog.pham.phamSpec, QStringLiteral("一次性"));
    EXPECT_EQ(dialog.pham.phamUnit, QStringLiteral("套"));
}

TEST_F(FrmSpecTest, EmptyListAndUnknownKindPickNothing)
{
    // An empty list still sets mb_Ok on Enter but fills no price fields.
    load("PRICELIST", rowsOf(PriceFields, {}));
    key(Qt::Key_Return);
    EXPECT_TRUE(dialog.mb_Ok);
    EXPECT_EQ(dialog.price.ItemCode, "");

    // An unknown kind lists nothing, yet the recordset is still released.
    frmSpec other;
    other.objNts = rowsOf(PriceFields, {priceRow("Y0001", "a", "1", 1)});
    other.NtName = "NOSUCHKIND";
    other.GetItems2();
    EXPECT_EQ(other.lvListView->count(), 0);
    EXPECT_FALSE(other.objNts.has_value());
}

TEST_F(FrmSpecTest, AValueThatDoesNotConvertIsSkippedAndTheRestCopied)
{
    // 70000 does not fit the 16-bit fee type.
    load("PRICELIST", rowsOf(PriceFields, {priceRow("Y0001", "a", "1", 70000)}));
    // The preset 7 survives because the mask does not convert, while the fields on both sides of
    // it are still copied.
    dialog.price.FeeTypeMask = 7;
    key(Qt::Key_Return);
    EXPECT_TRUE(dialog.mb_Ok);
    EXPECT_EQ(dialog.price.FeeTypeMask, 7);
    EXPECT_EQ(dialog.price.ItemCode, "Y0001");
    EXPECT_EQ(dialog.price.ClassOnMr, "M1");
}

TEST_F(FrmSpecTest, UnreadableRowIsReportedAndNotListed)
{
    std::vector<QVariant> broken = priceRow("Y0002", "b", "2", 1);
    // The Null code in the middle row raises one critical box. The row before it stays listed, the
    // row after it is never listed, and the recordset is still released.
    broken[0] = QVariant();  // Null item code
    load("PRICELIST", rowsOf(PriceFields, {priceRow("Y0001", "a", "1", 1), broken, priceRow("Y0003", "c", "3", 1)}));
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.at(0).icon, vbCritical);
    ASSERT_EQ(dialog.lvListView->count(), 1);  // the rows before the failure stay
    EXPECT_EQ(cell(1, 8), QStringLiteral("青霉素"));
    EXPECT_FALSE(dialog.objNts.has_value());
}

}  // namespace
