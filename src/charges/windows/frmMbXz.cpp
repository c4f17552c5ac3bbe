/*
 * A modal picker that lists the ward's charge templates in the tree and the chosen template's
 * items in the grid, each row with a tick and a performing department that can be retyped.
 * SetLabItemList reads one template's items into items_, which backs the grid from row 1, and a
 * node click reloads it only for another template number. 计价 looks each ticked item up in the
 * price list, takes drug prices from the dispensing stock where found, prices the charge at the
 * patient's fee rate and hands it to takeCharge. The caller sets takeCharge, PatDeptcode and
 * PatChargeType before exec, which returns once the window closes.
 */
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
#include "platform/StoredValues.h"
#include "platform/TaggedList.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/ChargeTemplates.h"
#include "servers/CreateObject.h"
#include "servers/PhamBrug.h"
#include "servers/PriceLists.h"
#include "servers/RowShape.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEventLoop>
#include <QPushButton>

namespace {

// The source named in this window's errors and stored-value fault reports, and returned as the
// tree's error source.
const QString kSource = QStringLiteral("模板选择");

}  // namespace

// The grid starts 1200 twips down the right pane, below the three buttons placed here.
frmMbXz::frmMbXz(QWidget* parent) : ChargeTemplateWindow(QStringLiteral("费用模板选择"), 1200, parent)
{
    // exec sets this again, so the picker is application modal however it is shown.
    setWindowModality(Qt::ApplicationModal);
    // Its department cells look typed pinyin up.
    preparePickList(this);
    CmdSelect = new QPushButton(QStringLiteral("全选(&S)"), picLab);
    cmdOK = new QPushButton(QStringLiteral("计价(&O)"), picLab);
    CmdEnd = new QPushButton(QStringLiteral("关闭(&C)"), picLab);
    // The buttons are stacked in twips, each 375 high and placed 375 below the one before; the
    // grid's top of 1200 matches the gridTop given to the base.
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

// A picker node's tag is the template number alone; the department and input code parts are not
// used, so tvTreeView_NodeClick reads back exactly the key that SetLabItemList is given.
void frmMbXz::appendTag(std::string& tag, QByteArrayView templeNo, QByteArrayView, QByteArrayView) const
{
    tag.append(templeNo.data(), size_t(templeNo.size()));
}
QString frmMbXz::treeErrorSource() const { return kSource; }
QString frmMbXz::treeNotCreatableText() const
{
    return QStringLiteral("LoadLabSheet 不能创建对象 Feldspur.TempletMaster");
}

// Eight headings are set, but the grid has 11 columns: column 0 holds the tick as a boolean,
// column 1 a drop-down of the price classes, and columns 8 and 10 are hidden. Each widths entry
// pairs a column index with its width in twips, so column 8 keeps its default width.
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
        // Only the headings of the first four columns are centred.
        for (int c = 0; c <= 3; ++c)
            g.setCell(flexcpAlignment, 0, c, flexAlignCenterCenter);
        g.setColComboList(1, list);
        g.setColDataType(0, flexDTBoolean);
        g.setColHidden(8, true);
        g.setColHidden(10, true);
        g.setEditable(flexEDKbdMouse);
    });
}

// Reads the template's items through the detail server and replaces items_ with them.
// lastTempleNo_ is set only once the whole read has succeeded, so after a failure the same
// template can be clicked again and retried.
void frmMbXz::SetLabItemList(const QString& name, const QString& key)
{
    // A stored value of the template's that does not convert is told once
    // its items are listed, naming the template.
    StoredFaultsTold faults(kSource, [&] { return QStringLiteral("费用模板%1(%2)").arg(Trim(key), name); });
    guarded([&] {
        // Without the detail object nothing is read, and the grid keeps the template it showed
        // before.
        auto detail = CreateObjectAs<TempletDetail>(QString::fromLatin1(TempletDetail::ProgId));
        if (!detail)
            throw AppError(-1, kSource, QStringLiteral("SetLabItemList 不能创建对象 Feldspur.TempletDetail"));
        WaitCursor busy;
        // The grid shows the template chosen, also one without items, so
        // that no other template's items are imported under its name. Each
        // row's fields are read in their order, as the set's reader meets
        // them; a line whose total cannot be read shows none.
        namespace Field = TemplateItemField;
        std::vector<PickerItem> items;
        detail->eachItem(key, [&](RowShape::ShapedRow& row) {
            PickerItem& item = items.emplace_back();
            TemplateLine& line = item.line;
            const QString classCode = row.Text(Field::Class);
            line.className = GetPriceClassName(classCode);
            line.itemName = row.Text(Field::Name);
            line.itemCode = row.Text(Field::Code);
            line.itemSpec = row.Text(Field::Spec);
            line.itemUnit = row.Text(Field::Unit);
            // The noted-fault count is compared before and after the amount and price are read. If
            // either value fails to convert, the count grows and the item keeps no total, so a
            // wrong figure is never shown as its worth.
            const quint64 noted = StoredValueFaults::notedCount();
            const double amount = row.Dbl(Field::Amount);
            line.amount = amount;
            const Currency price = row.Cur(Field::Price);
            if (StoredValueFaults::notedCount() == noted)
                item.total = storedWorth([&] { return row.place(Field::Price); }, price, amount);
            line.classCode = classCode;
            line.deptCode = row.Text(Field::Performed);
            line.deptName = GetDeptName(line.deptCode);
        });
        // Grid row r shows items_ entry r-1, which item and itemChanged rely on; edits typed into
        // the grid are written back through takePickerItemText.
        items_ = std::make_shared<TypedRows<PickerItem>>(std::move(items), &pickerItemText);
        items_->takeEdits(&takePickerItemText);
        vfgLabItems->setRowSource(1, items_);
        lastTempleNo_ = key;
    });
}

// A click on node -1, on a node without a tag, or on the template already shown loads nothing, so
// ticks and departments changed in the grid are kept until another template is chosen.
void frmMbXz::tvTreeView_NodeClick(int node)
{
    const QString no = tvTreeView->tag(node);
    if (node >= 0 && !no.isEmpty() && no != lastTempleNo_)
        SetLabItemList(tvTreeView->text(node), no);
}

// Grid row 1 is entry 0: for example, row 3 is items_->at(2).
PickerItem& frmMbXz::item(int row) { return items_->at(row - 1); }
void frmMbXz::itemChanged(int row) { items_->changed(row - 1); }

// Inverts each row's tick rather than setting it: pressed a second time, it restores the ticks as
// they were. Each row is reported changed so the grid redraws it.
void frmMbXz::CmdSelect_Click()
{
    guarded([this] {
        for (int r = 1; r < vfgLabItems->Rows(); ++r) {
            item(r).ticked = !item(r).ticked;
            itemChanged(r);
        }
    });
}

void frmMbXz::CmdEnd_Click() { close(); }

// Runs a local event loop until the window sends closed or is destroyed, so the caller's code
// after exec only runs once the picker is gone.
void frmMbXz::exec()
{
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &frmMbXz::closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    loop.exec();
}

// closed is sent only for an accepted close, so a close that the base refuses leaves exec waiting.
void frmMbXz::closeEvent(QCloseEvent* event)
{
    ChargeTemplateWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

// The cell's text is kept before each edit so that ValidateEdit can tell whether anything was
// retyped. Columns from PickCol::ClassName to PickCol::Total are refused as edits.
void frmMbXz::vfgLabItems_BeforeEdit(int row, int col, bool& cancel)
{
    guarded([&] {
        OldCellText = vfgLabItems->TextMatrix(row, col);
        if (col >= PickCol::ClassName && col <= PickCol::Total)
            cancel = true;
    });
}

// Only the department column is checked; other accepted edits pass through untouched.
void frmMbXz::vfgLabItems_ValidateEdit(int row, int col, bool& cancel)
{
    if (col != PickCol::Dept)
        return;
    try {
        FlexGrid& g = *vfgLabItems;
        const QString typed = g.EditText();
        // Text left as it was is not looked up again, so the department already shown is not
        // replaced by the first pinyin match.
        if (typed == OldCellText)
            return;
        TemplateLine& picked = item(row).line;
        if (typed.isEmpty()) {
            // A cleared department leaves the row without one, so the
            // import does not charge to a department no longer shown.
            picked.deptCode.clear();
            itemChanged(row);
            return;
        }
        InputItem dept;
        // The lookup's own result decides whether the edit is cancelled; a department found is
        // written both to the item and to the cell's edit text, so the cell shows its name rather
        // than the typed pinyin.
        cancel = InputDeptByPym(typed, dept);
        if (!dept.ItemCode.isEmpty()) {
            picked.deptName = dept.ItemName;
            picked.deptCode = dept.ItemCode;
            g.setEditText(dept.ItemName);
        } else {
            picked.deptName.clear();
            picked.deptCode.clear();
            cancel = true;
            // With no match, the old text is forgotten so that typing the same text again is still
            // looked up rather than passed as unchanged.
            OldCellText.clear();
        }
        itemChanged(row);
    } catch (...) {
        MsgBox(currentError().Description);
    }
}

// Copies each ticked item of the shown template as a charge. The price-list object is needed
// before anything is copied; a picker with no items returns without a message, and one without
// takeCharge raises an error instead of dropping the items.
void frmMbXz::cmdOK_Click()
{
    guarded([this] {
        auto prices = CreateObjectAs<PriceLists>(QString::fromLatin1(PriceLists::ProgId));
        if (!prices)
            throw AppError(-1, QStringLiteral("模板设置"), QStringLiteral("CmdOk_Click 不能创建对象Tarvello.PriceLists"));
        if (!items_ || items_->rowCount() == 0)
            return;
        if (!takeCharge)
            throw AppError(91, kSource, QStringLiteral("没有接收模板项目的计价表"));
        QString dispensingDept;
        for (const PickerItem& shown : items_->rows()) {
            if (!shown.ticked)
                continue;
            const TemplateLine& picked = shown.line;
            const QString classCode = Trim(picked.classCode);
            const QString itemCode = Trim(picked.itemCode);
            const QString itemSize = Trim(picked.itemSpec);
            Recordset listed = prices->FindByCode(classCode, itemCode, itemSize);
            // An item no longer in the price list under its class, code and spec is skipped
            // without a message.
            if (listed.Eof())
                continue;
            Currency price = listed.Fields("Price").Cur();
            // For drug classes the dispensing department is worked out per item, starting from the
            // one found for the drug before it, and the dispensing stock's price replaces the list
            // price where that drug is found there.
            if (isDrugChargeClass(classCode)) {
                dispensingDept = SpecHandlePerform(itemCode, classCode, QString(), itemSize, dispensingDept);
                auto pham = createOrRaise<PhamBrug>(QStringLiteral("CmdOk_Click"), QStringLiteral("模板设置"));
                Recordset dispensed = pham->ClinicGetDispensePham(itemCode, itemSize, Trim(dispensingDept), 1);
                if (!dispensed.Eof())
                    price = dispensed.Fields("Price").Cur();
            }

            ChargeSheet::EnteredCharge charge;
            // The charge time is taken to the minute, at the moment each item is copied.
            charge.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            charge.className = picked.className;
            charge.classCode = picked.classCode;
            charge.itemCode = picked.itemCode;
            charge.itemName = listed.Fields("Item_Name").Text();
            charge.itemSpec = picked.itemSpec;
            charge.units = listed.Fields("units").Text();
            charge.price = price;
            // An item whose amount could not be read is copied with the quantity chargeQuantity
            // gives for 0.
            charge.quantity = ChargeSheet::chargeQuantity(picked.amount.value_or(0));
            // A zero price marks the charge as hand-priced, so the charge sheet lets its price,
            // spec and unit be typed.
            charge.handPriced = price == Currency();
            charge.operatorName = gUser.UserName;
            charge.orderedBy = PatDeptcode;
            charge.orderedName = GetDeptName(PatDeptcode);
            // The performing department is set only where the item names one; otherwise it is left
            // to the receiving sheet.
            if (!Trim(picked.deptCode).isEmpty()) {
                charge.performedBy = picked.deptCode;
                charge.performedName = GetDeptName(picked.deptCode);
            }
            // CalcFeeRate fills gFeeRate for this patient's charge type, class and item, so it has
            // to run before each priceCharge call and must not be left to a previous item's rate.
            CalcFeeRate(PatChargeType, classCode, itemCode);
            ChargeSheet::priceCharge(charge, gFeeRate);
            takeCharge(std::move(charge));
        }
    });
}
