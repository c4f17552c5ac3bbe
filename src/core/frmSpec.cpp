/*
 * Fills a 27-column list with candidate rows of one of four kinds and copies the row the user
 * takes back into the price and pham records of SpecChoice. GetItems2 sets the headers from
 * layoutFor, turns each recordset row into 27 texts with readRow and lists them, keeping each
 * exact price in StoredPriceRole beside its shown text; it then closes and drops objNts.
 * SelectItem maps columns back to members through a per-kind table of setters, so a column index
 * must agree between readRow and SelectItem. Keys reach Form_KeyDown both from the list, through
 * the event filter, and from the dialog itself.
 */
#include "core/frmSpec.h"

#include "core/ErrorReporter.h"
#include "platform/Currency.h"
#include "platform/Keys.h"
#include "platform/ReportList.h"
#include "platform/Twips.h"
#include "platform/VbValue.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <array>
#include <functional>
#include <vector>

namespace {

using Align = ReportList::ColumnAlignment;

// Where a row's exact price rides along with its displayed, rounded text.
constexpr int StoredPriceRole = Qt::UserRole + 1;

// A column the user sees; width goes to setColumnHeaderWidth as is, and 0 keeps the column out of
// sight.
struct ListHeading {
    int column;  // 1-based
    const char* text;
    int width;
    Align alignment;
};

// shown is applied after every column has been blanked, so any column it does not list ends with
// no text and 0 width.
struct Layout {
    std::vector<ListHeading> shown;
    // Alignment of every column not in `shown`, by column.
    std::function<Align(int column)> hiddenAlignment;
};

// The hidden-column alignment of three of the kinds; only PHAMSTOCKINFO centres some hidden
// columns.
Align leftAligned(int) { return ReportList::lvwColumnLeft; }

// Which columns the user sees, per list kind; every other column is 0 wide.
const Layout* layoutFor(const QString& kind)
{
    // Columns 4 to 13 of a price row carry the classes and codes SelectItem copies out; only spec,
    // unit and price are shown.
    static const Layout priceList{{{1, "规格", 1440, ReportList::lvwColumnLeft},
                                   {2, "单位", 1140, ReportList::lvwColumnLeft},
                                   {3, "单价", 1200, ReportList::lvwColumnRight}},
                                  leftAligned};
    static const Layout phamBasic{{{1, "规格", 1440, ReportList::lvwColumnLeft},
                                   {2, "单位", 1140, ReportList::lvwColumnLeft},
                                   {3, "剂型", 1200, ReportList::lvwColumnRight},
                                   {4, "药品唯一码", 1440, ReportList::lvwColumnLeft},
                                   {27, "医保分类", 1600, ReportList::lvwColumnLeft}},
                                  leftAligned};
    // 进价 gets a heading but 0 width, so the purchase price travels in column 7 unseen.
    static const Layout phamStock{{{5, "名称", 2800, ReportList::lvwColumnCenter},
                                   {6, "包装", 1800, ReportList::lvwColumnCenter},
                                   {7, "进价", 0, ReportList::lvwColumnCenter},
                                   {8, "单价", 1000, ReportList::lvwColumnCenter},
                                   {9, "数量", 1000, ReportList::lvwColumnCenter},
                                   {27, "医保分类", 1800, ReportList::lvwColumnLeft}},
                                  [](int column) {
                                      // Columns 2 to 25 are centred and columns 1, 26 and 27 are
                                      // left-aligned, before the shown columns take their own
                                      // alignment.
                                      return column >= 2 && column <= 25 ? ReportList::lvwColumnCenter
                                                                         : ReportList::lvwColumnLeft;
                                  }};
    static const Layout material{{{1, "编码", 1440, ReportList::lvwColumnLeft},
                                  {2, "名称", 1140, ReportList::lvwColumnLeft},
                                  {3, "规格", 1200, ReportList::lvwColumnRight},
                                  {4, "单位", 1440, ReportList::lvwColumnLeft}},
                                 leftAligned};
    if (kind == QLatin1String("PRICELIST"))
        return &priceList;
    if (kind == QLatin1String("PHAMBASICINFO"))
        return &phamBasic;
    if (kind == QLatin1String("PHAMSTOCKINFO"))
        return &phamStock;
    if (kind == QLatin1String("MATERIALBASICINFO"))
        return &material;
    // An unknown kind gives no layout: GetItems2 then leaves the headers as they were and lists no
    // row.
    return nullptr;
}

// One list row before it goes into the list: its 27 texts and, where a
// column shows a rounded price, the price as stored.
struct RowTexts {
    // Index 0 is unused, so cell[c] is list column c; a cell readRow does not set stays empty,
    // e.g. column 9 of a price row.
    std::array<QString, frmSpec::ColumnCount + 1> cell;  // 1-based
    // 0 means no column carries a stored price; otherwise this is the 1-based column whose exact
    // value GetItems2 keeps.
    int storedPriceColumn = 0;
    Currency storedPrice;
};

QString text(const Recordset& rs, const char* field) { return rs.Fields(QString::fromLatin1(field)).Text(); }

// Columns 11 to 26 of the two drug kinds.
void drugDetails(const Recordset& rs, RowTexts& r)
{
    // These ten fields go to columns 11 to 20 in this order, so TOXI_PROPERTY lands in 11 and
    // dose_per_unit in 20.
    const char* fields[] = {"TOXI_PROPERTY", "Material_Property", "Market_Supply", "Price_Property",
                            "Drug_Use_Level", "Supply_Level", "Manage_Level", "Price_Ratio", "Price_Rate",
                            "dose_per_unit"};
    int column = 11;
    for (const char* f : fields)
        r.cell[column++] = text(rs, f);
    // Columns 21 and 22 come from no field: they always read 0, which SelectItem copies into
    // DoseRatio and DividePackDose.
    r.cell[21] = QStringLiteral("0");
    r.cell[22] = QStringLiteral("0");
    // dose_per_unit is read a second time, so StdDose (column 20) and DosePerUnit (column 23) get
    // the same value.
    r.cell[23] = text(rs, "dose_per_unit");
    r.cell[24] = text(rs, "Dose_Unit");
    r.cell[25] = text(rs, "iisgmp_drug");
    r.cell[26] = text(rs, "inopresc_drug");
}

RowTexts readRow(const QString& kind, const Recordset& rs)
{
    RowTexts r;
    if (kind == QLatin1String("PRICELIST")) {
        r.cell[1] = text(rs, "Item_Spec");
        r.cell[2] = text(rs, "units");
        r.storedPriceColumn = 3;
        r.storedPrice = rs.Fields(QStringLiteral("Price")).Cur();
        // The price as stored, which is what a pick takes.
        r.cell[3] = shownPrice(r.storedPrice);
        r.cell[4] = text(rs, "performed_by");
        r.cell[5] = text(rs, "Class_On_Outp_Rcpt");
        r.cell[6] = text(rs, "Subj_Code");
        r.cell[7] = text(rs, "Item_Code");
        r.cell[8] = text(rs, "Item_Name");
        // Column 9 stays empty for a price row, and SelectItem copies nothing from it.
        r.cell[10] = text(rs, "fee_type_mask");
        r.cell[11] = text(rs, "Class_On_Inp_Rcpt");
        r.cell[12] = text(rs, "Class_On_Reckoning");
        r.cell[13] = text(rs, "Class_On_Mr");
    } else if (kind == QLatin1String("PHAMBASICINFO")) {
        r.cell[1] = text(rs, "pham_spec");
        r.cell[2] = text(rs, "Pham_Unit");
        r.cell[3] = text(rs, "Pham_Form");
        r.cell[4] = text(rs, "Pham_Code");
        r.cell[5] = text(rs, "pham_name");
        // Pham_Code fills both column 4 and column 6; SelectItem copies 4 into PhamStdCode and 6
        // into phamCode.
        r.cell[6] = text(rs, "Pham_Code");
        // For this kind the trade and retail price columns carry the text 0 with no stored price.
        r.cell[7] = QStringLiteral("0");
        r.cell[8] = QStringLiteral("0");
        drugDetails(rs, r);
        // SelectItem copies this joined text whole into medicare_class; the stock kind joins with
        // '|' instead of '/'.
        r.cell[27] = text(rs, "medicare_class") + QLatin1Char('/') + text(rs, "QT_class");
    } else if (kind == QLatin1String("PHAMSTOCKINFO")) {
        r.cell[1] = text(rs, "pham_spec");
        r.cell[2] = text(rs, "Pham_Unit");
        r.cell[3] = text(rs, "Pham_Form");
        r.cell[4] = text(rs, "Pham_Code");
        r.cell[5] = text(rs, "pham_name");
        r.cell[6] = text(rs, "Package_Spec") + QLatin1Char('/') + text(rs, "Package_Unit");
        // The purchase-price column holds the field's text and keeps no stored value, so a pick
        // converts this text with CCur.
        r.cell[7] = text(rs, "Price");
        r.storedPriceColumn = 8;
        r.storedPrice = rs.Fields(QStringLiteral("Price")).Cur();
        // The price as stored, which is what a pick takes; 0 as 0, not as
        // nothing.
        r.cell[8] = shownPrice(r.storedPrice);
        // The amount is shown with at most two decimals, and SelectItem copies that text as it is
        // into Amount.
        r.cell[9] = Format(rs.Fields(QStringLiteral("Amount")).Value(), QStringLiteral("0.##"));
        drugDetails(rs, r);
        r.cell[27] = text(rs, "medicare_class") + QLatin1Char('|') + text(rs, "QT_class");
    } else if (kind == QLatin1String("MATERIALBASICINFO")) {
        // Only four columns are filled; SelectItem reuses the pham code, name, spec and unit
        // members for a material.
        r.cell[1] = text(rs, "Pham_Code");
        r.cell[2] = text(rs, "pham_name");
        r.cell[3] = text(rs, "pham_spec");
        r.cell[4] = text(rs, "Pham_Unit");
    }
    return r;
}

QString cellText(const ReportListItem* row, int column)
{
    // Column 1 is the item's own text; any column c above 1 is subitem c - 1, the same offset
    // GetItems2 uses to store it.
    return column == 1 ? row->Text() : row->subItems(column - 1);
}

// Converts through a double and narrows it; a text CDbl cannot convert fails here, and SelectItem
// then skips that copy.
float toSingle(const QString& t) { return float(CDbl(t)); }

}  // namespace

frmSpec::frmSpec(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSpec"));
    setWindowTitle(QStringLiteral("请选出一规格"));
    setWindowFlags(Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(8775), twipsToPixels(3765));

    lvListView = new ReportList(this);
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setFont(QFont(QStringLiteral("宋体"), 12));
    lvListView->setFullRowSelect(true);
    lvListView->setGridLines(true);
    lvListView->setHideSelection(false);
    // All 27 headers are created empty up front, so GetItems2 can address any of them by its
    // 1-based number.
    for (int c = 1; c <= ColumnCount; ++c)
        lvListView->addColumnHeader(QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->addWidget(lvListView);

    // Key presses on the list reach Form_KeyDown before the list handles them; see eventFilter.
    lvListView->installEventFilter(this);
    // A single click picks the clicked row at once.
    connect(lvListView, &ReportList::Click, this, &frmSpec::lvListView_Click);
}

frmSpec::~frmSpec() = default;

void frmSpec::GetItems2()
{
    try {
        // Every header is reset before the shown ones are set, so a layout from an earlier call
        // leaves nothing behind.
        if (const Layout* layout = layoutFor(NtName)) {
            for (int c = 1; c <= ColumnCount; ++c) {
                lvListView->setColumnHeaderText(c, QString());
                lvListView->setColumnHeaderWidth(c, 0);
                lvListView->setColumnHeaderAlignment(c, layout->hiddenAlignment(c));
            }
            for (const ListHeading& h : layout->shown) {
                lvListView->setColumnHeaderText(h.column, QString::fromUtf8(h.text));
                lvListView->setColumnHeaderWidth(h.column, h.width);
                lvListView->setColumnHeaderAlignment(h.column, h.alignment);
            }
        }
        // The list is cleared for every kind, known or not.
        lvListView->clearItems();
        if (objNts) {
            const bool known = layoutFor(NtName) != nullptr;
            // MoveFirst starts from the first row whatever the recordset's position; for an
            // unknown kind the loop still walks every row but lists none.
            for (objNts->MoveFirst(); !objNts->Eof(); objNts->MoveNext()) {
                if (!known)
                    continue;
                // The whole row is read before it is listed, so a row that
                // cannot be read is never offered half-filled.
                const RowTexts r = readRow(NtName, *objNts);
                ReportListItem* row = lvListView->addItem(r.cell[1]);
                for (int c = 2; c <= ColumnCount; ++c)
                    row->setSubItems(c - 1, r.cell[c]);
                // The exact Currency goes into the subitem that shows the price, under
                // StoredPriceRole, where currencyTo in SelectItem finds it.
                if (r.storedPriceColumn > 0)
                    row->setData(r.storedPriceColumn - 1, StoredPriceRole, QVariant::fromValue(r.storedPrice));
            }
        }
    } catch (...) {
        const AppError error = currentError();
        unsetCursor();
        // The rows are closed and dropped on failure just as on success, so calling again without
        // new objNts lists nothing.
        if (objNts && objNts->State() == 1)
            objNts->Close();
        objNts.reset();
        ShowError(error);
        return;
    }
    unsetCursor();
    if (objNts && objNts->State() == 1)
        objNts->Close();
    objNts.reset();
}

void frmSpec::SelectItem()
{
    // With no rows the members keep their values; pick still sets mb_Ok afterwards.
    if (lvListView->count() == 0)
        return;
    const ReportListItem* row = lvListView->selectedItem();
    // Without a selection, the copy comes from the list's item 1.
    if (!row)
        row = lvListView->item(1);

    using Setter = std::function<void(const QString&)>;
    std::vector<std::pair<int, Setter>> copies;
    // Each setter writes straight into a member of this dialog; they all run before SelectItem
    // returns, while row is still listed.
    auto textTo = [](QString& member) { return Setter([&member](const QString& t) { member = t; }); };
    auto currencyTo = [row](Currency& member, int column) {
        return Setter([&member, row, column](const QString& t) {
            // A listed price carries its stored four decimals; the rounded
            // text is only what the user reads.
            const QVariant stored = row->data(column - 1, StoredPriceRole);
            // For PHAMBASICINFO, columns 7 and 8 have no stored value, so their text 0 goes
            // through CCur and gives 0.
            member = stored.isValid() ? stored.value<Currency>() : CCur(t);
        });
    };
    auto singleTo = [](float& member) { return Setter([&member](const QString& t) { member = toSingle(t); }); };
    auto integerTo = [](qint16& member) { return Setter([&member](const QString& t) { member = CInt(t); }); };
    auto drugDetailCopies = [&] {
        copies.insert(copies.end(), {{11, textTo(pham.Toxicology)},
                                     {12, textTo(pham.Material)},
                                     {13, textTo(pham.Market)},
                                     {14, textTo(pham.PriceProperty)},
                                     {15, textTo(pham.UseLevel)},
                                     {16, textTo(pham.SupplyLevel)},
                                     {17, textTo(pham.ManageLevel)},
                                     {18, singleTo(pham.PriceRatio)},
                                     {19, singleTo(pham.PriceRate)},
                                     {20, singleTo(pham.StdDose)},
                                     {21, singleTo(pham.DoseRatio)},
                                     {22, integerTo(pham.DividePackDose)},
                                     {23, singleTo(pham.DosePerUnit)},
                                     {24, textTo(pham.DoseUnit)},
                                     {25, integerTo(pham.IsOtc)},
                                     {26, integerTo(pham.IsMedicare)},
                                     {27, textTo(pham.medicare_class)}});
    };

    if (NtName == QLatin1String("PRICELIST")) {
        // Each table pairs a 1-based column with the member it fills. Column 10 here goes through
        // Val before CInt, unlike the drug integer columns, which use CInt alone.
        copies = {{1, textTo(price.ItemSpec)},
                  {2, textTo(price.Units)},
                  {3, currencyTo(price.Price, 3)},
                  {4, textTo(price.PerformedBy)},
                  {5, textTo(price.ClassOnOutpRcpt)},
                  {6, textTo(price.SubjCode)},
                  {7, textTo(price.ItemCode)},
                  {8, textTo(price.ItemName)},
                  {10, Setter([this](const QString& t) { price.FeeTypeMask = CInt(Val(t)); })},
                  {11, textTo(price.ClassOnInpRcpt)},
                  {12, textTo(price.ClassOnReckoning)},
                  {13, textTo(price.ClassOnMr)}};
    } else if (NtName == QLatin1String("PHAMBASICINFO")) {
        // readRow never fills columns 9 and 10 for this kind, so StorageName and Allocation
        // receive empty text.
        copies = {{1, textTo(pham.phamSpec)},
                  {2, textTo(pham.phamUnit)},
                  {3, textTo(pham.PhamForm)},
                  {4, textTo(pham.PhamStdCode)},
                  {5, textTo(pham.phamName)},
                  {6, textTo(pham.phamCode)},
                  {7, currencyTo(pham.TradePrice, 7)},
                  {8, currencyTo(pham.RetailPrice, 8)},
                  {9, textTo(pham.StorageName)},
                  {10, textTo(pham.Allocation)}};
        drugDetailCopies();
    } else if (NtName == QLatin1String("PHAMSTOCKINFO")) {
        // Column 4 is copied twice, into PhamStdCode and then phamCode; column 6 holds the package
        // spec and unit joined by '/'.
        copies = {{1, textTo(pham.phamSpec)},
                  {2, textTo(pham.phamUnit)},
                  {3, textTo(pham.PhamForm)},
                  {4, textTo(pham.PhamStdCode)},
                  {4, textTo(pham.phamCode)},
                  {5, textTo(pham.phamName)},
                  {6, textTo(pham.Package)},
                  {7, currencyTo(pham.TradePrice, 7)},
                  {8, currencyTo(pham.RetailPrice, 8)},
                  {9, textTo(Amount)},
                  {10, textTo(pham.Allocation)}};
        drugDetailCopies();
    } else if (NtName == QLatin1String("MATERIALBASICINFO")) {
        // Material rows use only the first four columns, so the price and drug-detail members are
        // left as they were.
        copies = {{1, textTo(pham.phamCode)}, {2, textTo(pham.phamName)}, {3, textTo(pham.phamSpec)},
                  {4, textTo(pham.phamUnit)}};
    }

    // A value that does not convert leaves its member as it was; the others
    // are still copied.
    for (const auto& [column, set] : copies) {
        // The copies run in table order, and a failure in one setter does not stop the next.
        try {
            set(cellText(row, column));
        } catch (...) {
        }
    }
}

void frmSpec::pick()
{
    // The members are filled before mb_Ok is set and the dialog ends, so the caller sees them once
    // exec returns.
    SelectItem();
    mb_Ok = true;
    done(QDialog::Accepted);
}

void frmSpec::leave()
{
    mb_Ok = false;
    done(QDialog::Rejected);
}

void frmSpec::Form_KeyDown(int& KeyCode, int Shift)
{
    Q_UNUSED(Shift);
    // Setting KeyCode to 0 tells both callers the key was taken; every other key is passed on
    // unchanged.
    if (KeyCode == vbKeyEscape) {
        KeyCode = 0;
        leave();
    } else if (KeyCode == vbKeyReturn || KeyCode == vbKeySpace) {
        KeyCode = 0;
        pick();
    }
}

void frmSpec::lvListView_Click()
{
    pick();
}

bool frmSpec::eventFilter(QObject* watched, QEvent* event)
{
    // Only the keys Form_KeyDown takes are swallowed; any other key, such as an arrow, still
    // reaches the list.
    if (watched == lvListView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = toVbKeyCode(key);
        Form_KeyDown(code, toVbShift(key));
        if (code == 0)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSpec::keyPressEvent(QKeyEvent* event)
{
    int code = toVbKeyCode(event);
    Form_KeyDown(code, toVbShift(event));
    // Keys that Form_KeyDown leaves alone get QDialog's default handling.
    if (code != 0)
        QDialog::keyPressEvent(event);
}

void frmSpec::closeEvent(QCloseEvent* event)
{
    // Closing by the window's close box counts as leaving without a pick.
    mb_Ok = false;
    QDialog::closeEvent(event);
}

void frmSpec::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres the dialog on the primary screen's available area at each show; with no primary
    // screen the position is left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Focus on the list makes its key presses go through eventFilter.
    lvListView->setFocus();
}
