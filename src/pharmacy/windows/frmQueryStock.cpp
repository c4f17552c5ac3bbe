/*
 * Runs the stock query window. The pharmacy box and the drug box each turn typed text into a code,
 * kept as the box's tag, when the focus leaves them; the 规格 and dosage form boxes narrow the query
 * by their shown text. A query needs a pharmacy code. It reads that pharmacy's lines from the
 * PhamStock server into a StockLines collection, shows the retail and purchase totals, then gives
 * the lines to the grid as a row source, with shortage and expiry looks. Printing renders the grid
 * into a preview, with the heading row tinted while it prints. One shared window serves every
 * opening.
 */
#include "pharmacy/windows/frmQueryStock.h"

#include "core/ErrorReporter.h"
#include "core/PickCode.h"
#include "core/PinyinChoiceDialog.h"
#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "db/DateText.h"
#include "pharmacy/StockLines.h"
#include "pharmacy/windows/PharmacyWidgets.h"
#include "platform/DialogParts.h"
#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/GridRowSource.h"
#include "platform/OleColor.h"
#include "platform/PrintSurface.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/CreateObject.h"
#include "servers/PhamStock.h"
#include "servers/RowShape.h"
#include "servers/TarvelloDicts.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A column marked hidden and nothing else, for the stock line fields the grid carries but does not
// show.
constexpr GridColumn kHidden{.hidden = true};
// One entry per StockLines column, in order: entry i is grid column i. Headings must therefore sit
// where StockLines numbers its fields, as ExpiryCol does. 进货价 and 货位 have width 0, so they take no
// room though not marked hidden.
constexpr GridColumn kStockColumns[] = {
    kHidden,
    {.heading = "药品名称", .width = 1800, .alignment = flexAlignLeftCenter},
    {.heading = "医保类别", .width = 900, .alignment = flexAlignLeftCenter},
    kHidden,
    kHidden,
    {.heading = "批次", .width = 1450, .alignment = flexAlignLeftCenter},
    {.heading = "包装规格", .width = 1200, .alignment = flexAlignLeftCenter},
    {.heading = "单位", .width = 500, .alignment = flexAlignCenterCenter},
    kHidden, kHidden, kHidden, kHidden, kHidden, kHidden,
    {.heading = "库存数量", .width = 1000, .format = "#,###,##0.00", .alignment = flexAlignRightCenter},
    {.heading = "进货价", .width = 0, .format = PriceFormat, .alignment = flexAlignRightCenter},
    kHidden,
    {.heading = "零售价", .width = 1000, .format = PriceFormat, .alignment = flexAlignRightCenter},
    kHidden,
    {.heading = "生产厂家", .width = 1700, .alignment = flexAlignLeftCenter},
    {.heading = "批号", .width = 900, .alignment = flexAlignLeftCenter},
    {.heading = "失效期", .width = 1200, .alignment = flexAlignLeftCenter},
    {.heading = "货位", .width = 0, .alignment = flexAlignLeftCenter},
    kHidden,
    kHidden,
};
// A column added to or dropped from StockLines without a change here stops the build, instead of
// shifting headings onto the wrong data.
static_assert(std::size(kStockColumns) == StockLines::Cols);

// System colours of the heading row while it is printed and after.
constexpr OleColor kHighlightText = 0x8000000E;
constexpr OleColor kButtonFace = 0x8000000F;

} // namespace

frmQueryStock* frmQueryStock::sharedInstance()
{
    return sharedWindow<frmQueryStock>();
}

void frmQueryStock::openAsNew()
{
    // A blank pharmacy box takes the focus so a pharmacy can be named first; otherwise the drug
    // box does.
    focusWithTextSelected(Trim(TxtPhamDept->text()).isEmpty() ? TxtPhamDept : txtPhamName);
}

frmQueryStock::frmQueryStock(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmQueryStock"));
    setWindowTitle(QStringLiteral("库存查询"));
    // Its drug box looks typed pinyin up.
    preparePickList(this);

    TxtPhamDept = namedLineEdit(this, "TxtPhamDept");
    txtPhamName = namedLineEdit(this, "txtPhamName");
    cobPhamSpec = new QComboBox(this);
    cobPhamSpec->setObjectName(QStringLiteral("cobPhamSpec"));
    // Both lists are editable, so a 规格 or form missing from the list can still be typed; the query
    // sends their current text.
    cobPhamSpec->setEditable(true);
    cmbForm = new QComboBox(this);
    cmbForm->setObjectName(QStringLiteral("cmbForm"));
    cmbForm->setEditable(true);
    cmdQuery = namedControl<QPushButton>(this, "cmdQuery", QStringLiteral("查询(&Q)"));
    cmdPrint = namedControl<QPushButton>(this, "cmdPrint", QStringLiteral("打印(&P)"));
    cmdClear = namedControl<QPushButton>(this, "cmdClear", QStringLiteral("清屏(&C)"));
    cmdExit = namedControl<QPushButton>(this, "cmdExit", QStringLiteral("退出(&X)"));
    vsDetail = new FlexGrid(this);
    vsDetail->setObjectName(QStringLiteral("vsDetail"));
    LblRetailTotal = new QLabel(QStringLiteral("零售金额合计: "), this);
    LblRetailTotal->setObjectName(QStringLiteral("LblRetailTotal"));
    LblPurchaseTotal = new QLabel(QStringLiteral("进价金额合计: "), this);
    LblPurchaseTotal->setObjectName(QStringLiteral("LblPurchaseTotal"));

    // Labels and boxes take grid columns 0 to 3 over two rows; the buttons span both rows in
    // column 4.
    auto* boxes = new QGridLayout;
    addLabelledRow(boxes, 0, 0, QStringLiteral("药房(&Y):"), TxtPhamDept);
    addLabelledRow(boxes, 0, 2, QStringLiteral("药品名称(&N):"), txtPhamName);
    addLabelledRow(boxes, 1, 0, QStringLiteral("规格(&G):"), cobPhamSpec);
    addLabelledRow(boxes, 1, 2, QStringLiteral("剂型(&J):"), cmbForm);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {cmdQuery, cmdPrint, cmdClear, cmdExit})
        buttons->addWidget(b);
    boxes->addLayout(buttons, 0, 4, 2, 1);
    auto* totals = new QHBoxLayout;
    totals->addWidget(LblRetailTotal);
    totals->addStretch();
    totals->addWidget(LblPurchaseTotal);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(vsDetail, 1);
    layout->addLayout(totals);
    resize(twipsToPixels(11820), twipsToPixels(6810));
    move(0, 0);

    // The grid sits between 查询 and 打印 in the tab chain, so Tab after a query reaches the results
    // before the other buttons.
    setTabChain({TxtPhamDept, txtPhamName, cobPhamSpec, cmbForm, cmdQuery, vsDetail, cmdPrint, cmdClear, cmdExit});
    enterMovesFocus(this);

    // Each box's check runs as the focus leaves it. 退出 is exempt, so the window can close with a
    // pharmacy or drug still unresolved.
    guard_ = new ValidateGuard(this);
    guard_->add(TxtPhamDept, [this](bool& cancel) { TxtPhamDept_Validate(cancel); });
    guard_->add(txtPhamName, [this](bool& cancel) { txtPhamName_Validate(cancel); });
    ValidateGuard::setCausesValidation(cmdExit, false);
    // The filter records the pharmacy text each time the box gains focus, so its check can tell an
    // untouched box from an edited one.
    TxtPhamDept->installEventFilter(this);

    connect(cmdQuery, &QPushButton::clicked, this, &frmQueryStock::cmdQuery_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &frmQueryStock::cmdPrint_Click);
    connect(cmdClear, &QPushButton::clicked, this, &frmQueryStock::cmdClear_Click);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    guarded([this] {
        InitStockGrid();
        cobPhamSpec->clear();
    });
    // The workstation's pharmacy is the one a nurse asks about; she goes
    // straight on to the drug, or names the pharmacy where none is set.
    if (!Trim(gSysParam.WestCode).isEmpty()) {
        TxtPhamDept->setText(gSysParam.WestName);
        setBoxTag(TxtPhamDept, Trim(gSysParam.WestCode));
        // Recording the preset name means leaving the box unchanged skips the lookup, and the
        // preset code stays as its tag.
        deptOnEntry_ = Trim(TxtPhamDept->text());
        txtPhamName->setFocus(Qt::OtherFocusReason);
    } else {
        TxtPhamDept->setFocus(Qt::OtherFocusReason);
    }
}

frmQueryStock::~frmQueryStock() = default;

bool frmQueryStock::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtPhamDept && event->type() == QEvent::FocusIn)
        deptOnEntry_ = Trim(TxtPhamDept->text());
    // The base call is returned, so focus-in still reaches the box.
    return QWidget::eventFilter(watched, event);
}

// The headings are written from kStockColumns while the grid has one row, then 9 empty data rows
// follow. Columns 1 and 2 (name and 医保类别) merge equal neighbouring cells, so a drug with several
// batches shows its name once.
void frmQueryStock::InitStockGrid()
{
    vsDetail->setRows(1);
    vsDetail->setFixedRows(1);
    vsDetail->setFixedCols(0);
    setGridColumns(*vsDetail, kStockColumns);
    vsDetail->setRows(10);
    vsDetail->setEditable(0);
    vsDetail->setSelectionMode(1);
    // Only row 0, the heading row, is centred.
    vsDetail->setCellAlignment(0, 0, 0, StockLines::Cols - 1, flexAlignCenterCenter);
    vsDetail->setMergeCells(1);
    vsDetail->setMergeCol(1, true);
    vsDetail->setMergeCol(2, true);
}

void frmQueryStock::TxtPhamDept_Validate(bool& /*cancel*/)
{
    const QString typed = Trim(TxtPhamDept->text());
    // Text unchanged since the focus came in: no lookup, so tabbing through the box costs nothing.
    if (typed == deptOnEntry_)
        return;
    // An emptied box drops its code, so the next query stops and asks for a pharmacy.
    if (typed.isEmpty()) {
        setBoxTag(TxtPhamDept, QString());
        return;
    }
    guarded([&] {
        std::unique_ptr<Depts> depts = createOrRaise<Depts>(QStringLiteral("TxtPhamDept_LostFocus"));
        std::optional<Recordset> rs = depts->FindByInputcode(typed);
        auto fill = [this](const QString& text, const QString& tag) {
            TxtPhamDept->setText(text);
            setBoxTag(TxtPhamDept, tag);
        };
        // The matching department's DEPTNAME and code fill the box. A true result brings the
        // no-such-department message; cancel is never set, so the focus still leaves.
        if (PickCodeInto(fill, rs, QStringLiteral("DEPTNAME")))
            MsgBox(QStringLiteral("无此科室，请重新输入! "), vbQuestion | vbOKOnly, QStringLiteral("提示！"));
    });
    // Recorded again after the lookup, so coming back and leaving without edits does not look the
    // same text up twice.
    deptOnEntry_ = Trim(TxtPhamDept->text());
}

void frmQueryStock::txtPhamName_Validate(bool& cancel)
{
    const QString typed = Trim(txtPhamName->text());
    // The check compares with the last drug chosen, not with the text on entry. After a pick the
    // box shows item.ItemName, so leaving again unedited does nothing.
    if (typed == lastPhamName_)
        return;
    // The 规格 list is emptied first, so an edited or emptied drug never keeps the previous drug's
    // sizes.
    cobPhamSpec->clear();
    if (typed.isEmpty()) {
        setBoxTag(txtPhamName, QString());
        return;
    }
    InputItem item;
    // A true result counts as no drug chosen. The box and its code are emptied and cancel is set.
    // lastPhamName_ is kept, so the next text typed is looked up again.
    if (InputPhamByPym(typed, item)) {
        txtPhamName->clear();
        setBoxTag(txtPhamName, QString());
        cancel = true;
        return;
    }
    txtPhamName->setText(item.ItemName);
    setBoxTag(txtPhamName, item.ItemCode);
    lastPhamName_ = item.ItemName;
    // Each row's first cell is taken as one 规格 text; empty rows are skipped.
    const QVariant itemSizes = GetPhamSpecInfo(Trim(item.ItemCode));
    for (const QVariant& row : itemSizes.toList()) {
        const QVariantList cells = row.toList();
        if (!cells.isEmpty())
            cobPhamSpec->addItem(CStr(cells.first()));
    }
    // A drug without a 规格 leaves the list empty, selecting nothing.
    if (cobPhamSpec->count() > 0)
        cobPhamSpec->setCurrentIndex(0);
}

void frmQueryStock::cmdQuery_Click()
{
    // A stored figure of a line that cannot be read shows blank and is left
    // out of the totals; the pharmacy's other lines are listed all the same.
    StoredFaultsTold faults(windowTitle(), [this] {
        // A fault message names the pharmacy by its text and its code, as 药房name(code)的库存.
        return QStringLiteral("药房%1(%2)的库存").arg(Trim(TxtPhamDept->text()), Trim(boxTag(TxtPhamDept)));
    });
    guarded([this] {
        WaitCursor wait;
        // The query uses the tag, not the text. A typed name that was never resolved leaves the
        // tag empty and stops here.
        const QString pharmacy = Trim(boxTag(TxtPhamDept));
        if (pharmacy.isEmpty()) {
            MsgBox(QStringLiteral("请输入药房名!"), vbOKOnly, QString());
            TxtPhamDept->setFocus();
            return;
        }
        std::unique_ptr<PhamStock> stock = createOrRaise<PhamStock>(QStringLiteral("cmdQuery_Click"));
        // The lines are made as the server reads them; the grid shows them
        // once they are all read, so that a line the server fails on leaves
        // the grid as it was.
        StockLines lines;
        // The arguments are the pharmacy code, the drug code (empty for every drug), and the 规格
        // and form as shown. The first callback gets the field names before the rows.
        stock->eachStockLine(
            pharmacy, Trim(boxTag(txtPhamName)), Trim(cobPhamSpec->currentText()), Trim(cmbForm->currentText()),
            [&](const FieldNames& names) { lines.fieldsOf(names); },
            [&](RowShape::ShapedRow& row) { lines.add(row); });
        showLines(lines);
    });
}

void frmQueryStock::showLines(StockLines& lines)
{
    // The totals are read before takeLines hands the lines over to the grid.
    showTotals(lines);
    // New rows are black; lines in short supply are red, and so is a drug
    // past its expiry day, which must not be handed out: its expiry day is
    // bold, so that it stands out from the others.
    const QDate today = QDate::currentDate();
    // For example, a line past its expiry date is red in every column and bold only in ExpiryCol.
    // A short-supply line that has not expired is red and never bold.
    auto look = [today](const StockLine& line, int col) {
        CellLook look;
        const bool expired = line.expired(today);
        if (line.shortSupply || expired)
            look.foreColor = QColor(255, 0, 0);
        look.bold = expired && col == StockLines::ExpiryCol;
        return look;
    };
    // Data rows from row 1 on come from the row source; cellText gives each cell's text.
    vsDetail->setRowSource(1, std::make_shared<TypedRows<StockLine>>(lines.takeLines(), &StockLines::cellText, look));
}

void frmQueryStock::showTotals(const StockLines& lines)
{
    LblRetailTotal->setText(retailTotalText(lines.retailTotal));
    LblPurchaseTotal->setText(purchaseTotalText(lines.purchaseTotal));
}

void frmQueryStock::cmdClear_Click()
{
    // Only the heading row stays. The pharmacy and its code are kept for the next query.
    vsDetail->setRows(1);
    txtPhamName->clear();
    setBoxTag(txtPhamName, QString());
    // The drug chosen last is forgotten too: typing its name again looks it
    // up anew instead of querying every drug.
    lastPhamName_.clear();
    LblRetailTotal->setText(QStringLiteral("零售金额合计: "));
    LblPurchaseTotal->setText(QStringLiteral("进价金额合计 "));
    cobPhamSpec->clear();
    // No form is selected and the edit text is emptied, so the form no longer narrows the query.
    cmbForm->setCurrentIndex(-1);
    cmbForm->setEditText(QString());
}

void frmQueryStock::cmdPrint_Click()
{
    // A grid holding only its heading row has nothing to print.
    if (vsDetail->Rows() <= 1)
        return;
    const int last = vsDetail->Cols() - 1;
    guarded([&] {
        // Columns 0 to last of row 0 are tinted for the print.
        vsDetail->setCellBackColor(0, 0, 0, last, toQColor(kHighlightText));
        FrmPrintPre preview(this);
        PrintSurface& p = preview.vsPrint();
        p.setPreview(true);
        p.setMarginLeft(400);
        p.setHdrFontSize(14);
        p.setHdrFontName(QStringLiteral("黑体"));
        p.StartDoc();
        p.setTextAlign(1);
        p.setHdrFontSize(14);
        p.setHdrFontName(QStringLiteral("黑体"));
        p.setHdrFontBold(true);
        p.setHeader(QLatin1Char('|') + Trim(TxtPhamDept->text()) + QStringLiteral("库存药品统计情况\r\n"));
        p.setFontSize(11);
        p.setFontName(QStringLiteral("宋体"));
        p.setTextAlign(7);
        p.RenderControl(*vsDetail);
        // The footer holds the user's name and today's date written as yyyy年MM月dd日.
        p.Text(Space(10) + QStringLiteral("打印：") + Trim(gUserInfo.UserName) + Space(60) + QStringLiteral("日期：")
               + QDate::currentDate().toString(QStringLiteral("yyyy年MM月dd日")));
        p.EndDoc();
        preview.exec();
    });
    // Run after guarded returns, it puts the heading row back to kButtonFace once the preview is
    // closed.
    vsDetail->setCellBackColor(0, 0, 0, last, toQColor(kButtonFace));
}
