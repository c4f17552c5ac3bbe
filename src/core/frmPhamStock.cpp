/*
 * Shows drug rows in a 27-column grid and hands the picked row back through the PhamStockChoice
 * members. The constructor builds the grid from kColumns. The caller then fills it with FillGridYZ
 * or FillGrid, each of which copies Adors from its current row to its end into grid rows 1 onward,
 * using its own table of field names per column. choose reads every column back by position, so a
 * column index must mean the same thing in the fill tables, in kColumns and in choose. phamName is
 * shared state: setUpGrid and FillGrid read it, and choose overwrites it with the picked row's
 * name.
 */
#include "core/frmPhamStock.h"

#include "core/ErrorReporter.h"
#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/Keys.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "platform/DialogParts.h"

#include <QDate>
#include <QVBoxLayout>

#include <array>

namespace {

// The width of kColumns and of both fill tables, checked below; choose reads every column from 0
// to 26.
constexpr int kCols = 27;

// Columns the user reads; the others carry the values a choice copies out.
constexpr GridColumn kHidden{.hidden = true};
// One entry per grid column, index for index with kOrderEntryFields and kStockFields; the twelve
// kHidden entries in a row cover columns 12 to 23, so 医保分类 falls on column 24.
constexpr GridColumn kColumns[] = {
    kHidden,
    kHidden,
    {.heading = "药品名称", .width = 2500, .alignment = flexAlignLeftCenter},
    kHidden,
    {.heading = "批次", .width = 1450, .alignment = flexAlignLeftCenter, .hidden = true},
    {.heading = "规格", .width = 2000, .alignment = flexAlignLeftCenter},
    {.heading = "单位", .width = 800, .alignment = flexAlignCenterCenter},
    kHidden,
    {.heading = "库存数", .width = 1200, .alignment = flexAlignRightCenter},
    {.heading = "进货价", .width = 1200, .format = PriceFormat, .alignment = flexAlignRightCenter, .hidden = true},
    kHidden,
    {.heading = "零售价", .width = 1200, .format = PriceFormat, .alignment = flexAlignRightCenter},
    kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden,
    // Shown or not by who opens the picker.
    {.heading = "医保分类", .width = 1150, .alignment = flexAlignRightCenter},
    kHidden,
    kHidden,
};
static_assert(std::size(kColumns) == kCols);
// Neither fill table names this column: FillGridYZ writes today's date here, FillGrid writes the
// formatted Expire_date, and choose turns it back into expireDate.
constexpr int kExpireCol = 21;

// The recordset field of each column; nullptr where the layout leaves the
// column empty or fills it otherwise.
constexpr std::array<const char*, kCols> kOrderEntryFields{
    "Pham_Code", "pham_spec", "pham_name", "Pham_Unit", nullptr, "Package_Spec", "Package_Unit",
    nullptr, "Amount", nullptr, nullptr, "Price", nullptr, "dose_per_unit", "Dose_Unit",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "medicare_class", nullptr, nullptr};
// Used by FillGrid, which fills columns 2, 21 and 23 itself. Column 24 holds location here but
// medicare_class in the order-entry table, and choose reads it into location either way.
constexpr std::array<const char*, kCols> kStockFields{
    nullptr, "pham_spec", nullptr, "Pham_Unit", "batch_time", "Package_Spec", "Package_Unit",
    "Package_Amount", "packQuantity", "packPurchase", "Purchase_price", "packRetail",
    "Retail_Price", "Pack_spec1", "Pack_unit1", "Pack_Spec2", "Pack_Unit2", "pack_level",
    "packUsable", "usable", "Batch_no", nullptr, "firm_ID", nullptr, "location", "pr_rate",
    "Quantity"};

// Field names here are plain ASCII, read as Latin-1; a failure in Text(), such as a Null, goes
// back to the filler, which does not catch it.
QString fieldText(const Recordset& rs, const char* name)
{
    return rs.Fields(QString::fromLatin1(name)).Text();
}

} // namespace

frmPhamStock::frmPhamStock(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPhamStock"));
    setWindowTitle(QStringLiteral("请选择药品"));

    vsPham = new FlexGrid(this);
    vsPham->setObjectName(QStringLiteral("vsPham"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(vsPham);
    resize(twipsToPixels(9600), twipsToPixels(4800));
    makeFixedSizeDialog(this);

    // setUpGrid runs only here, so whether the 医保分类 column shows follows phamName as it is at
    // construction; a later change to phamName does not show or hide it again.
    setUpGrid();

    connect(vsPham, &FlexGrid::KeyDown, this, &frmPhamStock::gridKeyDown);
    connect(vsPham, &FlexGrid::DblClick, this, &frmPhamStock::choose);
}

frmPhamStock::~frmPhamStock() = default;

void frmPhamStock::setUpGrid()
{
    // Only the fixed header row exists until a filler calls prepareRows.
    vsPham->setRows(1);
    vsPham->setFixedRows(1);
    vsPham->setFixedCols(0);
    setGridColumns(*vsPham, kColumns);
    vsPham->setSelectionMode(flexSelectionByRow);
    // The insurance class is for the order entry, which opens the picker
    // without naming a drug.
    vsPham->setColHidden(24, !phamName.isEmpty());
    // Header cells are centred across all 27 columns, whatever each column's own alignment is.
    vsPham->setCellAlignment(0, 0, 0, kCols - 1, flexAlignCenterCenter);
}

void frmPhamStock::prepareRows()
{
    // One grid row per record plus the fixed header row: 3 records give 4 rows, with data in rows
    // 1 to 3.
    vsPham->setRows(int(Adors.RecordCount()) + 1);
}

void frmPhamStock::FillGridYZ()
{
    prepareRows();
    // Every order-entry row gets today's date as its expiry, so a pick from this layout carries
    // today as expireDate once choose converts it back with CDate.
    const QString today = CStr(QDate::currentDate());
    for (int row = 1; !Adors.Eof(); ++row) {
        for (int c = 0; c < kCols; ++c)
            if (kOrderEntryFields[c])
                vsPham->setTextMatrix(row, c, fieldText(Adors, kOrderEntryFields[c]));
        vsPham->setTextMatrix(row, kExpireCol, today);
        Adors.MoveNext();
    }
    // Making row 1 current lets Enter take the first drug at once; with no records no row is set.
    if (vsPham->Rows() > 1)
        vsPham->setRow(1);
}

void frmPhamStock::FillGrid()
{
    prepareRows();
    for (int row = 1; !Adors.Eof(); ++row) {
        for (int c = 0; c < kCols; ++c)
            if (kStockFields[c])
                vsPham->setTextMatrix(row, c, fieldText(Adors, kStockFields[c]));
        vsPham->setTextMatrix(row, 2, phamName.isEmpty() ? fieldText(Adors, "pham_name") : phamName);
        vsPham->setTextMatrix(row, kExpireCol,
                              storedDateText(Adors.Fields(QStringLiteral("Expire_date")).Value(),
                                     QStringLiteral("yyyy-mm-dd")));
        const QVariant factoryValue = Adors.Fields(QStringLiteral("factory")).Value();
        vsPham->setTextMatrix(row, 23, textOrEmpty(factoryValue));
        Adors.MoveNext();
    }
    if (vsPham->Rows() > 1)
        vsPham->setRow(1);
}

void frmPhamStock::gridKeyDown(int& keyCode, int /*shift*/)
{
    // Zeroing keyCode marks the key as handled by the picker.
    if (keyCode == vbKeyReturn) {
        keyCode = 0;
        choose();
    } else if (keyCode == vbKeyEscape) {
        // The grid keeps every key it gets; Esc still closes the window as
        // its close box does.
        keyCode = 0;
        reject();
    }
}

void frmPhamStock::choose()
{
    const int row = vsPham->Row();
    // Row 0 is the header, so Enter or a double-click there takes nothing and leaves the window
    // open.
    if (row < vsPham->FixedRows())
        return;
    auto text = [&](int col) { return vsPham->TextMatrix(row, col); };
    // number gives a double, and each member narrows it as its type needs, e.g. CLng for
    // packAmount and float for the quantities.
    auto number = [&](int col) { return Val(text(col)); };
    // A price is read from its text exactly, never through a double; a
    // line the store holds no price for carries none.
    auto price = [&](int col) { return Trim(text(col)).isEmpty() ? Currency() : CCur(text(col)); };
    try {
        // Members are set in column order, so if a conversion fails partway, the members before it
        // already hold the new row's values.
        phamCode = text(0);
        phamSpec = text(1);
        phamName = text(2);
        phamUnit = text(3);
        batchTime = text(4);
        packSpec = text(5);
        packUnit = text(6);
        packAmount = CLng(number(7));
        packQuantity = float(number(8));
        packPurchase = price(9);
        purchase = price(10);
        packRetail = price(11);
        retail = price(12);
        packSpec1 = number(13);
        packUnit1 = text(14);
        packSpec2 = number(15);
        packUnit2 = text(16);
        packLevel = number(17);
        packUsable = float(number(18));
        usable = float(number(19));
        batchNo = text(20);
        // A line without an expiry day shows none; the choice then carries
        // the date zero, as the store keeps "none".
        const QString expire = text(kExpireCol);
        // In the order-entry layout this reads back the date that FillGridYZ wrote with CStr.
        expireDate = Trim(expire).isEmpty() ? dateZero() : CDate(expire);
        factoryId = text(22);
        factory = text(23);
        location = text(24);
        prRate = number(25);
        Quantity = float(number(26));
        isOk = true;
        accept();
    } catch (...) {
        const AppError error = currentError();
        isOk = false;
        unsetCursor();
        MsgBox(error.Description, vbOKOnly, errorBoxTitle(error));
    }
}
