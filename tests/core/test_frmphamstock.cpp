/*
 * Tests the drug-stock picker window and the lookup that fills a drug record through it. The
 * window tests build frmPhamStock directly. They load a Recordset into Adors, call FillGrid or
 * FillGridYZ, and drive the grid with key presses and clicks, then read the fields the choice
 * copies out. The lookup tests call GetPhamStockByPym against the fixture's store. ShownModally
 * catches the picker while it is modal, so a callback can read its rows and press keys. UiRecorder
 * collects message boxes and the wait depth, and GetPhamStockByPym answers false when a drug was
 * taken and true when nothing was.
 */
#include "core/PhamStockLookup.h"
#include "core/frmPhamStock.h"
#include "core/QtPickers.h"
#include "servers/PickerServices.h"
#include "platform/AppPaths.h"
#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "servers/SQLExcute.h"

#include "support/KeyPresses.h"
#include "support/MessageBoxes.h"
#include "support/MouseClicks.h"
#include "support/ShownModally.h"
#include "support/ProgramFolderTest.h"

#include <QApplication>
#include <QKeyEvent>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The SQL server's prog id as a QString, the key under which the failure case marks that server as
// one that cannot be created.
const QString SqlServer = QString::fromLatin1(SQLExcute::ProgId);

// Sends Return together with its carriage-return text, the same pair the lookup cases send for
// each Return press.
void pressEnter(QWidget* target) { pressKey(target, Qt::Key_Return, QStringLiteral("\r")); }

// The texts of the shown cells of a grid row, left to right.
QStringList shownRow(const FlexGrid* grid, int row)
{
    // Hidden columns are skipped, so a row compares against what the user sees: 27 columns in the
    // order layout reduce to the six header texts checked below.
    QStringList texts;
    for (int c = 0; c < grid->Cols(); ++c)
        if (!grid->ColHidden(c))
            texts << grid->TextMatrix(row, c);
    return texts;
}

// The base class supplies the program folder and the store reached as *store in the failure cases;
// this fixture adds the installed Qt pickers and a recorder of shown messages.
class PhamStockTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // The base setup runs before the pickers are installed, and TearDown removes them before
        // the base teardown runs, so the two stay in reverse order.
        ProgramFolderTest::SetUp();
        // GetPhamStockByPym's cases here drive the real picker (the Qt
        // pickers' stock list); the rule alone is in test_lookup_pickers.cpp.
        installQtPickers();
    }
    void TearDown() override
    {
        // Installing nullptr removes the Qt pickers, so a later test does not inherit them.
        PickerServices::install(nullptr);
        ProgramFolderTest::TearDown();
    }

    // A drug left over from an earlier lookup.
    static PhamItemInfo staleDrug()
    {
        // Every field differs from the stock rows, so after a lookup a test can tell a field that
        // was reset from one left over; PhamForm, which no picker column carries, must come back
        // empty.
        PhamItemInfo p;
        p.phamCode = QStringLiteral("OLD");
        p.PhamStdCode = QStringLiteral("OLD");
        p.phamName = QStringLiteral("旧药");
        p.DosePerUnit = 5;
        p.RetailPrice = Currency(9);
        p.PhamForm = QStringLiteral("片剂");
        return p;
    }

    // Each test gets a fresh recorder, so ui.shown starts empty and ui.waitDepth starts at zero.
    UiRecorder ui;
};

// ---- the window

TEST_F(PhamStockTest, OrderEntryLayoutShowsSixColumns)
{
    // A picker built without filling uses the order-entry layout: 27 columns, one fixed header
    // row, no fixed columns, row selection, and only six of the columns shown.
    frmPhamStock picker;
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("请选择药品"));
    FlexGrid* grid = picker.vsPham;
    EXPECT_EQ(grid->Cols(), 27);
    EXPECT_EQ(grid->Rows(), 1);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->FixedCols(), 0);
    EXPECT_EQ(grid->SelectionMode(), flexSelectionByRow);
    EXPECT_EQ(shownRow(grid, 0), (QStringList{"药品名称", "规格", "单位", "库存数", "零售价", "医保分类"}));

    struct Column {
        int col;
        int width;
        int alignment;
        QString format;
    };
    const std::vector<Column> columns = {
        {2, 2500, flexAlignLeftCenter, ""},     {4, 1450, flexAlignLeftCenter, ""},
        {5, 2000, flexAlignLeftCenter, ""},     {6, 800, flexAlignCenterCenter, ""},
        {8, 1200, flexAlignRightCenter, ""},    {9, 1200, flexAlignRightCenter, PriceFormat},
        {11, 1200, flexAlignRightCenter, PriceFormat}, {24, 1150, flexAlignRightCenter, ""},
    };
    for (const Column& c : columns) {
        SCOPED_TRACE(c.col);
        EXPECT_EQ(grid->ColWidth(c.col), c.width);
        EXPECT_EQ(grid->ColAlignment(c.col), c.alignment);
        EXPECT_EQ(grid->ColFormat(c.col), c.format);
        EXPECT_EQ(grid->Cell(flexcpAlignment, 0, c.col).toInt(), flexAlignCenterCenter);
    }
    EXPECT_EQ(grid->TextMatrix(0, 4), QStringLiteral("批次"));
    EXPECT_EQ(grid->TextMatrix(0, 9), QStringLiteral("进货价"));
}

// The first line's expiry day may be given.
Recordset stockLines(const QVariant& firstExpire = QDateTime(QDate(2026, 2, 28), QTime(0, 0)))
{
    // Two stock lines in the field order FillGrid reads. The first has a Null factory and the
    // expiry given by the caller. The second has Package_Amount 40000 and a later expiry.
    return Recordset(
        {"pham_name", "pham_spec", "Pham_Unit", "batch_time", "Package_Spec", "Package_Unit", "Package_Amount",
         "packQuantity", "packPurchase", "Purchase_price", "packRetail", "Retail_Price", "Pack_spec1", "Pack_unit1",
         "Pack_Spec2", "Pack_Unit2", "pack_level", "packUsable", "usable", "Batch_no", "Expire_date", "firm_ID",
         "factory", "location", "pr_rate", "Quantity"},
        {{"青霉素", "80万U", "支", "2023-01", "80万U*10支", "盒", 10, 60.5, 7.48, 0.748, 8.6, 0.86, 10, "支", 1,
          "盒", 2, 60, 600, "B230101", firstExpire, "F001", QVariant(), "A-01",
          15, 610},
         {"青霉素钠", "160万U", "支", "2023-02", "160万U*10支", "盒", 40000, 30, 13.2, 1.32, 15.2, 1.52, 10, "支", 1,
          "盒", 2, 30, 300, "B230102", QDateTime(QDate(2027, 3, 28), QTime(0, 0)), "F002", "国药", "B-02", 15,
          300}});
}

TEST_F(PhamStockTest, StockLayoutFillsEveryColumnAndAChoiceReadsThemBack)
{
    // shownName is what row 2 column 2 must show: the row's own name when phamName is empty, or
    // the preset phamName on every row.
    struct Case {
        const char* name;
        QString phamName;      // set before filling
        QString shownName;     // column 2 of row 2
    };
    const std::vector<Case> cases = {
        {"names from the rows", QString(), QStringLiteral("青霉素钠")},
        {"one name for every row", QStringLiteral("青霉素(通用)"), QStringLiteral("青霉素(通用)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frmPhamStock picker;
        picker.phamName = c.phamName;
        picker.Adors = stockLines();
        picker.FillGrid();
        FlexGrid* grid = picker.vsPham;
        // Three rows are one header plus one per stock line, and Eof shows that FillGrid read the
        // recordset to its end.
        ASSERT_EQ(grid->Rows(), 3);
        EXPECT_TRUE(picker.Adors.Eof());
        EXPECT_EQ(grid->TextMatrix(1, 0), QString());  // no drug code in this layout
        EXPECT_EQ(grid->TextMatrix(1, 21), QStringLiteral("2026-02-28"));
        EXPECT_EQ(grid->TextMatrix(1, 23), QString());  // a Null manufacturer
        // The cell keeps the raw text 8.6, while the text the grid displays is padded to four
        // places, 8.6000.
        EXPECT_EQ(grid->TextMatrix(1, 11), QStringLiteral("8.6"));
        EXPECT_EQ(grid->displayText(1, 11), QStringLiteral("8.6000"));

        picker.show();
        // Down moves to row 2 before Enter, so every field below comes from the second stock line;
        // the choice also hides the picker and sets isOk.
        pressKey(grid, Qt::Key_Down);
        pressEnter(grid);
        EXPECT_TRUE(picker.isOk);
        EXPECT_FALSE(picker.isVisible());
        EXPECT_EQ(picker.phamCode, QString());
        EXPECT_EQ(picker.phamName, c.shownName);
        EXPECT_EQ(picker.phamSpec, QStringLiteral("160万U"));
        EXPECT_EQ(picker.batchTime, QStringLiteral("2023-02"));
        EXPECT_EQ(picker.packSpec, QStringLiteral("160万U*10支"));
        EXPECT_EQ(picker.packAmount, 40000);  // larger than a 16-bit count
        EXPECT_FLOAT_EQ(picker.packQuantity, 30);
        EXPECT_EQ(picker.packPurchase.toString(), QStringLiteral("13.2"));
        EXPECT_EQ(picker.packRetail.toString(), QStringLiteral("15.2"));
        EXPECT_EQ(picker.retail.toString(), QStringLiteral("1.52"));
        EXPECT_DOUBLE_EQ(picker.packSpec1, 10);
        EXPECT_EQ(picker.packUnit2, QStringLiteral("盒"));
        EXPECT_DOUBLE_EQ(picker.packLevel, 2);
        EXPECT_FLOAT_EQ(picker.usable, 300);
        EXPECT_EQ(picker.batchNo, QStringLiteral("B230102"));
        EXPECT_EQ(picker.expireDate, QDateTime(QDate(2027, 3, 28), QTime(0, 0)));
        EXPECT_EQ(picker.factoryId, QStringLiteral("F002"));
        EXPECT_EQ(picker.factory, QStringLiteral("国药"));
        EXPECT_EQ(picker.location, QStringLiteral("B-02"));
        EXPECT_DOUBLE_EQ(picker.prRate, 15);
        EXPECT_FLOAT_EQ(picker.Quantity, 300);
    }
}

// A batch without an expiry day (Null, or the date zero the store keeps
// for none) shows no day, never one of 1899, and can still be chosen: the
// choice carries the date zero.
TEST_F(PhamStockTest, ABatchWithoutAnExpiryDayShowsNoneAndCanBeChosen)
{
    // Three forms of no expiry: Null, the date zero as a QDateTime, and the date zero as text with
    // a time of day. Each must leave column 21 empty, and a choice must still yield midnight of
    // the date zero, with no message shown.
    for (const QVariant& expire : {QVariant(), QVariant(QDateTime(QDate(1899, 12, 30), QTime(0, 0))),
                                   QVariant(QStringLiteral("1899-12-30 09:00:00"))}) {
        SCOPED_TRACE(expire.toString().toStdString());
        frmPhamStock picker;
        picker.Adors = stockLines(expire);
        picker.FillGrid();
        EXPECT_EQ(picker.vsPham->TextMatrix(1, 21), QString());
        picker.show();
        pressEnter(picker.vsPham);
        EXPECT_TRUE(picker.isOk);
        EXPECT_EQ(picker.expireDate, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
        EXPECT_TRUE(ui.shown.empty());
    }
}

// A column 21 text that does not read as a date stops the choice. One OK-only box with no icon
// appears, isOk stays false and the window stays shown.
TEST_F(PhamStockTest, ChoosingWhatCannotBeReadKeepsThePickerOpen)
{
    frmPhamStock picker;
    picker.Adors = stockLines();
    picker.FillGrid();
    picker.vsPham->setTextMatrix(1, 21, QStringLiteral("不是日期"));
    picker.show();
    pressEnter(picker.vsPham);
    EXPECT_FALSE(picker.isOk);
    EXPECT_TRUE(picker.isVisible());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    EXPECT_EQ(ui.shown[0].icon, 0);

    // Corrected, the same row can be taken.
    picker.vsPham->setTextMatrix(1, 21, QStringLiteral("2026-02-28"));
    // A double-click on a cell of row 1 chooses the row as Enter does.
    doubleClickCell(picker.vsPham, 1, 2);
    EXPECT_TRUE(picker.isOk);
    EXPECT_EQ(picker.batchNo, QStringLiteral("B230101"));
}

// FillGridYZ fills the order-entry layout. A Null medicare_class in the second row throws AppError
// with InvalidUseOfNull, and the first row, filled before the throw, stays in the grid.
TEST_F(PhamStockTest, FillingPassesANullToTheCaller)
{
    frmPhamStock picker;
    picker.Adors = Recordset({"Pham_Code", "pham_spec", "pham_name", "Pham_Unit", "Package_Spec", "Package_Unit",
                              "Amount", "Price", "dose_per_unit", "Dose_Unit", "medicare_class"},
                             {{"Y1", "1g", "甲药", "支", "1g*10支", "盒", 3, 12.5, 1, "g", "甲"},
                              {"Y2", "2g", "乙药", "支", "2g*10支", "盒", 4, 20, 2, "g", QVariant()}});
    try {
        picker.FillGridYZ();
        FAIL() << "a Null insurance class must stop the filling";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::InvalidUseOfNull);
    }
    EXPECT_EQ(picker.vsPham->TextMatrix(1, 2), QStringLiteral("甲药"));
}

// ---- the lookup

TEST_F(PhamStockTest, TypedTextAndStorageTravelAsBoundValues)
{
    // phamStockStatement keeps the typed text and the storage out of the SQL and binds them
    // instead. The text is trimmed and wrapped in %. A %, _, [ or backslash gets a backslash
    // before it, so "5%_[a]\" binds %5\%\_\[a]\\%, and quotes stay as typed. A storage value is
    // trimmed and bound as text. A missing optional adds no storage condition, while a Null
    // storage still adds one whose bound value has empty text.
    struct Case {
        QString typed;
        std::optional<QVariant> storage;
        QString pattern;                 // the value bound to the LIKE marker
        std::optional<QString> storageValue;  // nullopt: no storage condition at all
    };
    const std::vector<Case> cases = {
        {"LHN", std::nullopt, "%LHN%", std::nullopt},
        {" LHN ", QVariant(" 1101 "), "%LHN%", QStringLiteral("1101")},
        {"O'K", QVariant("11'02"), "%O'K%", QStringLiteral("11'02")},
        {"5%_[a]\\", std::nullopt, "%5\\%\\_\\[a]\\\\%", std::nullopt},
        {"LHN", QVariant(1101), "%LHN%", QStringLiteral("1101")},
        {"LHN", QVariant(), "%LHN%", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const PhamStockQuery q = phamStockStatement(c.typed, c.storage);
        // Nothing typed reaches the text itself.
        EXPECT_FALSE(q.sql.contains(c.typed.trimmed())) << q.sql.toStdString();
        // The LIKE clause names backslash as its escape, matching the escaping of the bound
        // pattern.
        EXPECT_TRUE(q.sql.contains(QStringLiteral("like ? escape '\\'"))) << q.sql.toStdString();
        ASSERT_FALSE(q.params.isEmpty());
        EXPECT_EQ(q.params[0].toString(), c.pattern);
        if (c.storageValue) {
            EXPECT_TRUE(q.sql.contains(QStringLiteral(" and storage=? Group By"))) << q.sql.toStdString();
            ASSERT_EQ(q.params.size(), 2);
            EXPECT_EQ(q.params[1].toString(), *c.storageValue);
        } else {
            EXPECT_FALSE(q.sql.contains(QStringLiteral("storage="))) << q.sql.toStdString();
            EXPECT_EQ(q.params.size(), 1);
        }
        EXPECT_TRUE(q.sql.startsWith(QStringLiteral(
            "select sum(stk.Usable_Quantity)/Package_Amount as amount,stk.Retail_Price*stk.Package_Amount as price,")));
        EXPECT_TRUE(q.sql.endsWith(QStringLiteral(" order by stk.pham_code,stk.pham_spec")));
    }
}

// With the western pharmacy as storage only its stock is counted. With no storage the 250ml line
// sums both pharmacies, 30 becoming 35. A result of one drug still opens the picker.
TEST_F(PhamStockTest, ListsTheDrugsInStockAndFillsTheChosenOne)
{
    struct Case {
        const char* name;
        QString typed;
        std::optional<QVariant> storage;
        std::vector<QStringList> rows;  // shown columns of each grid row
        std::vector<Qt::Key> keys;
        QStringList chosen;             // phamCode, phamSpec, Package, RetailPrice, DosePerUnit
    };
    const std::vector<Case> cases = {
        {"saline in the western pharmacy, first row", "LHN", QVariant(Demo::WestPharmacy),
         {{"0.9%氯化钠注射液", "100ml*50瓶", "箱", "10", "95", "甲"},
          {"0.9%氯化钠注射液", "250ml*30瓶", "箱", "30", "84", "甲"}},
         {Qt::Key_Return}, {"Y0003", "100ml", "100ml*50瓶", "95", "100"}},
        {"saline in every pharmacy: the stock of both is summed", "lhn", std::nullopt,
         {{"0.9%氯化钠注射液", "100ml*50瓶", "箱", "10", "95", "甲"},
          {"0.9%氯化钠注射液", "250ml*30瓶", "箱", "35", "84", "甲"}},
         {Qt::Key_Down, Qt::Key_Return}, {"Y0003", "250ml", "250ml*30瓶", "84", "250"}},
        {"one drug: the picker still opens", "AMXL", QVariant(Demo::WestPharmacy),
         {{"阿莫西林胶囊", "0.25g*24粒", "盒", "20", "3.6", "甲"}},
         {Qt::Key_Return}, {"Y0005", "0.25g*24粒", "0.25g*24粒", "3.6", "0.25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> rows;
        // -1 marks a callback that never ran; inside the picker the depth must be 0, so no wait
        // cursor is active while the user chooses.
        int waitDepth = -1;
        ShownModally<frmPhamStock> driver([&](frmPhamStock* picker) {
            waitDepth = ui.waitDepth;
            for (int r = 1; r < picker->vsPham->Rows(); ++r)
                rows.push_back(shownRow(picker->vsPham, r));
            for (Qt::Key key : c.keys)
                pressKey(picker->vsPham, key, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        });
        PhamItemInfo pham = staleDrug();
        // False here means a drug was taken from the picker.
        EXPECT_FALSE(GetPhamStockByPym(c.typed, pham, c.storage));
        ASSERT_TRUE(driver.shown);
        EXPECT_TRUE(driver.wasModal);
        EXPECT_EQ(waitDepth, 0);  // the nurse chooses under the normal pointer
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ((QStringList{pham.phamCode, pham.phamSpec, pham.Package, pham.RetailPrice.toString(),
                               QString::number(pham.DosePerUnit)}),
                  c.chosen);
        // The chosen record takes its code as the standard code, and Quantity is reset to a zero
        // Currency.
        EXPECT_EQ(pham.PhamStdCode, pham.phamCode);
        EXPECT_EQ(pham.Quantity, Currency());
        EXPECT_EQ(pham.medicare_class, QStringLiteral("甲"));
        EXPECT_FALSE(pham.phamName.isEmpty());
        EXPECT_FALSE(pham.phamUnit.isEmpty());
        EXPECT_FALSE(pham.DoseUnit.isEmpty());
        // Fields the picker does not carry are empty, not left from before.
        EXPECT_EQ(pham.PhamForm, QString());
        EXPECT_TRUE(ui.shown.empty());
        EXPECT_EQ(ui.waitDepth, 0);
    }
}

TEST_F(PhamStockTest, AStockLineIsSummedOnceHoweverManyInputCodesMatch)
{
    // Ceftriaxone is listed under TBQSN and under its trade name LSF: "S"
    // matches both.
    std::vector<QStringList> rows;
    ShownModally<frmPhamStock> driver([&](frmPhamStock* picker) {
        // Only rows with the antibacterial demo code are kept; exactly one row with stock 25 must
        // remain, not one row per matching input code.
        for (int r = 1; r < picker->vsPham->Rows(); ++r)
            if (picker->vsPham->TextMatrix(r, 0) == Demo::DrugAntibacterial)
                rows.push_back(shownRow(picker->vsPham, r));
        // Esc leaves the picker with nothing chosen, so the lookup answers true.
        pressKey(picker->vsPham, Qt::Key_Escape);
    });
    PhamItemInfo pham;
    EXPECT_TRUE(GetPhamStockByPym(QStringLiteral("S"), pham, QVariant(Demo::WestPharmacy)));
    ASSERT_TRUE(driver.shown);
    EXPECT_EQ(rows, (std::vector<QStringList>{{"头孢曲松钠", "1g*10支", "盒", "25", "125", "乙"}}));
}

TEST_F(PhamStockTest, NothingChosenLeavesAnEmptyRecord)
{
    // In every case the lookup answers true and clears the stale record. Only the Esc case opens
    // the picker, because each other text matches no usable stock: wildcards and brackets match
    // only themselves, and a quote travels bound.
    struct Case {
        const char* name;
        QString typed;
        bool pickerShown;
    };
    const std::vector<Case> cases = {
        {"empty text", "", false},
        {"no input code contains it", "NOSUCH", false},
        {"a stopped drug", "WSSC", false},
        {"nothing usable in stock", "ACJ", false},
        {"a quote cannot end the literal", "' or 1=1 --", false},
        {"a percent sign matches only itself", "%", false},
        {"an underscore matches only itself", "_", false},
        {"a bracket matches only itself", "[A-Z]", false},
        {"the picker is left with Esc", "LHN", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownModally<frmPhamStock> driver([](frmPhamStock* picker) { pressKey(picker->vsPham, Qt::Key_Escape); });
        PhamItemInfo pham = staleDrug();
        EXPECT_TRUE(GetPhamStockByPym(c.typed, pham, QVariant(Demo::WestPharmacy)));
        EXPECT_EQ(driver.shown, c.pickerShown);
        EXPECT_EQ(pham.phamCode, QString());
        EXPECT_EQ(pham.phamName, QString());
        EXPECT_EQ(pham.DosePerUnit, 0.0f);
        EXPECT_EQ(pham.RetailPrice, Currency());
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        EXPECT_EQ(ui.waitDepth, 0);
    }
}

TEST_F(PhamStockTest, AFailureIsReportedAndAnswersNothingChosen)
{
    // Each case sets up a fault, then expects exactly one critical box; an empty message accepts
    // any text.
    struct Case {
        const char* name;
        std::function<void(Connection&)> arrange;
        QString message;  // expected text, or empty for any
    };
    const std::vector<Case> cases = {
        {"the server cannot be created",
         [](Connection&) { ServerTestHooks::setNotCreatable(SqlServer, true); },
         QStringLiteral("GetPhamStockByPym 不能创建对象Tarvello.SQLExcute")},
        {"the statement fails",
         [](Connection& db) { db.execute(QStringLiteral("DROP TABLE phamstorenew.pham_name_dict")); },
         QString()},
        {"a Null stops the filling of the picker",
         [](Connection& db) {
             db.execute(QStringLiteral(
                 "UPDATE phamstorenew.pham_basic_info SET medicare_class = NULL WHERE pham_code = 'Y0004'"));
         },
         QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's teardown and setup run again between cases, so each arrangement is applied
        // to a newly set-up fixture.
        TearDown();
        SetUp();
        c.arrange(*store);
        // Without a callback, driver only records whether a picker appeared. In every case, even a
        // Null met while filling, the failure comes before the picker is shown.
        ShownModally<frmPhamStock> driver;
        PhamItemInfo pham = staleDrug();
        EXPECT_TRUE(GetPhamStockByPym(QStringLiteral("PTT"), pham));
        EXPECT_FALSE(driver.shown);
        EXPECT_EQ(pham.phamCode, QString());
        EXPECT_EQ(pham.DosePerUnit, 0.0f);
        ASSERT_TRUE(oneCriticalBox(ui, QString(), c.message));
        EXPECT_EQ(ui.waitDepth, 0);
        // Clearing the recordings lets the next case count its critical box from zero.
        ui.clear();
    }
}

// No storage is given. After Enter the picker holds today's date at midnight as the expiry, and
// the lookup still returns the code Y0004.
TEST_F(PhamStockTest, AChoiceDatesTheDrugToday)
{
    // seen proves the callback ran before expire is compared.
    frmPhamStock* seen = nullptr;
    QDateTime expire;
    ShownModally<frmPhamStock> driver([&](frmPhamStock* picker) {
        seen = picker;
        pressEnter(picker->vsPham);
        expire = picker->expireDate;
    });
    PhamItemInfo pham;
    EXPECT_FALSE(GetPhamStockByPym(QStringLiteral("PTT"), pham));
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(expire, QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_EQ(pham.phamCode, QStringLiteral("Y0004"));
}

} // namespace
