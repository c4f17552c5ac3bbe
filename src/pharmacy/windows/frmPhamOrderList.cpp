/*
 * Lists the drug orders of one patient visit whose order_status is 3, whose class is 药品 and whose
 * drug is in the pharmacy catalogue, ticks those marked 抗菌药品, and on 导入 appends each ticked order
 * as a new row of the grid in Mvrvsfg. GetOrder runs only at the first show, so the caller must
 * set PatientID, VisitID, BedNO, BRName, OperName and Mvrvsfg before showing the dialog. 全选 flips
 * every tick, and 导入 skips any order the target grid already holds.
 */
#include "pharmacy/windows/frmPhamOrderList.h"

#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "pharmacy/AntibacterialRegister.h"
#include "pharmacy/StockLines.h"
#include "pharmacy/windows/PharmacyWidgets.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Column 0 is an unheaded margin and column 1 is the tick box. Column 3 holds the drug code out of
// sight, and 导入 reads it back to build and match register rows.
constexpr GridColumn kOrderColumns[] = {
    {.width = 100},
    {.heading = "选择", .width = 600},
    {.heading = "药品名称", .width = 2000},
    {.heading = "药品代码", .hidden = true},
    {.heading = "剂量", .width = 1000},
    {.heading = "频率", .width = 1000},
    {.heading = "开始时间", .width = 1800},
    {.heading = "结束时间", .width = 1800},
    {.heading = "开单科室", .width = 1200},
};
constexpr int kOrderCols = int(std::size(kOrderColumns));

} // namespace

frmPhamOrderList::frmPhamOrderList(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPhamOrderList"));
    setWindowTitle(QStringLiteral("药品医嘱列表"));
    labKJ = new QLabel(this);
    labKJ->setObjectName(QStringLiteral("labKJ"));
    CmdSelect = namedControl<QPushButton>(this, "CmdSelect", QStringLiteral("全选"));
    cmdDR = namedControl<QPushButton>(this, "cmdDR", QStringLiteral("导入"));
    grdOrderList = new FlexGrid(this);
    grdOrderList->setObjectName(QStringLiteral("grdOrderList"));
    auto* top = new QHBoxLayout;
    top->addWidget(labKJ);
    top->addStretch();
    top->addWidget(CmdSelect);
    top->addWidget(cmdDR);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdOrderList, 1);
    resize(twipsToPixels(9675), twipsToPixels(5865));
    // The chain runs from the list to 导入 and then to 全选.
    setTabOrder(grdOrderList, cmdDR);
    setTabOrder(cmdDR, CmdSelect);
    // The buttons act; neither closes the picker, so Enter is no default.
    for (QPushButton* b : {CmdSelect, cmdDR})
        b->setAutoDefault(false);

    connect(CmdSelect, &QPushButton::clicked, this, &frmPhamOrderList::CmdSelect_Click);
    connect(cmdDR, &QPushButton::clicked, this, &frmPhamOrderList::cmdDR_Click);
    InitOrderGrid();
}

frmPhamOrderList::~frmPhamOrderList() = default;

// loaded_ is set by GetOrder itself, so showing the dialog again keeps the user's ticks instead of
// querying again.
void frmPhamOrderList::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!loaded_)
        GetOrder();
}

void frmPhamOrderList::InitOrderGrid()
{
    // Row 0 is the only fixed row, so every loop over orders starts at row 1.
    grdOrderList->setRows(1);
    grdOrderList->setFixedRows(1);
    grdOrderList->setFixedCols(0);
    setGridColumns(*grdOrderList, kOrderColumns);
    // A boolean column shows the text "1" or "0" as a tick, and being editable lets the user
    // change it.
    grdOrderList->setColDataType(1, flexDTBoolean);
    grdOrderList->setEditable(1);
    grdOrderList->setSelectionMode(1);
    grdOrderList->setHighLight(1);
    grdOrderList->setCellAlignment(0, 0, 0, kOrderCols - 1, flexAlignCenterCenter);
}

void frmPhamOrderList::GetOrder()
{
    // The flag is set before the query runs, so a query that fails is not tried again on a later
    // show either.
    loaded_ = true;
    guarded([this] {
        WaitCursor wait;
        std::unique_ptr<SQLExcute> sql = createOrRaise<SQLExcute>(QStringLiteral("GetOrder"));
        // A drug is in the catalogue once per 规格 while an order names its
        // code only: the toxicity comes from a subquery, so an order is listed
        // (and imported) once, and an order whose drug is not in the
        // catalogue still not at all.
        Recordset rs = sql->ExecuteSQLText(
            QStringLiteral("select a.*, (select max(b.TOXI_PROPERTY) from phamstorenew.dbo.Pham_Basic_info b"
                           " where b.pham_code = a.order_code) as TOXI_PROPERTY"
                           " From ordadm.dbo.orders a Where exists (select 1 from phamstorenew.dbo.Pham_Basic_info b"
                           " where b.pham_code = a.order_code) and order_status=3 and order_class='药品'"
                           " and patient_id = ? and visit_id = ? order by order_no,order_sub_no"),
            {Trim(PatientID), VisitID});
        // The grid is cut back to its header and then grows by one row per record.
        grdOrderList->setRows(1);
        int antibacterial = 0;
        const QColor yellow(255, 255, 192);
        for (int n = 1; !rs.Eof(); ++n, rs.MoveNext()) {
            auto text = [&](const char* name) { return fieldTextOrEmpty(rs, QString::fromLatin1(name)); };
            auto when = [&](const char* name) {
                const QVariant v = rs.Fields(QString::fromLatin1(name)).Value();
                return v.isNull() ? QString() : AntibacterialRegister::dateTimeText(CDate(v));
            };
            grdOrderList->setRows(n + 1);
            // The match on the toxicity text is exact, so any other wording leaves the order
            // unticked and uncounted.
            const bool isAntibacterial = text("TOXI_PROPERTY") == QStringLiteral("抗菌药品");
            grdOrderList->setTextMatrix(n, 1, isAntibacterial ? QStringLiteral("1") : QStringLiteral("0"));
            if (isAntibacterial) {
                // The whole row from the tick column to 开单科室 is painted, so antibacterial orders
                // stand out.
                grdOrderList->setCellBackColor(n, 1, n, kOrderCols - 1, yellow);
                ++antibacterial;
            }
            grdOrderList->setTextMatrix(n, 2, text("order_text"));
            grdOrderList->setTextMatrix(n, 3, text("order_code"));
            // Dose and unit are joined with no space between them, so "0.5" and "g" show as
            // "0.5g".
            grdOrderList->setTextMatrix(n, 4, text("Dosage") + text("dosage_unit"));
            grdOrderList->setTextMatrix(n, 5, text("Frequency"));
            grdOrderList->setTextMatrix(n, 6, when("start_time"));
            grdOrderList->setTextMatrix(n, 7, when("stop_time"));
            grdOrderList->setTextMatrix(n, 8, GetDeptName(text("Ordered_by")));
        }
        // The label counts only the orders pre-ticked as antibacterial, not the orders ticked
        // later by hand.
        labKJ->setText(QStringLiteral("抗菌药品数：") + QString::number(antibacterial));
    });
}

// Each tick is inverted rather than set, so a list ticked, unticked, ticked becomes unticked,
// ticked, unticked, and a second press restores it.
void frmPhamOrderList::CmdSelect_Click()
{
    for (int r = 1; r < grdOrderList->Rows(); ++r)
        grdOrderList->setTextMatrix(r, 1, grdOrderList->isCellTicked(r, 1) ? QStringLiteral("0") : QStringLiteral("1"));
}

void frmPhamOrderList::cmdDR_Click()
{
    using namespace AntibacterialRegister;
    // Without a target grid, or with only the header row in the list, nothing is imported.
    if (!Mvrvsfg || grdOrderList->Rows() < 2)
        return;
    guarded([this] {
        // An order already in the register (entered by an earlier 导入, or
        // saved and read back) is not entered a second time.
        std::vector<Row> held;
        // Every data row already in the target grid is collected, whether it came from an earlier
        // import or was read back after a save.
        for (int r = 1; r < Mvrvsfg->Rows(); ++r)
            held.push_back(gridRowTexts(*Mvrvsfg, r, Cols));
        int enteredBefore = 0;
        for (int r = 1; r < grdOrderList->Rows(); ++r) {
            if (!grdOrderList->isCellTicked(r, 1))
                continue;
            // The probe row carries only patient, visit, drug code, start and stop, and it is this
            // row that holdsCourse checks against the rows held.
            Row course(Cols);
            course[PatientId] = PatientID;
            course[VisitId] = QString::number(VisitID);
            course[DrugCode] = grdOrderList->TextMatrix(r, 3);
            course[Start] = grdOrderList->TextMatrix(r, 6);
            course[Stop] = grdOrderList->TextMatrix(r, 7);
            if (holdsCourse(held, course)) {
                ++enteredBefore;
                continue;
            }
            // Each entered course joins the held rows, so two identical ticked orders in one
            // import enter only once.
            held.push_back(course);
            // The new row goes just below the target's current row and then becomes current, so
            // one import lands in list order. From the header row (row 0) the first import goes to
            // row 1. No records the position at insertion, and rows below it are not renumbered
            // here.
            const int m = Mvrvsfg->Row() + 1;
            Mvrvsfg->AddItem(QString(), m);
            Mvrvsfg->setRow(m);
            const std::pair<int, QString> cells[] = {
                {No, QString::number(m)}, {BedNo, BedNO}, {Name, BRName}, {PatientId, PatientID},
                {Operation, OperName}, {ItemNo, QStringLiteral("0")}, {VisitId, QString::number(VisitID)},
                {DrugName, grdOrderList->TextMatrix(r, 2)}, {DrugCode, grdOrderList->TextMatrix(r, 3)},
                {Dose, grdOrderList->TextMatrix(r, 4)}, {Frequency, grdOrderList->TextMatrix(r, 5)},
                {Start, grdOrderList->TextMatrix(r, 6)}, {Stop, grdOrderList->TextMatrix(r, 7)},
            };
            for (const auto& [col, text] : cells)
                Mvrvsfg->setTextMatrix(m, col, text);
        }
        // A single message reports how many ticked orders were skipped, after the new rows are in.
        if (enteredBefore > 0)
            MsgBox(QStringLiteral("所选医嘱中有%1条已在登记表中，没有再次导入。").arg(enteredBefore), vbInformation,
                   windowTitle());
    });
}
