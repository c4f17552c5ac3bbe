/*
 * Edits the ward's charge-sheet templates. Picking a template in the tree reads its items through
 * a detail object into TemplateLine rows, which lines_ feeds to the item grid from row 1 on. The
 * header boxes hold the template's name, department and input code, and the Name and Dept boxes
 * keep its number and department code in their Tag property. The menus set EditMode to adding or
 * editing, which shows Save, Cancel and Add and opens the boxes and the grid; a ChargeEntryGrid
 * handles typing in the grid through the owner callbacks set up below. Saving sends the header and
 * lines to a rules object, reloads the tree and selects the saved template again. begunWith_
 * records the template as editing began, and closing compares it with templateNow().
 */
#include "charges/windows/frmsetsheet.h"

#include "charges/ChargeSheet.h"
#include "charges/ChargeTemplateRules.h"
#include "core/ChargeEntryGrid.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/PickCode.h"
#include "core/PriceClasses.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "platform/Currency.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/Keys.h"
#include "platform/OleColor.h"
#include "platform/PrintSurface.h"
#include "platform/TaggedList.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/ChargeTemplates.h"
#include "servers/CreateObject.h"
#include "servers/GetPhonetic.h"
#include "servers/ItemRecords.h"
#include "servers/PickerServices.h"
#include "servers/RowShape.h"
#include "servers/TarvelloDicts.h"

#include <QAction>
#include <QCloseEvent>
#include <QHash>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <cmath>

namespace {

// Source name given to the AppError raised when this window's objects cannot be created or looked
// up.
const QString kSetupSource = QStringLiteral("模板设置");
// The two EditMode values for which editing() is true; an empty EditMode means the templates are
// only browsed.
const QString kAdding = QStringLiteral("Adding");
const QString kEditing = QStringLiteral("Editting");

namespace HeaderBox {
// Indexes into txtLab and into the labels and tops arrays. By the tops, Name (15) is shown above
// Dept (390) and Input (765), which is why the tab order below runs Name, Dept, Input rather than
// index order.
enum : int { Dept = 0, Input = 1, Name = 2 };
}

namespace ItemField = TemplateItemField;

}  // namespace

frmsetsheet::frmsetsheet(QWidget* parent) : ChargeTemplateWindow(QStringLiteral("计价单模板设置"), 1590, parent)
{
    setFont(QFont(QStringLiteral("宋体"), 9));
    const char* labels[3] = {"  科室名称(&K):", "  输 入 码(&R):", "  模板名称(&N):"};
    const int tops[3] = {390, 765, 15};
    for (int i = 0; i < 3; ++i) {
        txtLab[i] = new QLineEdit(picLab);
        txtLab[i]->setObjectName(QStringLiteral("txtLab%1").arg(i));
        txtLab[i]->setReadOnly(true);
        // Lets eventFilter see focus changes and Enter in the three boxes.
        txtLab[i]->installEventFilter(this);
        place(txtLab[i], 1365, tops[i], 4530, 345);
        auto* label = new QLabel(QString::fromUtf8(labels[i]), picLab);
        label->setBuddy(txtLab[i]);
        place(label, 135, tops[i] + 15, 1260, 225);
    }
    cmdPrint = new QPushButton(QStringLiteral("(&P)打印"), picLab);
    Command1 = new QPushButton(QStringLiteral("(&E)关闭"), picLab);
    cmdSave = new QPushButton(QStringLiteral("(&S)保存"), picLab);
    cmdCancel = new QPushButton(QStringLiteral("(&C)取消"), picLab);
    CmdAdd = new QPushButton(QStringLiteral("(&A)新增"), picLab);
    place(cmdPrint, 480, 1185, 855, 330);
    place(Command1, 1395, 1185, 855, 330);
    place(cmdSave, 2340, 1185, 855, 330);
    place(cmdCancel, 3285, 1185, 855, 330);
    place(CmdAdd, 4200, 1185, 855, 330);
    place(vfgLabItems, 0, 1590, 5000, 3000);
    labHint = new QLabel(picLab);
    labHint->setObjectName(QStringLiteral("labHint"));
    place(labHint, 0, 4590, 5000, 315);
    // A refusal's hint belongs to the cell it was typed into.
    connect(vfgLabItems, &FlexGrid::RowColChange, labHint, &QLabel::clear);
    // Hidden until setEditingState turns editing on.
    for (QPushButton* b : {cmdSave, cmdCancel, CmdAdd})
        b->hide();
    // Tab order: tree, the boxes top to bottom, the buttons, the grid, then Print.
    setTabOrder(tvTreeView, txtLab[HeaderBox::Name]);
    setTabOrder(txtLab[HeaderBox::Name], txtLab[HeaderBox::Dept]);
    setTabOrder(txtLab[HeaderBox::Dept], txtLab[HeaderBox::Input]);
    setTabOrder(txtLab[HeaderBox::Input], CmdAdd);
    setTabOrder(CmdAdd, cmdSave);
    setTabOrder(cmdSave, Command1);
    setTabOrder(Command1, cmdCancel);
    setTabOrder(cmdCancel, vfgLabItems);
    setTabOrder(vfgLabItems, cmdPrint);

    // One menu holds both the tree's three actions and the grid's two. showTreeMenu and
    // showGridMenu hide the other group while the menu is up, which is why both groups have an
    // item named 新增 and an item named 删除.
    mnuLab = new QMenu(this);
    mnuAddLab = mnuLab->addAction(QStringLiteral("新增"));
    mnuEditLab = mnuLab->addAction(QStringLiteral("修改"));
    mnuDeleteLab = mnuLab->addAction(QStringLiteral("删除"));
    mnuAddLabItem = mnuLab->addAction(QStringLiteral("新增"));
    mnuDeleteLabItem = mnuLab->addAction(QStringLiteral("删除"));
    connect(mnuAddLab, &QAction::triggered, this, [this] { mnuAddLab_Click(); });
    connect(mnuEditLab, &QAction::triggered, this, [this] { mnuEditLab_Click(); });
    connect(mnuDeleteLab, &QAction::triggered, this, [this] { mnuDeleteLab_Click(); });
    // The menu passes false so the cursor stays where it is; the Add button and the Insert key
    // pass true.
    connect(mnuAddLabItem, &QAction::triggered, this, [this] { addItemRow(false); });
    connect(mnuDeleteLabItem, &QAction::triggered, this, [this] { deleteItemRow(false); });
    tvTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvTreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { showTreeMenu(at); });
    vfgLabItems->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(vfgLabItems, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { showGridMenu(at); });

    connect(cmdSave, &QPushButton::clicked, this, [this] { CmdSave_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(CmdAdd, &QPushButton::clicked, this, [this] { addItemRow(true); });

    // Each box's validation runs txtLab_Validate. Cancel and Close do not trigger it, so a
    // department refused in the box does not keep the nurse from cancelling or closing.
    validate_ = new ValidateGuard(this);
    for (int i = 0; i < 3; ++i)
        validate_->add(txtLab[i], [this, i](bool& cancel) { txtLab_Validate(i, cancel); });
    ValidateGuard::setCausesValidation(cmdCancel, false);
    ValidateGuard::setCausesValidation(Command1, false);

    // Keys of the item grid work only while a template is being entered;
    // this runs before the entry's own handling.
    connect(vfgLabItems, &FlexGrid::KeyDown, this, [this](int& key, int) {
        if (!editing()) {
            key = 0;
            return;
        }
        if (key == vbKeyTab) {
            key = 0;
            MoveToNextItemCell();
        } else if (key == vbKeyInsert) {
            key = 0;
            addItemRow(true);
        }
    });

    // Maps the entry's columns onto TemplateCol. The row ends at the department cell, and after an
    // item is picked the cursor goes to the quantity. An unknown class is not refused here because
    // classCommitted settles the class after the edit.
    ChargeEntryOptions options;
    options.columns.className = TemplateCol::ClassName;
    options.columns.itemName = TemplateCol::ItemName;
    options.columns.quantity = TemplateCol::Amount;
    options.columns.classCode = TemplateCol::ClassCode;
    options.columns.price = TemplateCol::Price;
    options.columns.rowEnd = TemplateCol::Dept;
    options.columns.afterPick = TemplateCol::Amount;
    options.columns.department = TemplateCol::Dept;
    options.columns.departmentCode = TemplateCol::DeptCode;
    options.classTyping = ClassTyping::NumberOrName;
    options.refuseUnknownClass = false;
    options.ownLineFirst = false;
    options.escDrops = EscDrops::LastLine;
    options.quantityEnterToPrice = false;
    options.itemLookup = ItemLookup::ClearLine;

    ChargeEntryOwner owner;
    // Asked before a cell opens. When the class cell is asked, the row's current class is kept in
    // oldClass_, so that classCommitted can tell whether the class changed. The number, spec, code
    // and class-code columns never open and send the cursor to the quantity.
    owner.cellEditable = [this](int row, int col) {
        if (!editing())
            return false;
        if (col == TemplateCol::ClassName)
            oldClass_ = line(row).classCode;
        // The pharmacy prices and measures drugs: only their class changes.
        if (isDrugChargeClass(line(row).classCode) && col != TemplateCol::ClassName)
            return false;
        if (col == TemplateCol::No || col == TemplateCol::Spec || col == TemplateCol::Code
            || col == TemplateCol::ClassCode) {
            vfgLabItems->setCol(TemplateCol::Amount);
            return false;
        }
        return true;
    };
    // Takes the picked item's code, name, spec, price and unit into the line, after SetItemClass
    // has set its class.
    owner.itemPicked = [this](int row, const QString& classCode, const PriceItemInfo& item) {
        SetItemClass(classCode, row);
        TemplateLine& picked = line(row);
        picked.itemCode = item.ItemCode;
        picked.itemName = item.ItemName;
        picked.itemSpec = item.ItemSpec;
        picked.price = item.Price;
        picked.itemUnit = item.Units;
        // Stored with the department the charge sheet gives a line it picks,
        // so that an imported line is charged to one.
        if (const std::optional<ChargeSheet::PerformingDept> performer = ChargeSheet::pickedItemPerformer()) {
            picked.deptName = performer->name;
            picked.deptCode = performer->code;
        }
        lineChanged(row);
    };
    owner.clearLine = [this](int row) { ClearItemRow(row); };
    owner.deleteLine = [this] { deleteItemRow(true); };
    // Grid row r shows lines_ index r - 1, because row 0 is the heading.
    owner.dropLine = [this](int row) { lines_->remove(row - 1); };
    owner.nextCell = [this] { MoveToNextItemCell(); };
    owner.showRefusal = [this](const QString& why) { showStoredText(labHint, why); };
    // A quantity that is no number, or more than a bill line holds, is
    // refused as the charge sheet refuses it; 0 and less are left to the
    // save, which stores no such line and says so.
    owner.quantityTyped = [this](int row, QString& typed, const QString&) {
        const QuantityReading read = readTypedQuantity(typed, true);
        if (read.fault == QuantityFault::None || Trim(typed).isEmpty())
            return true;
        showStoredText(labHint, quantityRefusedHint(templateLineText(line(row), TemplateCol::Amount), read.fault, true));
        return false;
    };
    itemEntry = new ChargeEntryGrid(vfgLabItems, options, owner);

    // After the entry's own checks: a name the price list did not fill
    // empties its row; a cleared department takes its code with it.
    connect(vfgLabItems, &FlexGrid::ValidateEdit, this, [this](int row, int col, bool& cancel) {
        guarded([&] {
            if (col == TemplateCol::ItemName && !cancel && !CheckOutpClass(row)) {
                ClearItemRow(row);
                vfgLabItems->setEditText(line(row).itemName);
            }
            else if (col == TemplateCol::Dept && vfgLabItems->EditText().isEmpty()) {
                line(row).deptCode.clear();
                lineChanged(row);
            }
        });
    });
    // The class is settled only after the edit has been committed into the line.
    connect(vfgLabItems, &FlexGrid::AfterEdit, this, [this](int row, int col) {
        if (col == TemplateCol::ClassName)
            guarded([&] { classCommitted(row); });
    });

    // Gives lines_ an empty set before InitItemGrid and LoadLabSheet run, since later methods such
    // as lineLook and CmdSave_Click use lines_ without checking it.
    showLines({});
    skipOnError([this] { InitItemGrid(); });
    skipOnError([this] { LoadLabSheet(); });
}

frmsetsheet::~frmsetsheet() = default;

frmsetsheet* frmsetsheet::sharedInstance() { return sharedWindow<frmsetsheet>(); }

void frmsetsheet::openAsNew()
{
    // Nothing to forget: the templates are the ward's, of no patient, and
    // closing asked about a template being written.
}

// Builds a tree node's tag from the template's number, department and input code; SplitTemplateTag
// reads those three parts back.
void frmsetsheet::appendTag(std::string& tag, QByteArrayView templeNo, QByteArrayView makeDept,
                            QByteArrayView inputCode) const
{
    appendTemplateTag(tag, templeNo, makeDept, inputCode);
}

QString frmsetsheet::treeErrorSource() const { return QStringLiteral("参数设置"); }
QString frmsetsheet::treeNotCreatableText() const
{
    return QStringLiteral("LoadLabSheet 不能创建对象Feldspur.TempletMaster");
}

bool frmsetsheet::editing() const { return EditMode == kAdding || EditMode == kEditing; }
// The Tag property holds the code behind a box's text: the template number for Name and the
// department code for Dept.
QString frmsetsheet::tag(int box) const { return txtLab[box]->property("Tag").toString(); }
void frmsetsheet::setTag(int box, const QString& value) { txtLab[box]->setProperty("Tag", value); }

// Sets up the grid's columns, the class drop-down list and the class table the entry checks typed
// classes against. The widths are {column, width} pairs.
void frmsetsheet::InitItemGrid()
{
    guarded([this] {
        FlexGrid& g = *vfgLabItems;
        itemEntry->setClasses(gPriceClasses);
        const QString list = classDropDownList(gPriceClasses);
        // The format string heads the first eight columns. The three added by setCols(11), and the
        // Dept, Price and Amount headings, are set by their TemplateCol index below.
        g.setFormatString(QStringLiteral("<序号|<类别|<项目名称|<规格|<代码|<单位|<单价|<数量"));
        g.setCols(11);
        const int widths[][2] = {{0, 600}, {1, 800}, {2, 2000}, {3, 800}, {4, 1000},
                                 {8, 600}, {5, 800}, {7, 1000}, {9, 1000}};
        for (const auto& w : widths)
            g.setColWidth(w[0], w[1]);
        g.setTextMatrix(0, TemplateCol::Dept, QStringLiteral("执行科室"));
        g.setTextMatrix(0, TemplateCol::Price, QStringLiteral("单价"));
        g.setTextMatrix(0, TemplateCol::Amount, QStringLiteral("数量"));
        for (int c = 0; c <= 3; ++c)
            g.setCell(flexcpAlignment, 0, c, flexAlignCenterCenter);
        g.setColComboList(TemplateCol::ClassName, list);
        g.setColHidden(TemplateCol::ClassCode, true);
        g.setColHidden(TemplateCol::No, true);
        g.setColHidden(TemplateCol::DeptCode, true);
        // Whether the grid opens at all follows the current mode.
        g.setEditable(editing() ? flexEDKbdMouse : flexEDNone);
    });
}

// The Dept box shows the name looked up for the code and keeps the code in its Tag. The input code
// box gets only text.
void frmsetsheet::showHeader(const QString& name, const QString& templeNo, const QString& deptCode,
                             const QString& inputCode)
{
    txtLab[HeaderBox::Name]->setText(name);
    setTag(HeaderBox::Name, templeNo);
    txtLab[HeaderBox::Dept]->setText(GetDeptName(deptCode));
    setTag(HeaderBox::Dept, deptCode);
    txtLab[HeaderBox::Input]->setText(inputCode);
}

// key is a node's tag, which is split into number, department and input code. CurTempleNo is set
// before the items are read.
void frmsetsheet::SetLabItemList(const QString& name, const QString& key)
{
    guarded([&] {
        // Back to the normal pointer before a failure is told.
        WaitCursor busy;
        // The WaitCursor declared above restores the pointer when this scope ends, including when
        // the throw leaves it.
        auto detail = CreateObjectAs<TempletDetail>(QString::fromLatin1(TempletDetail::ProgId));
        if (!detail)
            throw AppError(-1, kSetupSource, QStringLiteral("SetLabItemList 不能创建对象 Feldspur.TempletDetail"));
        QString no, dept, input;
        SplitTemplateTag(no, dept, input, key);
        CurTempleNo = no;
        // The items are read whole before anything is shown: a template
        // that cannot be read leaves the header and grid as they were. Each
        // row's fields are read in their order, so that one that cannot be
        // read fails as the reading of the set did.
        auto readAs = std::make_unique<TemplateState>(TemplateState{name, dept, input, {}});
        std::vector<TemplateLine> lines;
        // One TemplateItem is read for readAs_ and one TemplateLine for the grid from each stored
        // row, from the same values.
        detail->eachItem(Trim(no), [&](RowShape::ShapedRow& row) {
            TemplateItem item;
            TemplateLine& line = lines.emplace_back();
            item.itemClass = row.Text(ItemField::Class);
            line.no = QString::number(row.Lng(ItemField::No));
            item.itemName = row.Text(ItemField::Name);
            item.itemCode = row.Text(ItemField::Code);
            item.itemSpec = row.Text(ItemField::Spec);
            item.itemUnit = row.Text(ItemField::Unit);
            // The quantity is kept as read in the line, and as float in the item that records the
            // state read.
            const double amount = row.Dbl(ItemField::Amount);
            line.amount = amount;
            item.amount = float(amount);
            item.price = row.Cur(ItemField::Price);
            item.performed = row.Text(ItemField::Performed);
            line.classCode = item.itemClass;
            line.itemName = item.itemName;
            line.itemCode = item.itemCode;
            line.itemSpec = item.itemSpec;
            line.itemUnit = item.itemUnit;
            line.price = item.price;
            line.deptCode = item.performed;
            readAs->items.push_back(std::move(item));
        });
        // A template's items are mostly performed by a few departments, and
        // follow one another by class.
        QHash<QString, QString> deptNames;
        QString classCode, className;
        bool classNamed = false;
        for (TemplateLine& line : lines) {
            auto dept = deptNames.find(line.deptCode);
            if (dept == deptNames.end())
                dept = deptNames.insert(line.deptCode, GetDeptName(line.deptCode));
            line.deptName = *dept;
            if (!classNamed || line.classCode != classCode) {
                classCode = line.classCode;
                className = chargeClassName(gPriceClasses, classCode);
                classNamed = true;
            }
            line.className = className;
        }
        // The grid and header always show the template named: one without
        // items shows empty, so a save never stores another's items under it.
        // A template that could not be read left them as they were above.
        showHeader(name, no, dept, input);
        showLines(std::move(lines));
        // Set last, so a read that fails keeps the state of the template shown before.
        readAs_ = std::move(readAs);
    });
}

// Replaces the grid's rows with these lines and clears any first-row tint. takeEdits lets text
// committed in a cell be written back into its line.
void frmsetsheet::showLines(std::vector<TemplateLine> lines)
{
    firstRowBack_ = QColor();
    lines_ = std::make_shared<TypedRows<TemplateLine>>(
        std::move(lines), &templateLineText,
        [this](const TemplateLine& line, int col) { return lineLook(line, col); });
    lines_->takeEdits(&takeTemplateLineText);
    // The rows are written over those the grid has: the views keep the
    // rows that stay, where an emptied grid would have them drop every row
    // and lay out as many again.
    vfgLabItems->setRowSource(1, lines_);
}

// Only the first line is tinted, from column 1 on, and only while tintFirstRow has set a colour.
// The first line is found by address in lines_, so a line held elsewhere is never tinted.
CellLook frmsetsheet::lineLook(const TemplateLine& line, int col) const
{
    if (!firstRowBack_.isValid() || col < 1 || lines_->rowCount() == 0 || &line != &lines_->rows().front())
        return {};
    CellLook look;
    look.backColor = firstRowBack_;
    return look;
}

// changed(0) redraws lines_ index 0, which is grid row 1.
void frmsetsheet::tintFirstRow(const QColor& back)
{
    firstRowBack_ = back;
    if (lines_->rowCount() > 0)
        lines_->changed(0);
}

// Scans the tree in order and returns the first node whose tag gives templeNo. Tags that cannot be
// split are skipped, and an empty templeNo matches no node, giving -1.
int frmsetsheet::nodeOf(const QString& templeNo) const
{
    for (int node = 0; node < tvTreeView->count(); ++node) {
        QString no, dept, input;
        try {
            SplitTemplateTag(no, dept, input, tvTreeView->tag(node));
        } catch (...) {
            continue;
        }
        if (!templeNo.isEmpty() && no == templeNo)
            return node;
    }
    return -1;
}

// A node that is already shown, as LastTempleNo records it, is not read again. While a new
// template is being added, blockedByNewTemplate refuses the click.
void frmsetsheet::tvTreeView_NodeClick(int node)
{
    if (node < 0)
        return;
    if (blockedByNewTemplate())
        return;
    QString no, dept, input;
    try {
        SplitTemplateTag(no, dept, input, tvTreeView->tag(node));
    } catch (...) {
        return;
    }
    if (no.isEmpty() || no == LastTempleNo)
        return;
    SetLabItemList(tvTreeView->text(node), tvTreeView->tag(node));
    LastTempleNo = no;
}

// Buttons, header boxes and grid open together for either editing mode and close together for an
// empty mode.
void frmsetsheet::setEditingState(const QString& mode)
{
    EditMode = mode;
    const bool on = editing();
    for (QPushButton* b : {cmdSave, cmdCancel, CmdAdd})
        b->setVisible(on);
    for (QLineEdit* box : txtLab)
        box->setReadOnly(!on);
    vfgLabItems->setEditable(on ? flexEDKbdMouse : flexEDNone);
}

// A new template starts with no lines and with the ward's department. Clearing CurTempleNo and the
// Name tag makes the save store a new template rather than overwrite one. begunWith_ is taken
// after this setup, so the close check counts only what the nurse has typed.
void frmsetsheet::mnuAddLab_Click()
{
    skipOnError([this] { setEditingState(kAdding); });
    skipOnError([this] { showLines({}); });
    skipOnError([this] { txtLab[HeaderBox::Name]->setFocus(); });
    skipOnError([this] {
        txtLab[HeaderBox::Dept]->setText(GetDeptName(gSysParam.Ward_Code));
        setTag(HeaderBox::Dept, gSysParam.Ward_Code);
    });
    CurTempleNo.clear();
    setTag(HeaderBox::Name, QString());
    // Nothing in the tree is what the grid shows now.
    LastTempleNo.clear();
    tvTreeView->setCurrentRow(-1);
    tvTreeView->clearSelection();
    begunWith_ = templateNow();
}

// Clears the tree's selection and tells the nurse to save or cancel first. While a template is
// being edited, other templates can still be picked.
bool frmsetsheet::blockedByNewTemplate()
{
    if (EditMode != kAdding)
        return false;
    // The new template is not in the tree: showing another now would put
    // its number under the new one's items, or drop them unsaved.
    tvTreeView->setCurrentRow(-1);
    tvTreeView->clearSelection();
    MsgBox(QStringLiteral("请先保存或取消正在新增的模板"), vbInformation, QStringLiteral("提示"));
    return true;
}

// With LastTempleNo cleared, a click on the node being edited reads it again from the store.
void frmsetsheet::mnuEditLab_Click()
{
    if (tvTreeView->currentRow() < 0 || blockedByNewTemplate())
        return;
    skipOnError([this] { setEditingState(kEditing); });
    LastTempleNo.clear();
    skipOnError([this] { txtLab[HeaderBox::Name]->setFocus(); });
    begunWith_ = templateNow();
}

// The department and input-code boxes keep their text.
void frmsetsheet::emptyTemplate()
{
    showLines({});
    txtLab[HeaderBox::Name]->clear();
    CurTempleNo.clear();
    LastTempleNo.clear();
}

// A save needs at least one line, a name and an input code, checked in that order, with focus sent
// to the first empty box.
void frmsetsheet::CmdSave_Click()
{
    if (lines_->rowCount() == 0) {
        MsgBox(QStringLiteral("项目里没有数据，不能保存!"), vbInformation, QStringLiteral("提示"));
        return;
    }
    if (txtLab[HeaderBox::Name]->text().isEmpty()) {
        MsgBox(QStringLiteral("请输入模板名称!"), vbInformation, QStringLiteral("提示"));
        txtLab[HeaderBox::Name]->setFocus();
        return;
    }
    if (txtLab[HeaderBox::Input]->text().isEmpty()) {
        MsgBox(QStringLiteral("请输入输入码!"), vbInformation, QStringLiteral("提示"));
        txtLab[HeaderBox::Input]->setFocus();
        return;
    }
    guarded([this] {
        auto rules = CreateObjectAs<TempleRules>(QString::fromLatin1(TempleRules::ProgId));
        if (!rules)
            throw AppError(-1, kSetupSource, QStringLiteral("CmdSave_Click 不能创建对象 wyncote.TempleRules"));
        QStringList notStored;
        // Lines that cannot be stored are left out of items, and their descriptions are collected
        // in notStored for the message after the save.
        const TemplateItems items = templateItemsOf(lines_->rows(), &notStored);
        std::optional<TemplateState> readAs;
        // The state as read is sent only when an existing template is saved over; a new template,
        // with an empty CurTempleNo, is sent none.
        if (!Trim(CurTempleNo).isEmpty() && readAs_)
            readAs = *readAs_;
        // Add returns the number of the template stored, which is used to find its node after the
        // reload.
        const QString saved = rules->Add(Trim(CurTempleNo), Trim(txtLab[HeaderBox::Name]->text()), Trim(tag(HeaderBox::Dept)),
                                         Trim(txtLab[HeaderBox::Input]->text()), items, gSysParam.Ward_Code, readAs);
        // The template is stored; what follows only shows it again.
        setEditingState(QString());
        tvTreeView->clear();
        LastTempleNo.clear();
        InitItemGrid();
        LoadLabSheet();
        // When the saved template's node is found it is selected and read back, so the grid shows
        // what the store now holds.
        if (const int node = nodeOf(saved); node >= 0) {
            tvTreeView->setCurrentRow(node);
            SetLabItemList(tvTreeView->text(node), tvTreeView->tag(node));
            LastTempleNo = saved;
        }
        if (!notStored.isEmpty())
            MsgBox(QStringLiteral("模板已保存，以下行未存入模板:\n") + notStored.join(u'\n'), vbInformation,
                   QStringLiteral("提示"));
    });
}

// With no node selected, as while adding, everything is emptied. Otherwise the selected template
// is read again from the store, which drops the changes; then editing ends.
void frmsetsheet::cmdCancel_Click()
{
    const int node = tvTreeView->currentRow();
    skipOnError([&] {
        if (node < 0)
            emptyTemplate();
        else if (!tvTreeView->text(node).isEmpty()) {
            SetLabItemList(tvTreeView->text(node), tvTreeView->tag(node));
            LastTempleNo = CurTempleNo;
        }
    });
    skipOnError([this] { setEditingState(QString()); });
}

// Asks for confirmation, then deletes in the store before removing the node. The node the tree
// selects afterwards is then shown, or an empty template if there is none.
void frmsetsheet::mnuDeleteLab_Click()
{
    const int node = tvTreeView->currentRow();
    if (node < 0 || blockedByNewTemplate())
        return;
    guarded([&] {
        auto rules = CreateObjectAs<TempleRules>(QString::fromLatin1(TempleRules::ProgId));
        if (!rules)
            throw AppError(-1, kSetupSource, QStringLiteral("mnuDeleteLab_Click 不能创建对象Wyncote.TempleRules"));
        const QString nodeTagText = tvTreeView->tag(node);
        if (nodeTagText.isEmpty())
            return;
        if (MsgBox(QStringLiteral("确要删除本模板的定义吗?"), vbQuestion + vbYesNo, QStringLiteral("提问")) != vbYes)
            return;
        QString no, dept, input;
        SplitTemplateTag(no, dept, input, nodeTagText);
        // The node goes only once the template is gone from the store.
        rules->Delete(no);
        tvTreeView->removeRow(node);
        if (no == LastTempleNo)
            LastTempleNo.clear();
        const int next = tvTreeView->currentRow();
        if (next < 0) {
            emptyTemplate();
            return;
        }
        if (!tvTreeView->text(next).isEmpty()) {
            SetLabItemList(tvTreeView->text(next), tvTreeView->tag(next));
            LastTempleNo = CurTempleNo;
        }
    });
}

void frmsetsheet::Command1_Click() { close(); }

// The header is six strings, text then tag for each box. An edit still open in the grid is applied
// to the copied line, so an unfinished cell counts as a change.
frmsetsheet::TemplateEdit frmsetsheet::templateNow() const
{
    TemplateEdit now;
    for (int box = 0; box < 3; ++box)
        now.header << txtLab[box]->text() << tag(box);
    now.lines = lines_->rows();
    const FlexGrid& g = *vfgLabItems;
    if (g.isEditing() && g.editRow() >= 1 && g.editRow() <= int(now.lines.size()))
        takeTemplateLineText(now.lines[std::size_t(g.editRow() - 1)], g.editCol(), g.EditText());
    return now;
}

// Outside editing, or with nothing changed since editing began, closing needs no question.
bool frmsetsheet::mayDropChanges()
{
    if (!editing() || templateNow() == begunWith_)
        return true;
    // No is the default: Enter pressed by habit keeps the work.
    return MsgBox(QStringLiteral("模板尚未保存，确实要放弃所做的修改吗？"), vbYesNo | vbQuestion | vbDefaultButton2,
                  QStringLiteral("提问"))
           == vbYes;
}

void frmsetsheet::closeEvent(QCloseEvent* event)
{
    if (mayDropChanges())
        event->accept();
    else
        event->ignore();
}

// Prints the item grid through the preview window; a grid with only its heading prints nothing.
// restore hides the number column again, puts back the highlight and gives row 1 its normal tint,
// both after the preview and after a failure.
void frmsetsheet::cmdPrint_Click()
{
    FlexGrid& g = *vfgLabItems;
    if (g.Rows() <= 1)
        return;
    const int highLight = g.HighLight();
    // Row 1 is coloured through its line's look, so that it stays the line
    // that is typed into and saved.
    const auto restore = [&] {
        skipOnError([&] { g.setColHidden(TemplateCol::No, true); });
        skipOnError([&] { g.setHighLight(highLight); });
        skipOnError([&] { tintFirstRow(toQColor(0x80000018u)); });
    };
    // Held by pointer so the busy cursor can end before the preview is shown modally.
    std::unique_ptr<WaitCursor> busy = std::make_unique<WaitCursor>();
    try {
        const QString title = QStringLiteral("计价单模板打印　(") + Trim(txtLab[HeaderBox::Name]->text()) + u')';
        FrmPrintPre preview(this);
        PrintSurface& p = preview.vsPrint();
        p.setPaperSize(13);
        // For the page, the number column shows, the selection highlight is off and row 1 takes
        // the print tint.
        g.setColHidden(TemplateCol::No, false);
        g.setHighLight(flexHighlightNever);
        tintFirstRow(toQColor(0x8000000Eu));
        p.StartDoc();
        p.setPageBorder(3);
        p.setHeader(title);
        p.setFontSize(11);
        p.setFontName(QStringLiteral("宋体"));
        p.setTextAlign(7);
        p.Paragraph();
        p.RenderControl(g);
        p.Paragraph();
        p.Paragraph();
        p.EndDoc();
        busy.reset();
        preview.exec();
        restore();
    } catch (...) {
        // The error is taken first, then the grid is restored and the cursor reset before the
        // error box shows.
        const AppError error = currentError();
        restore();
        busy.reset();
        ShowError(error);
    }
}

// ---- header boxes ------------------------------------------------------

bool frmsetsheet::eventFilter(QObject* watched, QEvent* event)
{
    // Focus changes go to the box handlers. While editing, Enter moves focus on and is consumed;
    // every other event goes on to the base class.
    for (int i = 0; i < 3; ++i) {
        if (watched != txtLab[i])
            continue;
        if (event->type() == QEvent::FocusIn)
            txtLab_GotFocus(i);
        else if (event->type() == QEvent::FocusOut)
            txtLab_LostFocus(i);
        else if (event->type() == QEvent::KeyPress && editing()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
        }
    }
    return ChargeTemplateWindow::eventFilter(watched, event);
}

void frmsetsheet::txtLab_GotFocus(int index)
{
    // While browsing the boxes cannot be typed into, so focus is sent on to the grid. The
    // department text is remembered for txtLab_Validate to compare against.
    skipOnError([&] {
        if (!editing()) {
            vfgLabItems->setFocus();
            return;
        }
        if (index == HeaderBox::Dept)
            OldDeptText = txtLab[HeaderBox::Dept]->text();
    });
}

void frmsetsheet::txtLab_LostFocus(int index)
{
    guarded([&] {
        // The phonetic object is created on every focus loss of any box. If it cannot be created
        // an error is raised, even when no input code is due.
        auto phonetic = CreateObjectAs<GetPhonetic>(QString::fromLatin1(GetPhonetic::ProgId));
        if (!phonetic)
            throw AppError(-1, QStringLiteral("模板设置 TxtLab_LostFocus"),
                           QStringLiteral("不能创建对象 pommerin.getphonetic"));
        // The input code follows the name.
        if (index == HeaderBox::Name && !Trim(txtLab[HeaderBox::Name]->text()).isEmpty() && editing())
            txtLab[HeaderBox::Input]->setText(phonetic->GetHead(Trim(txtLab[HeaderBox::Name]->text())));
    });
}

void frmsetsheet::txtLab_Validate(int index, bool& cancel)
{
    if (!editing())
        return;
    QLineEdit* box = txtLab[index];
    // An emptied box clears its tag as well, which for Dept is the department code.
    if (box->text().isEmpty()) {
        setTag(index, QString());
        return;
    }
    // Only the department box is looked up, and only when its text differs from what it held on
    // gaining focus.
    if (index != HeaderBox::Dept || box->text() == OldDeptText)
        return;
    guarded([&] {
        auto depts = createOrRaise<Depts>(QStringLiteral("txtLab_Validate"), kSetupSource);
        const QString typed = box->text();
        std::optional<Recordset> rows = depts->FindByInputcode(typed);
        // No department matches: the box and its code are cleared, the nurse is told, and cancel
        // keeps focus in the box.
        if (rows->Eof()) {
            box->clear();
            setTag(HeaderBox::Dept, QString());
            reportNotFound(QStringLiteral("科室"), typed);
            cancel = true;
            return;
        }
        // The nurse picks among the matches; the name goes to the box and the code to its Tag. The
        // new text is then remembered so it is not looked up again.
        PickCodeInto([&](const QString& text, const QString& code) {
            box->setText(text);
            setTag(HeaderBox::Dept, code);
        }, rows, QStringLiteral("DEPTNAME"));
        OldDeptText = box->text();
    });
}

// ---- item rows ---------------------------------------------------------

void frmsetsheet::SetItemClass(const QString& classCode, int row)
{
    TemplateLine& classed = line(row);
    classed.classCode = classCode;
    // A code the class table does not know keeps the line's old class name.
    const QString name = chargeClassName(gPriceClasses, classCode);
    if (!name.isEmpty())
        classed.className = name;
    lineChanged(row);
}

void frmsetsheet::ClearItemRow(int row)
{
    clearTemplateItem(line(row));
    lineChanged(row);
}

// A line without an item name or code is cleared and fails. A line whose item has no class fails
// with a message but keeps its item until ValidateEdit clears it.
bool frmsetsheet::CheckOutpClass(int row)
{
    const TemplateLine& checked = line(row);
    if (Trim(checked.itemName).isEmpty() || Trim(checked.itemCode).isEmpty()) {
        ClearItemRow(row);
        return false;
    }
    if (Trim(checked.classCode).isEmpty()) {
        MsgBox(QStringLiteral("项目<") + checked.itemName
                   + QStringLiteral(">的门诊分类没有设置！\r\n请与价表维护人员联系!"),
               vbInformation, QStringLiteral("门诊划价"));
        return false;
    }
    return true;
}

void frmsetsheet::classCommitted(int row)
{
    // With no classes loaded, the row keeps the class text as typed.
    if (gPriceClasses.empty())
        return;
    // A row always ends with a class: one that the text names (its position
    // or its name), else the first of the table.
    const std::optional<std::size_t> named = numberedOrNamedClass(line(row).className, gPriceClasses);
    const PriceClass& cls = gPriceClasses[named.value_or(0)];
    line(row).className = cls.ClassName;
    SetItemClass(cls.ClassCode, row);
    // When the class differs from the one the row had when its class cell opened, the item is
    // cleared, since it belonged to the other class.
    if (line(row).classCode != oldClass_)
        ClearItemRow(row);
    oldClass_ = line(row).classCode;
}

void frmsetsheet::addItemRow(bool moveCursor)
{
    if (!editing())
        return;
    FlexGrid& g = *vfgLabItems;
    skipOnError([&] {
        // Below the current row; after the last one the new last row is
        // the one to fill: left on the row above, what the nurse types next
        // would change that row.
        const int added = g.Row() >= 1 && g.Row() != g.Rows() - 1 ? g.Row() + 1 : g.Rows();
        TemplateLine line;
        line.no = QString::number(added);
        lines_->insert(added - 1, std::move(line));
        g.setRow(added);
    });
    FocusRow = g.Row();
    if (moveCursor) {
        skipOnError([&] {
            g.setRow(FocusRow);
            g.setCol(TemplateCol::ClassName);
            g.setFocus();
        });
    }
}

// After a confirmed delete the lines are renumbered 1 to n, and focus goes to the row above.
// Deleting row 1 leaves FocusRow 0, which sends focus to Save; without confirmation FocusRow is
// left as it was.
void frmsetsheet::deleteItemRow(bool moveCursor)
{
    if (!editing())
        return;
    FlexGrid& g = *vfgLabItems;
    const int r = g.Row();
    if (r < 1)
        return;
    if (MsgBox(QStringLiteral("是否要删除！"), vbOKCancel, QStringLiteral("提示")) == vbOK) {
        skipOnError([&] { lines_->remove(r - 1); });
        skipOnError([&] {
            for (int i = 1; i <= lines_->rowCount(); ++i) {
                line(i).no = QString::number(i);
                lineChanged(i);
            }
        });
        FocusRow = r - 1;
    }
    if (!moveCursor)
        return;
    skipOnError([&] {
        if (FocusRow < 1) {
            cmdSave->setFocus();
        } else {
            g.setRow(FocusRow);
            g.setCol(TemplateCol::ClassName);
            g.setFocus();
        }
    });
}

void frmsetsheet::MoveToNextItemCell()
{
    FlexGrid& g = *vfgLabItems;
    const int c = g.Col();
    const int r = g.Row();
    // From the department column or beyond, the cursor goes to the next row's class. On the last
    // row a new empty line is appended and the cursor goes to its class cell.
    if (c >= TemplateCol::Dept) {
        // The next row's class, the first cell the nurse types into (the
        // number before it is hidden and never opens).
        if (r < g.Rows() - 1) {
            g.setRow(r + 1);
            g.setCol(TemplateCol::ClassName);
        } else {
            lines_->insert(lines_->rowCount(), TemplateLine());
            g.setRow(g.Rows() - 1);
            g.setCol(TemplateCol::ClassName);
            FocusRow = g.Row();
        }
    } else if (c == 0 || c == 1) {
        g.setCol(c + 1);
    } else if (c == TemplateCol::Amount) {
        g.setCol(TemplateCol::Dept);
    }
}

// ---- pop-up menus ------------------------------------------------------

void frmsetsheet::showTreeMenu(const QPoint& at)
{
    // The item actions are hidden and Edit and Delete need a selected node. After the menu closes,
    // everything is put back for the grid's menu.
    mnuAddLabItem->setVisible(false);
    mnuDeleteLabItem->setVisible(false);
    mnuAddLab->setEnabled(true);
    const bool selected = tvTreeView->currentRow() >= 0;
    mnuEditLab->setEnabled(selected);
    mnuDeleteLab->setEnabled(selected);
    mnuLab->exec(tvTreeView->viewport()->mapToGlobal(at));
    mnuAddLabItem->setVisible(true);
    mnuDeleteLabItem->setVisible(true);
    mnuEditLab->setEnabled(true);
    mnuDeleteLab->setEnabled(true);
}

void frmsetsheet::showGridMenu(const QPoint& at)
{
    // Only the item actions show, and they are enabled only while editing. They are all put back
    // after the menu closes.
    for (QAction* a : {mnuAddLab, mnuEditLab, mnuDeleteLab})
        a->setVisible(false);
    mnuAddLabItem->setEnabled(editing());
    mnuDeleteLabItem->setEnabled(editing());
    mnuLab->exec(vfgLabItems->mapToGlobal(at));
    for (QAction* a : {mnuAddLab, mnuEditLab, mnuDeleteLab})
        a->setVisible(true);
    mnuAddLabItem->setEnabled(true);
    mnuDeleteLabItem->setEnabled(true);
}
