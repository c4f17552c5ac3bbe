#include "charges/windows/frmMbXz.h"

#include "charges/ChargeSheet.h"
#include "charges/ChargeTemplateRules.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/FeeRate.h"
#include "core/ItemLookups.h"
#include "core/PinyinChoiceDialog.h"
#include "core/PinyinInput.h"
#include "core/PriceClasses.h"
#include "core/SharedRecords.h"
#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/TaggedList.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/ChargeTemplates.h"
#include "servers/CreateObject.h"
#include "servers/PhamBrug.h"
#include "servers/PriceLists.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QPushButton>

namespace {

const QString kSource = QStringLiteral("模板选择");

}  // namespace

frmMbXz::frmMbXz(QWidget* parent) : ChargeTemplateWindow(QStringLiteral("费用模板选择"), 1200, parent)
{
    setWindowModality(Qt::ApplicationModal);
    // Its department cells look typed pinyin up.
    preparePickList(this);
    CmdSelect = new QPushButton(QStringLiteral("全选(&S)"), picLab);
    cmdOK = new QPushButton(QStringLiteral("计价(&O)"), picLab);
    CmdEnd = new QPushButton(QStringLiteral("关闭(&C)"), picLab);
    place(CmdSelect, 255, 60, 975, 375);
    place(cmdOK, 255, 435, 975, 375);
    place(CmdEnd, 255, 810, 975, 375);
    place(vfgLabItems, 0, 1200, 5000, 3000);
    connect(CmdSelect, &QPushButton::clicked, this, [this] { CmdSelect_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(CmdEnd, &QPushButton::clicked, this, [this] { CmdEnd_Click(); });
    connect(vfgLabItems, &FlexGrid::BeforeEdit, this,
            [this](int r, int c, bool& cancel) { vfgLabItems_BeforeEdit(r, c, cancel); });
    connect(vfgLabItems, &FlexGrid::ValidateEdit, this,
            [this](int r, int c, bool& cancel) { vfgLabItems_ValidateEdit(r, c, cancel); });

    // Loading: the grid's layout, then the tree with the first template.
    try {
        InitItemGrid();
    } catch (...) {
    }
    LoadLabSheet();
}

void frmMbXz::appendTag(std::string& tag, QByteArrayView templeNo, QByteArrayView, QByteArrayView) const
{
    tag.append(templeNo.data(), size_t(templeNo.size()));
}
QString frmMbXz::treeErrorSource() const { return kSource; }
QString frmMbXz::treeNotCreatableText() const
{
    return QStringLiteral("LoadLabSheet 不能创建对象 Feldspur.TempletMaster");
}

void frmMbXz::InitItemGrid()
{
    guarded([this] {
        FlexGrid& g = *vfgLabItems;
        const QString list = classDropDownList(gPriceClasses);
        g.setFormatString(QStringLiteral("<序号|<类别|<项目名称|<规格|<代码|<单位|<单价|<数量"));
        g.setCols(11);
        const int widths[][2] = {{0, 600}, {1, 800}, {2, 2000}, {3, 1000}, {4, 1000},
                                 {5, 800}, {6, 800}, {7, 600},  {9, 600},  {10, 600}};
        for (const auto& w : widths)
            g.setColWidth(w[0], w[1]);
        for (int c = 0; c <= 3; ++c)
            g.setCell(flexcpAlignment, 0, c, flexAlignCenterCenter);
        g.setColComboList(1, list);
        g.setColDataType(0, flexDTBoolean);
        g.setColHidden(8, true);
        g.setColHidden(10, true);
        g.setEditable(flexEDKbdMouse);
    });
}

void frmMbXz::SetLabItemList(const QString&, const QString& key)
{
    guarded([&] {
        auto detail = CreateObjectAs<TempletDetail>(QString::fromLatin1(TempletDetail::ProgId));
        if (!detail)
            throw AppError(-1, kSource, QStringLiteral("SetLabItemList 不能创建对象 Feldspur.TempletDetail"));
        WaitCursor busy;
        Recordset rs = detail->FindR(key);
        // The grid shows the template chosen, also one without items, so
        // that no other template's items are imported under its name.
        FlexGrid& g = *vfgLabItems;
        const int count = int(rs.RecordCount());
        g.setRows(1);
        g.refillRows(1, count, [&](int r) {
            const Currency price = rs.Fields("Price").Cur();
            const double amount = rs.Fields("Amount").Dbl();
            g.setTextMatrix(r, PickCol::ClassName, GetPriceClassName(rs.Fields("item_class").Text()));
            g.setTextMatrix(r, PickCol::Tick, QStringLiteral("0"));
            g.setTextMatrix(r, PickCol::ItemName, rs.Fields("Item_Name").Text());
            g.setTextMatrix(r, PickCol::Code, rs.Fields("Item_Code").Text());
            g.setTextMatrix(r, PickCol::Spec, rs.Fields("Item_Spec").Text());
            g.setTextMatrix(r, PickCol::Unit, rs.Fields("Item_Unit").Text());
            g.setTextMatrix(r, PickCol::Total, templateMoneyText(price * amount));
            g.setTextMatrix(r, PickCol::Amount, CStr(rs.Fields("Amount").Value()));
            g.setTextMatrix(r, PickCol::ClassCode, rs.Fields("item_class").Text());
            g.setTextMatrix(r, PickCol::DeptCode, rs.Fields("performed").Text());
            g.setTextMatrix(r, PickCol::Dept, GetDeptName(rs.Fields("performed").Text()));
            rs.MoveNext();
        });
        lastTempleNo_ = key;
    });
}

void frmMbXz::tvTreeView_NodeClick(int node)
{
    const QString no = tvTreeView->tag(node);
    if (node >= 0 && !no.isEmpty() && no != lastTempleNo_)
        SetLabItemList(tvTreeView->text(node), no);
}

void frmMbXz::CmdSelect_Click()
{
    guarded([this] {
        FlexGrid& g = *vfgLabItems;
        for (int r = 1; r < g.Rows(); ++r)
            g.setTextMatrix(r, PickCol::Tick, g.isCellTicked(r, PickCol::Tick) ? QStringLiteral("0")
                                                                              : QStringLiteral("1"));
    });
}

void frmMbXz::CmdEnd_Click() { close(); }

void frmMbXz::exec()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &frmMbXz::closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

void frmMbXz::closeEvent(QCloseEvent* event)
{
    ChargeTemplateWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void frmMbXz::vfgLabItems_BeforeEdit(int row, int col, bool& cancel)
{
    guarded([&] {
        OldCellText = vfgLabItems->TextMatrix(row, col);
        if (col >= PickCol::ClassName && col <= PickCol::Total)
            cancel = true;
    });
}

void frmMbXz::vfgLabItems_ValidateEdit(int row, int col, bool& cancel)
{
    if (col != PickCol::Dept)
        return;
    try {
        FlexGrid& g = *vfgLabItems;
        const QString typed = g.EditText();
        if (typed == OldCellText)
            return;
        if (typed.isEmpty()) {
            // A cleared department leaves the row without one, so the
            // import does not charge to a department no longer shown.
            g.setTextMatrix(row, PickCol::DeptCode, QString());
            return;
        }
        InputItem dept;
        cancel = InputDeptByPym(typed, dept);
        if (!dept.ItemCode.isEmpty()) {
            g.setTextMatrix(row, PickCol::Dept, dept.ItemName);
            g.setTextMatrix(row, PickCol::DeptCode, dept.ItemCode);
            g.setEditText(dept.ItemName);
        } else {
            g.setTextMatrix(row, PickCol::Dept, QString());
            g.setTextMatrix(row, PickCol::DeptCode, QString());
            cancel = true;
            OldCellText.clear();
        }
    } catch (...) {
        MsgBox(currentError().Description);
    }
}

void frmMbXz::cmdOK_Click()
{
    guarded([this] {
        auto prices = CreateObjectAs<PriceLists>(QString::fromLatin1(PriceLists::ProgId));
        if (!prices)
            throw AppError(-1, QStringLiteral("模板设置"), QStringLiteral("CmdOk_Click 不能创建对象Tarvello.PriceLists"));
        const FlexGrid& pick = *vfgLabItems;
        const int rows = pick.Rows();
        if (rows <= 1)
            return;
        if (!takeCharge)
            throw AppError(91, kSource, QStringLiteral("没有接收模板项目的计价表"));
        QString dispensingDept;
        for (int i = 1; i < rows; ++i) {
            if (!pick.isCellTicked(i, PickCol::Tick))
                continue;
            const QString classCode = Trim(pick.TextMatrix(i, PickCol::ClassCode));
            const QString itemCode = Trim(pick.TextMatrix(i, PickCol::Code));
            const QString itemSize = Trim(pick.TextMatrix(i, PickCol::Spec));
            Recordset listed = prices->FindByCode(classCode, itemCode, itemSize);
            if (listed.Eof())
                continue;
            Currency price = listed.Fields("Price").Cur();
            if (isDrugChargeClass(classCode)) {
                dispensingDept = SpecHandlePerform(itemCode, classCode, QString(), itemSize, dispensingDept);
                auto pham = createOrRaise<PhamBrug>(QStringLiteral("CmdOk_Click"), QStringLiteral("模板设置"));
                Recordset dispensed = pham->ClinicGetDispensePham(itemCode, itemSize, Trim(dispensingDept), 1);
                if (!dispensed.Eof())
                    price = dispensed.Fields("Price").Cur();
            }

            ChargeSheet::EnteredCharge charge;
            charge.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            charge.className = pick.TextMatrix(i, PickCol::ClassName);
            charge.classCode = pick.TextMatrix(i, PickCol::ClassCode);
            charge.itemCode = pick.TextMatrix(i, PickCol::Code);
            charge.itemName = listed.Fields("Item_Name").Text();
            charge.itemSpec = pick.TextMatrix(i, PickCol::Spec);
            charge.units = listed.Fields("units").Text();
            charge.price = price;
            charge.quantity = ChargeSheet::chargeQuantity(Val(pick.TextMatrix(i, PickCol::Amount)));
            charge.handPriced = price == Currency();
            charge.operatorName = gUser.UserName;
            charge.orderedBy = PatDeptcode;
            charge.orderedName = GetDeptName(PatDeptcode);
            if (const QString performed = pick.TextMatrix(i, PickCol::DeptCode); !Trim(performed).isEmpty()) {
                charge.performedBy = performed;
                charge.performedName = GetDeptName(performed);
            }
            CalcFeeRate(PatChargeType, classCode, itemCode);
            ChargeSheet::priceCharge(charge, gFeeRate);
            takeCharge(std::move(charge));
        }
    });
}
