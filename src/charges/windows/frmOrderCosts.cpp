#include "charges/windows/frmOrderCosts.h"

#include "charges/ChargeSheet.h"
#include "charges/windows/frmMbXz.h"
#include "core/ChargeEntryGrid.h"
#include "core/CodeNames.h"
#include "core/CurrentUser.h"
#include "core/Dictionaries.h"
#include "core/ErrorReporter.h"
#include "core/FeeRate.h"
#include "core/LoadedPatient.h"
#include "core/MoneyChecks.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/GridLines.h"
#include "platform/HandOver.h"
#include "platform/PrintSurface.h"
#include "platform/ShortBytes.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"
#include "servers/CreateObject.h"
#include "servers/InpBillDetails.h"
#include "servers/InpBilling.h"
#include "servers/ItemRecords.h"
#include "servers/OrdersAssistant.h"
#include "servers/RowShape.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

using namespace ChargeSheet;

namespace {

const QString kTitle = QStringLiteral("计价单");
const QString kMoneyFormat = QStringLiteral("###,###,##0.00");
const QColor kRed(255, 0, 0);
const QColor kLightCyan(192, 255, 255);

// Where a detail list's amounts and a saved row come from, cell by cell.
QString moneyText(const QVariant& v)
{
    return v.isNull() ? QString() : CCur(v).toString();
}

// A cell read as a number made whole (halves to the even neighbour).
qint64 wholeOf(const QString& text)
{
    const double v = Val(text);
    return std::isfinite(v) ? qint64(std::nearbyint(v)) : 0;
}

Currency amountOf(const QString& text)
{
    return Currency::fromDouble(Val(text));
}

// A detail list's line is written cell by cell where the grid's packed row
// is made (GridLines): a long stay lists a hundred thousand lines, which
// would otherwise make a string of each of their cells, and copy each again.
class LineWriter
{
public:
    explicit LineWriter(GridLines& lines) : lines_(lines) {}

    void text(QStringView text) { lines_.add(text); }
    // An empty cell, without a text to copy: a long stay's lines leave
    // three of each empty.
    void empty()
    {
        lines_.cellRoom(0);
        lines_.cellWritten(0);
    }
    // A text field of the line as the connection's text of its UTF-8
    // bytes gives it (QString::fromUtf8). Written in the line's own code:
    // ten fields a line of a few characters each, where a call cost more
    // than the decoding.
    Q_ALWAYS_INLINE void utf8(QByteArrayView bytes)
    {
        if (!lines_.addUtf8(bytes)) [[unlikely]]
            addDecoded(bytes);
    }
    void whole(qint64 value) { lines_.addWhole(value); }
    Q_ALWAYS_INLINE void money(Currency amount) { lines_.addMoney(amount); }
    // A charge time the store handed as the digits of its stored text, as
    // the grid shows it, "YYYY-MM-DD HH:MM:SS".
    void time(quint64 digits)
    {
        // A long stay writes a hundred thousand of these where they stay,
        // the lines of one order billed at once the same time.
        char16_t* out = lines_.cellRoom(DateText::StoredLength);
        if (timeWritten_ && digits == time_) {
            std::memcpy(out, timeText_, sizeof timeText_);
            return lines_.cellWritten(DateText::StoredLength);
        }
        if (DateText::write(DateText::StoredDigits{digits}, out)) {
            std::memcpy(timeText_, out, sizeof timeText_);
            time_ = digits;
            timeWritten_ = true;
            return lines_.cellWritten(DateText::StoredLength);
        }
        lines_.add(DateText::format(DateText::StoredDigits{digits}));
    }

private:
    Q_DECL_COLD_FUNCTION Q_NEVER_INLINE void addDecoded(QByteArrayView bytes) { lines_.add(QString::fromUtf8(bytes)); }

    GridLines& lines_;
    // The last time written from its digits, and its text.
    bool timeWritten_ = false;
    quint64 time_ = 0;
    char16_t timeText_[DateText::StoredLength] = {};
};

// A detail line as read: what may fail (its numbers, the price, a name
// looked up) is read and worked out while the statement's row is at hand;
// its texts are kept as the row's bytes, written into the line's cells
// later, on the lines' own thread (HandOver). Kept small: every byte of it
// goes from one thread's cache to the other's.
struct ReadCostLine
{
    enum Name { ClassName, PerformedName, OrderedName, NameCount };
    // The text fields in the order they are read, each kept where the one
    // before it ends in its batch's bytes.
    enum Text { ClassCode, ItemName, Size, Unit, Performed, Ordered, Operator, ItemCode, InpClass, Rcpt, TextCount };
    // A field's size where the connection gave a text, not bytes (or bytes
    // of such a size): the batch's next text; and where its bytes are the
    // same as the line before's in the batch, which most lines' fields are.
    static constexpr quint8 kAsText = 0xFF;
    static constexpr quint8 kSame = 0xFE;

    double quantity;
    Currency price;  // where the quantity is not 0
    Currency charged;
    Currency costs;
    quint64 digits;        // the time, where `timeText` is -1
    qint32 timeText;       // else the batch's time text
    qint32 quantityText;   // -1: the quantity is whole; else the batch's text
    qint32 itemNo;
    qint32 redNo;
    quint16 names[NameCount];  // the batch's names
    quint8 sizes[TextCount];
};

// Lines read, handed over together: every byte of it goes from one
// thread's cache to the other's, so a field the line before showed alike
// is not kept again. A name is kept once for the lines in a row that show
// it (mostly all of a batch's), by the text itself: a name kept holds its
// characters, which no other name can then take the place of.
struct CostBatch
{
    static constexpr size_t kLines = 512;

    std::vector<ReadCostLine> lines;
    std::vector<char> bytes;  // the first `used` are the fields'
    size_t used = 0;
    std::vector<QString> texts;           // fields the connection gave as texts
    std::vector<QString> quantityTexts;   // quantities not whole, as shown
    std::vector<QString> timeTexts;       // times not handed as their digits, as shown
    std::vector<QString> names;
    quint16 lastName[ReadCostLine::NameCount] = {};
    // Each field's bytes of the last line that kept them, if any.
    struct Kept
    {
        quint32 at = 0;
        quint32 size = 0;
        bool held = false;
    } kept[ReadCostLine::TextCount];

    void clear()
    {
        lines.clear();
        used = 0;
        texts.clear();
        quantityTexts.clear();
        timeTexts.clear();
        names.clear();
        std::fill(std::begin(lastName), std::end(lastName), 0);
        std::fill(std::begin(kept), std::end(kept), Kept());
    }

    quint16 keepName(int which, const QString& name)
    {
        if (lastName[which] < names.size()) {
            const QString& last = names[lastName[which]];
            if (last.constData() == name.constData() && last.size() == name.size())
                return lastName[which];
        }
        names.push_back(name);
        return lastName[which] = quint16(names.size() - 1);
    }

    // A field's bytes after the line's others, or none where they are the
    // line before's.
    Q_ALWAYS_INLINE quint8 keepBytes(int field, QByteArrayView utf8)
    {
        const size_t n = size_t(utf8.size());
        Kept& k = kept[field];
        if (n >= ReadCostLine::kSame) [[unlikely]]
            return keepText(field, QString::fromUtf8(utf8));
        if (k.held && k.size == n && sameBytes(bytes.data() + k.at, utf8.data(), n))
            return ReadCostLine::kSame;
        if (bytes.size() - used < n) [[unlikely]]
            bytes.resize(std::max(bytes.size() * 2, used + n + 4096));
        copyBytes(bytes.data() + used, utf8.data(), n);
        k = {quint32(used), quint32(n), true};
        used += n;
        return quint8(n);
    }

    quint8 keepText(int field, const QString& text)
    {
        kept[field].held = false;
        texts.push_back(text);
        return ReadCostLine::kAsText;
    }
};

// A line's fields, each its bytes or its text.
struct CostFields
{
    QByteArrayView utf8;
    const QString* text = nullptr;
};

// A line's cells in the grid's columns, from the first. `bytes` and `texts`
// are where the line's fields start in the batch's bytes and texts; both
// move past them. `fields` holds the line before's, which a field the same
// as its is read as.

void writeCostLine(const CostBatch& batch, const ReadCostLine& line, size_t& bytes, size_t& texts,
                   CostFields (&fields)[ReadCostLine::TextCount], LineWriter& cell, GridLines& lines)
{
    using L = ReadCostLine;
    for (int k = 0; k < L::TextCount; ++k) {
        const quint8 size = line.sizes[k];
        if (size == L::kSame) [[likely]]
            continue;
        if (size == L::kAsText) {
            fields[k] = {{}, &batch.texts[texts++]};
        } else {
            fields[k] = {QByteArrayView(batch.bytes.data() + bytes, size), nullptr};
            bytes += size;
        }
    }
    auto text = [&](L::Text which) {
        const CostFields& f = fields[which];
        if (f.text) [[unlikely]]
            cell.text(*f.text);
        else
            cell.utf8(f.utf8);
    };
    auto price = [&] {
        if (line.quantity != 0)
            cell.money(line.price);
        else
            cell.empty();
    };
    cell.text(batch.names[line.names[L::ClassName]]);      // ColClass
    text(L::ItemName);                                      // ColItemName
    text(L::Size);                                          // the package size
    text(L::Unit);                                          // ColUnits
    price();                                                // ColPrice
    if (line.quantityText < 0)                              // ColQuantity
        cell.whole(qint64(line.quantity));
    else
        cell.text(batch.quantityTexts[size_t(line.quantityText)]);
    cell.money(line.charged);                               // ColCharges
    cell.text(batch.names[line.names[L::PerformedName]]);  // ColPerformedName
    cell.text(batch.names[line.names[L::OrderedName]]);    // ColOrderedName
    text(L::Operator);                                      // ColOperator
    if (line.timeText < 0)                                  // ColTime
        cell.time(line.digits);
    else
        cell.text(batch.timeTexts[size_t(line.timeText)]);
    cell.whole(line.itemNo);                                // ColItemNo
    text(L::ItemCode);                                      // ColItemCode
    cell.empty();                                           // ColFeeCode
    price();                                                // ColBilledPrice
    cell.money(line.costs);                                 // ColCosts
    text(L::Ordered);                                       // ColOrderedBy
    text(L::Performed);                                     // ColPerformedBy
    text(L::ClassCode);                                     // ColClassCode
    cell.empty();                                           // ColHandPriced
    text(L::InpClass);                                      // ColInpClass
    text(L::Rcpt);                                          // ColEntryMark
    cell.empty();                                           // ColUnused
    cell.whole(line.redNo);                                 // ColRedNo
    lines.endLine(line.redNo != 0 || line.quantity < 0);
}

}  // namespace

frmOrderCosts* frmOrderCosts::sharedInstance()
{
    return sharedWindow<frmOrderCosts>();
}

frmOrderCosts::frmOrderCosts(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmOrderCosts"));
    setWindowTitle(QStringLiteral("计价处理"));
    buildControls();
    buildEntry();
    Form_Load();
}

frmOrderCosts::~frmOrderCosts() = default;

void frmOrderCosts::buildControls()
{
    auto* root = new QVBoxLayout(this);
    auto box = [this](const char* name, bool readOnly = true) {
        QLineEdit* e = namedLineEdit(this, name);
        e->setReadOnly(readOnly);
        return e;
    };

    auto* header = new QFrame(this);
    header->setFrameShape(QFrame::StyledPanel);
    auto* hg = new QGridLayout(header);
    mskBedNo = box("mskBedNo", false);
    txtName = box("txtName");
    txtSex = box("txtSex");
    txtAge = box("txtAge");
    txtPatientId = box("txtPatientId");
    txtDiagonis = box("txtDiagonis");
    txtInDate = box("txtInDate");
    txtDoctor = box("txtDoctor");
    mskPrepays = box("mskPrepays");
    mskCharges = box("mskCharges");
    mskValidMoney = box("mskValidMoney");
    addLabelledRow(hg, 0, 0, QStringLiteral("床号(&B):"), mskBedNo);
    addLabelledRow(hg, 0, 2, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(hg, 0, 4, QStringLiteral("性别(&G):"), txtSex);
    addLabelledRow(hg, 0, 6, QStringLiteral("年龄(&L):"), txtAge);
    addLabelledRow(hg, 0, 8, QStringLiteral("病人ID(&I):"), txtPatientId);
    addLabelledRow(hg, 1, 0, QStringLiteral("诊断(&Z):"), txtDiagonis, 3);
    addLabelledRow(hg, 1, 4, QStringLiteral("入院日期(&U):"), txtInDate, 3);
    addLabelledRow(hg, 1, 8, QStringLiteral("经管医生(&Y):"), txtDoctor);
    addLabelledRow(hg, 2, 0, QStringLiteral("交押金(&J):"), mskPrepays);
    addLabelledRow(hg, 2, 2, QStringLiteral("支出金额(&C):"), mskCharges);
    addLabelledRow(hg, 2, 4, QStringLiteral("可用金额(&K):"), mskValidMoney);
    root->addWidget(header);

    auto* query = new QFrame(this);
    query->setFrameShape(QFrame::StyledPanel);
    auto* qh = new QHBoxLayout(query);
    dtStartDate = new QDateEdit(query);
    dtStartDate->setObjectName(QStringLiteral("dtStartDate"));
    dtStartDate->setCalendarPopup(true);
    dtStartDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtEndDate = new QDateEdit(query);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    dtEndDate->setCalendarPopup(true);
    dtEndDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    cmbItemClass = new QComboBox(query);
    cmbItemClass->setObjectName(QStringLiteral("cmbItemClass"));
    cmbClassCode = new QComboBox(query);
    cmbClassCode->setObjectName(QStringLiteral("cmbClassCode"));
    cmbClassCode->hide();
    chkZh = new QCheckBox(QStringLiteral("汇总查询"), query);
    chkZh->setObjectName(QStringLiteral("chkZh"));
    cbQuery = new QPushButton(QStringLiteral("查询[&Q]"), query);
    cbQuery->setObjectName(QStringLiteral("cbQuery"));
    lbCosts = new QLabel(QStringLiteral("共计:元"), query);
    lbCosts->setObjectName(QStringLiteral("lbCosts"));
    qh->addWidget(buddyLabel(QStringLiteral("查询时间(&T):"), dtStartDate, query));
    qh->addWidget(dtStartDate);
    qh->addWidget(buddyLabel(QStringLiteral("至(&W)"), dtEndDate, query));
    qh->addWidget(dtEndDate);
    qh->addWidget(buddyLabel(QStringLiteral("查询类别(&F):"), cmbItemClass, query));
    qh->addWidget(cmbItemClass);
    qh->addWidget(chkZh);
    qh->addWidget(cbQuery);
    qh->addWidget(lbCosts, 1);
    root->addWidget(query);

    grdCosts = new FlexGrid(this);
    grdCosts->setObjectName(QStringLiteral("grdCosts"));
    vsGrid = new FlexGrid(this);
    vsGrid->setObjectName(QStringLiteral("vsGrid"));
    vsGrid->hide();
    root->addWidget(grdCosts, 1);
    root->addWidget(vsGrid, 1);
    labHint = new QLabel(this);
    labHint->setObjectName(QStringLiteral("labHint"));
    root->addWidget(labHint);

    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const QString& caption, const char* name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    cbAdd = button(QStringLiteral("增加[&A]"), "cbAdd");
    cbDelete = button(QStringLiteral("删除[&D]"), "cbDelete");
    CmdExport = button(QStringLiteral("导入模板[&E]"), "CmdExport");
    cmdReSave = button(QStringLiteral("冲红[&R]"), "cmdReSave");
    cmdPrint = button(QStringLiteral("打印"), "cmdPrint");
    cbSave = button(QStringLiteral("保存[&S]"), "cbSave");
    cbExit = button(QStringLiteral("退出[&X]"), "cbExit");
    root->addLayout(buttons);
    resize(850, 520);

    connect(cbAdd, &QPushButton::clicked, this, [this] { cbAdd_Click(); });
    connect(cbDelete, &QPushButton::clicked, this, [this] { cbDelete_Click(); });
    connect(CmdExport, &QPushButton::clicked, this, [this] { CmdExport_Click(); });
    connect(cmdReSave, &QPushButton::clicked, this, [this] { cmdReSave_Click(); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });
    connect(cbSave, &QPushButton::clicked, this, [this] { cbSave_Click(); });
    connect(cbExit, &QPushButton::clicked, this, [this] { cbExit_Click(); });
    connect(cbQuery, &QPushButton::clicked, this, [this] { cbQuery_Click(); });
    connect(chkZh, &QCheckBox::clicked, this, [this] { chkZh_Click(); });
    connect(vsGrid, &FlexGrid::BeforeEdit, this, [this](int r, int c, bool& cancel) { vsGrid_BeforeEdit(r, c, cancel); });
    // A refusal's hint belongs to the cell it was typed into.
    connect(grdCosts, &FlexGrid::RowColChange, labHint, &QLabel::clear);
    cmbItemClass->installEventFilter(this);
    // Enter moves on as Tab does (the grid keeps its own Enter), so a bed
    // typed and confirmed loads its patient.
    enterMovesFocus(this);
    auto* guard = new ValidateGuard(this);
    guard->add(mskBedNo, [this](bool& cancel) { mskBedNo_Validate(cancel); });
    ValidateGuard::setCausesValidation(cbExit, false);
}

bool frmOrderCosts::eventFilter(QObject* watched, QEvent* event)
{
    // A key in the class box starts the choice anew: nothing stays chosen
    // that the nurse did not pick with this key.
    if (watched == cmbItemClass && event->type() == QEvent::KeyPress)
        cmbItemClass->setCurrentIndex(-1);
    return QWidget::eventFilter(watched, event);
}

void frmOrderCosts::buildEntry()
{
    ChargeEntryOptions options;
    options.columns.className = ColClass;
    options.columns.itemName = ColItemName;
    options.columns.quantity = ColQuantity;
    options.columns.classCode = ColClassCode;
    options.columns.price = ColPrice;
    options.columns.rowEnd = ColTime;
    options.columns.afterPick = ColPrice;
    options.columns.department = ColPerformedName;
    options.columns.departmentCode = ColPerformedBy;
    options.classTyping = ClassTyping::NumberOrName;
    options.refuseUnknownClass = false;
    options.ownLineFirst = false;
    options.escDrops = EscDrops::NoLine;
    options.quantityEnterToPrice = false;
    options.itemLookup = ItemLookup::ClearLine;

    ChargeEntryOwner owner;
    owner.cellEditable = [this](int row, int col) { return cellEditable(row, col); };
    owner.quantityTyped = [this](int row, QString& typed, const QString&) { return quantityTyped(row, typed); };
    owner.quantityTaken = [this](int row) { quantityTaken(row); };
    owner.itemPicked = [this](int row, const QString& classCode, const PriceItemInfo& item) {
        itemPicked(row, classCode, item);
    };
    owner.classChanged = [this](int row, const QString&) { classChanged(row); };
    owner.clearLine = [this](int row) {
        dropRowAmount(row);
        ClearCostRow(row);
    };
    owner.deleteLine = [this] { deleteKey(); };
    entry_ = new ChargeEntryGrid(grdCosts, options, owner);
}

void frmOrderCosts::Form_Load()
{
    guarded([this] { InitCostGrid(); });
    guarded([this] { InitPrintGrid(); });
    cmbItemClass->addItem(QStringLiteral("全部"));
    cmbClassCode->addItem(QStringLiteral("Code"));
    for (const PriceClass& c : gPriceClasses) {
        cmbItemClass->addItem(c.ClassName);
        cmbClassCode->addItem(c.ClassCode);
    }
    cmbItemClass->setCurrentIndex(-1);
    dtStartDate->setDate(QDate::currentDate());
    dtEndDate->setDate(QDate::currentDate());
    LastBedNo.clear();
    cmdReSave->setEnabled(hasRight(QLatin1Char('H')));
    EnableCostEntry(false);
}

void frmOrderCosts::InitCostGrid()
{
    entry_->setClasses(gPriceClasses);
    // The class list: each class by its position, shown by name and number.
    QString classList;
    for (std::size_t i = 0; i < gPriceClasses.size(); ++i)
        classList += QStringLiteral("|#%1;%2\t%1").arg(i + 1).arg(gPriceClasses[i].ClassName);
    const QByteArray classListUtf8 = classList.toUtf8();
    const int L = flexAlignLeftCenter, R = flexAlignRightCenter, G = flexAlignGeneral;
    const GridColumn columns[CostColumns] = {
        {"类别", 800, "", L, false, classListUtf8.constData()},
        {"项目名称", 2500, "", L},
        {"规格", 1200, "", L},
        {"单位", 600, "", L},
        {"单价", 1300, "#####0.00", R},
        {"数量", 1000, "9990.099", R},
        {"金额", 1300, "###0.00", R},
        {"执行科室", 1600, "", L},
        {"申请科室", 1600, "", L, true},
        {"划价员", 800, "", L},
        {"计价时间", 2000, "YYYY-MM-DD HH:MM:SS", L},
        {"序号", -1, "", L, true},
        {"类别代码", -1, "", L, true},
        {"费用代码", -1, "", L, true},
        {"费用单价", -1, "", L, true},
        {"病人费用", -1, "", L, true},
        {"开单科室代码", -1, "", G, true},
        {"执行科室代码", -1, "", L, true},
        {"类别分类", -1, "", G, true},
        {"手动划价", -1, "", G, true},
        {"结算类型", -1, "", G, true},
        {"", -1, "", G, true},
        {"", -1, "", G, true},
        {"", -1, "", G, true},
    };
    if (grdCosts->Rows() < 1)
        grdCosts->setRows(1);
    grdCosts->setFixedCols(0);
    setGridColumns(*grdCosts, columns);
    grdCosts->setSelectionMode(flexSelectionByRow);
    grdCosts->setHighLight(flexHighlightNever);
    grdCosts->setEditable(flexEDKbdMouse);
    grdCosts->setCellAlignment(0, 0, 0, ColTime, flexAlignCenterCenter);
}

void frmOrderCosts::InitPrintGrid()
{
    const int R = flexAlignRightCenter, G = flexAlignGeneral;
    const GridColumn columns[SummaryColumns] = {
        {"", -1, "", G, true},
        {"打印", 800},
        {"类别", 1500},
        {"名称", 2500},
        {"规格", 900},
        {"数量", 1000, "", R},
        {"单位", 800, "", R},
        {"单价", 1000, "###,##0.00", R},
        {"应收", 1500, "###,##0.00", R},
        {"实收", 1500, "###,##0.00", R},
        {"执行科室", 1500},
        {"计价时间", 2000},
    };
    vsGrid->setRows(1);
    setGridColumns(*vsGrid, columns);
    vsGrid->setFixedCols(1);
    vsGrid->setSelectionMode(flexSelectionByRow);
    vsGrid->setCellAlignment(0, 0, 0, 9, flexAlignCenterCenter);
    vsGrid->setColDataType(SumPrint, flexDTBoolean);
    vsGrid->setEditable(flexEDKbdMouse);
    vsGrid->setMergeCells(flexMergeFree);
    vsGrid->setMergeCol(SumClass, true);
}

void frmOrderCosts::vsGrid_BeforeEdit(int row, int col, bool& cancel)
{
    // Only an item row's print mark is the nurse's to change.
    cancel = col != SumPrint || vsGrid->IsSubtotal(row);
}

void frmOrderCosts::EnableCostEntry(bool enabled)
{
    cbAdd->setEnabled(enabled);
    cbDelete->setEnabled(enabled);
    cbSave->setEnabled(enabled);
    CmdExport->setEnabled(enabled);
}

// ---- the patient ------------------------------------------------------------------------

void frmOrderCosts::setMskBedNoText(const QString& text)
{
    mskBedNo->setText(text);
}

bool frmOrderCosts::hasTypedRows() const
{
    // A row added and left blank holds nothing to lose.
    for (int r = 1; r < grdCosts->Rows(); ++r)
        if (isEnteredRow(r)
            && !(grdCosts->TextMatrix(r, ColClassCode).isEmpty() && grdCosts->TextMatrix(r, ColItemCode).isEmpty()
                 && Trim(grdCosts->TextMatrix(r, ColQuantity)).isEmpty()))
            return true;
    return false;
}

bool frmOrderCosts::mayDropTypedRows(const QString& action)
{
    if (!hasTypedRows())
        return true;
    // No is the default: Enter pressed by habit keeps the rows.
    return MsgBox(QStringLiteral("还有未保存的计价行，%1将放弃这些行，是否继续？").arg(action),
                  vbYesNo + vbQuestion + vbDefaultButton2, kTitle)
           == vbYes;
}

void frmOrderCosts::clearSheet()
{
    grdCosts->setRows(1);
    vsGrid->setRows(1);
    costsTotal_ = Currency();
    lbCosts->setText(QStringLiteral("共计:元"));
    labHint->clear();
}

void frmOrderCosts::dropPatient()
{
    patient_ = LoadedPatient();
    shownPatientId_.clear();
    shownVisitId_ = 0;
    for (QLineEdit* box : {txtName, txtSex, txtAge, txtPatientId, txtDiagonis, txtInDate, txtDoctor, mskPrepays,
                           mskCharges, mskValidMoney})
        box->clear();
    clearSheet();
}

void frmOrderCosts::showMoney(const LoadedPatient& money)
{
    showWholeText(mskPrepays, Format(QVariant::fromValue(money.prepayments), kMoneyFormat));
    showWholeText(mskCharges, Format(QVariant::fromValue(money.totalCharges), kMoneyFormat));
    showWholeText(mskValidMoney, Format(QVariant::fromValue(money.validMoney), kMoneyFormat));
}

void frmOrderCosts::refreshMoney()
{
    guarded([this] {
        auto assistant = createOrRaise<OrdersAssistant>(QStringLiteral("cbSave_Click"), kTitle);
        const std::optional<LoadedPatient> now = patientById(*assistant, patient_.patientId, patient_.visitId);
        if (!now)
            return;
        patient_.prepayments = now->prepayments;
        patient_.totalCharges = now->totalCharges;
        patient_.validMoney = now->validMoney;
        showMoney(patient_);
    });
}

void frmOrderCosts::mskBedNo_Validate(bool& cancel)
{
    if (mskBedNo->text().isEmpty())
        return;
    const QString bed = Trim(mskBedNo->text());
    if (bed == LastBedNo)
        return;
    const QString previousBed = LastBedNo;
    if (!wardSetOrTold(kTitle)) {
        cancel = true;
        return;
    }
    LastBedNo = bed;
    // The sheet stays with the patient whose typed rows it holds.
    const auto keepPatient = [&] {
        LastBedNo = previousBed;
        mskBedNo->setText(previousBed);
    };
    WaitCursor wait;
    guarded([&] {
        auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(-1, kTitle, QStringLiteral("mskBedNo_validate 不能创建对象 Quillan.OrdersAssistant"));
        std::optional<LoadedPatient> found = patientByBed(*assistant, gSysParam.Ward_Code, bed);
        if (!found) {
            wait.restore();
            MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
            if (!mayDropTypedRows(QStringLiteral("换病人")))
                return keepPatient();
            // Nothing of the patient shown before stays under an empty bed.
            dropPatient();
            cancel = true;
            EnableCostEntry(false);
            return;
        }
        const bool otherPatient = found->patientId != shownPatientId_ || found->visitId != shownVisitId_;
        if (otherPatient && hasTypedRows()) {
            wait.restore();
            if (!mayDropTypedRows(QStringLiteral("换病人")))
                return keepPatient();
        }
        cmbItemClass->setCurrentIndex(-1);
        patient_ = std::move(*found);
        if (otherPatient) {
            clearSheet();
            shownPatientId_ = patient_.patientId;
            shownVisitId_ = patient_.visitId;
        }
        txtName->setText(patient_.name);
        txtSex->setText(patient_.sex);
        txtAge->setText(patient_.ageText);
        txtPatientId->setText(patient_.patientId);
        txtDiagonis->setText(patient_.diagnosis);
        txtInDate->setText(patient_.admissionTime.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        txtDoctor->setText(patient_.doctorInCharge);
        showMoney(patient_);
        const QVariant& settled = patient_.settledIndicator;
        EnableCostEntry(!(settled.isNull() || CInt(settled) == 1));
        if (!CheckChargeBalance(patient_.patientId, patient_.visitId, bed, QString())) {
            cbAdd->setEnabled(false);
            CmdExport->setEnabled(false);
            cbSave->setEnabled(false);
        }
    });
}

// ---- the grid's editing -----------------------------------------------------------------

bool frmOrderCosts::cellEditable(int row, int col)
{
    const QString itemNo = grdCosts->TextMatrix(row, ColItemNo);
    if (Val(itemNo) != 0)
        return false;
    if (Trim(grdCosts->TextMatrix(row, ColOperator)) != Trim(gUser.UserName))
        return false;
    const QString mark = grdCosts->TextMatrix(row, ColEntryMark);
    if (!(IsNumeric(mark) && Val(mark) == 0))
        return false;
    if (col != ColClass && isDrugChargeClass(grdCosts->TextMatrix(row, ColClassCode)))
        return false;
    if (col == ColCharges || col == ColOperator)
        return false;
    if ((col == ColSpec || col == ColUnits || col == ColPrice) && grdCosts->TextMatrix(row, ColHandPriced) != "1")
        return false;
    if (col == ColPrice && !gSwMaterialCost)
        return false;
    // The amount the row counts in the total now, which a new quantity replaces.
    oldAmount_ = col == ColQuantity ? amountOf(grdCosts->TextMatrix(row, ColCharges)) : Currency();
    return true;
}

bool frmOrderCosts::quantityTyped(int row, const QString& typed)
{
    const bool nonPositiveAllowed = hasRight(QLatin1Char('F'));
    if (IsNumeric(typed) && (nonPositiveAllowed || Val(typed) > 0)) {
        labHint->clear();
        return true;
    }
    labHint->setText(quantityRefusedHint(grdCosts->TextMatrix(row, ColQuantity), nonPositiveAllowed));
    return false;
}

void frmOrderCosts::setRowAmounts(int row)
{
    CalcFeeRate(patient_.chargeType, grdCosts->TextMatrix(row, ColClassCode), grdCosts->TextMatrix(row, ColItemCode));
    const RowAmounts a = rowAmounts(Val(grdCosts->TextMatrix(row, ColPrice)),
                                    Val(grdCosts->TextMatrix(row, ColQuantity)), gFeeRate);
    grdCosts->setTextMatrix(row, ColCharges, a.charges.toString());
    grdCosts->setTextMatrix(row, ColCosts, a.costs.toString());
}

void frmOrderCosts::showTotal()
{
    lbCosts->setText(totalCaption(costsTotal_));
}

void frmOrderCosts::quantityTaken(int row)
{
    guarded([&] {
        costsTotal_ -= oldAmount_;
        setRowAmounts(row);
        costsTotal_ += amountOf(grdCosts->TextMatrix(row, ColCharges));
        oldAmount_ = Currency();
        showTotal();
    });
}

void frmOrderCosts::itemPicked(int row, const QString&, const PriceItemInfo& item)
{
    // The row's amount leaves the total with its old item and comes back with
    // the new one, so the total always holds what the rows show.
    const Currency before = amountOf(grdCosts->TextMatrix(row, ColCharges));
    grdCosts->setTextMatrix(row, ColItemCode, item.ItemCode);
    grdCosts->setTextMatrix(row, ColItemName, item.ItemName);
    grdCosts->setTextMatrix(row, ColSpec, item.ItemSpec);
    grdCosts->setTextMatrix(row, ColUnits, item.Units);
    grdCosts->setTextMatrix(row, ColPrice, item.Price.toString());
    grdCosts->setTextMatrix(row, ColOperator, gUser.UserName);
    grdCosts->setTextMatrix(row, ColOrderedBy, patient_.deptCode);
    grdCosts->setTextMatrix(row, ColOrderedName, GetDeptName(patient_.deptCode));
    grdCosts->setTextMatrix(row, ColInpClass, item.ClassOnInpRcpt);
    setRowAmounts(row);
    const QString loginDept = GetDeptName(gLaunch.DeptCode);
    if (!Trim(loginDept).isEmpty()) {
        grdCosts->setTextMatrix(row, ColPerformedName, loginDept);
        grdCosts->setTextMatrix(row, ColPerformedBy, gLaunch.DeptCode);
    }
    if (item.Price == Currency())
        grdCosts->setTextMatrix(row, ColHandPriced, QStringLiteral("1"));
    const Currency after = amountOf(grdCosts->TextMatrix(row, ColCharges));
    if (after != before) {
        costsTotal_ += after - before;
        showTotal();
    }
}

void frmOrderCosts::dropRowAmount(int row)
{
    const QString amount = grdCosts->TextMatrix(row, ColCharges);
    if (amount.isEmpty())
        return;
    costsTotal_ -= amountOf(amount);
    grdCosts->setTextMatrix(row, ColCharges, QString());
    showTotal();
}

void frmOrderCosts::classChanged(int row)
{
    dropRowAmount(row);
    ClearCostRow(row);
}

void frmOrderCosts::ClearCostRow(int row)
{
    for (int c : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14})
        grdCosts->setTextMatrix(row, c, QString());
}

void frmOrderCosts::MoveToNextCostCell()
{
    entry_->moveToNextCell();
}

void frmOrderCosts::deleteKey()
{
    const int row = grdCosts->RowSel();
    if (row < 1 || row >= grdCosts->Rows() || grdCosts->IsSubtotal(row)
        || !grdCosts->TextMatrix(row, ColItemNo).isEmpty())
        return;
    if (!grdCosts->TextMatrix(row, ColCharges).isEmpty())
        costsTotal_ -= amountOf(grdCosts->TextMatrix(row, ColCharges));
    showTotal();
    grdCosts->RemoveItem(row);
}

// ---- new rows and the save --------------------------------------------------------------

void frmOrderCosts::cbAdd_Click()
{
    const int row = grdCosts->Rows();
    grdCosts->setRows(row + 1);
    const QString deptName = GetDeptName(patient_.deptCode);
    grdCosts->setTextMatrix(row, ColOrderedName, deptName);
    grdCosts->setTextMatrix(row, ColPerformedName, deptName);
    grdCosts->setTextMatrix(row, ColOrderedBy, patient_.deptCode);
    grdCosts->setTextMatrix(row, ColPerformedBy, patient_.deptCode);
    grdCosts->setTextMatrix(row, ColOperator, gUser.UserName);
    grdCosts->setTextMatrix(row, ColTime,
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:00")));
    grdCosts->setTextMatrix(row, ColEntryMark, QStringLiteral("0"));
    grdCosts->setRow(row);
    grdCosts->setCol(ColClass);
    grdCosts->setFocus();
}

bool frmOrderCosts::CheckCostRows(int row)
{
    const CostRowTexts texts{grdCosts->TextMatrix(row, ColClassCode), grdCosts->TextMatrix(row, ColItemCode),
                             grdCosts->TextMatrix(row, ColQuantity), grdCosts->TextMatrix(row, ColPrice)};
    const std::optional<QString> fault = costRowFault(texts, hasRight(QLatin1Char('F')));
    if (!fault)
        return true;
    MsgBox(QStringLiteral("第") + QString::number(row) + *fault, vbInformation, QStringLiteral("错误"));
    return false;
}

void frmOrderCosts::paintRow(int row, const QColor& color, bool back)
{
    if (back)
        grdCosts->setCellBackColor(row, 0, row, ColPerformedBy, color);
    else
        grdCosts->setCellForeColor(row, 0, row, ColPerformedBy, color);
}

void frmOrderCosts::cbSave_Click()
{
    // A second press (or a double click) while the save runs sends nothing:
    // each row is sent once, and its item number marks it saved at once.
    if (saving_ || !patient_.isLoaded())
        return;
    saving_ = true;
    const auto done = qScopeGuard([this] { saving_ = false; });

    Currency newTotal;
    std::vector<ChargeLine> lines;
    for (int r = 1; r < grdCosts->Rows(); ++r) {
        const int status = grdCosts->RowStatus(r);
        if (status != 0 && status != flexRowEdited)
            continue;
        if (!CheckCostRows(r))
            return;
        if (status != flexRowEdited || !Trim(grdCosts->TextMatrix(r, ColItemNo)).isEmpty())
            continue;
        auto cell = [&](int c) { return Trim(grdCosts->TextMatrix(r, c)); };
        ChargeLine line;
        line.row = r;
        line.classCode = cell(ColClassCode);
        line.itemName = cell(ColItemName);
        line.itemCode = cell(ColItemCode);
        line.itemSpec = cell(ColSpec);
        line.quantity = float(Val(cell(ColQuantity)));
        line.units = cell(ColUnits);
        line.orderedBy = cell(ColOrderedBy);
        line.performedBy = cell(ColPerformedBy);
        if (!guarded([&] {
                line.costs = amountOf(cell(ColCosts));
                line.charges = amountOf(cell(ColCharges));
            }))
            return;
        newTotal += line.costs;
        lines.push_back(std::move(line));
    }

    WaitCursor wait;
    bool fits = true;
    if (!guarded([&] { fits = !GetSetting3Switch() || newRowsFitValidMoney(patient_, newTotal); }) || !fits)
        return;
    if (lines.empty())
        return;

    const SaveOutcome outcome = sendChargeLines(patient_, LastBedNo, gLaunch.CostOperator, lines,
                                                [this](int row, qint32 itemNo) {
                                                    grdCosts->setTextMatrix(row, ColItemNo, QString::number(itemNo));
                                                    // Refused by an earlier save, stored now.
                                                    paintRow(row, QColor(), true);
                                                });
    for (int row : outcome.refused)
        paintRow(row, kRed, true);
    // The header shows the account as the saved rows left it.
    if (outcome.saved > 0)
        refreshMoney();
    wait.restore();
    if (outcome.failure) {
        AppError told = *outcome.failure;
        told.Description += QStringLiteral("\n第%1行未保存；此前已保存%2行，其后的行未保存。")
                                .arg(outcome.failedRow)
                                .arg(outcome.saved);
        ShowError(told);
        return;
    }
    MsgBox(saveSummary(outcome), vbOKOnly, QStringLiteral("提示"));
}

Currency frmOrderCosts::enteredAmount() const
{
    Currency sum;
    for (int r = 1; r < grdCosts->Rows(); ++r)
        if (isEnteredRow(r))
            sum += amountOf(grdCosts->TextMatrix(r, ColCharges));
    return sum;
}

bool frmOrderCosts::isEnteredRow(int row) const
{
    return !grdCosts->IsSubtotal(row) && Trim(grdCosts->TextMatrix(row, ColItemNo)).isEmpty()
           && grdCosts->TextMatrix(row, ColEntryMark) == QStringLiteral("0");
}

void frmOrderCosts::CmdExport_Click()
{
    if (!patient_.isLoaded())
        return;
    const Currency before = enteredAmount();
    {
        // A picker of its own for each import: it writes the ticked items of
        // a template into the grid while it is open.
        frmMbXz picker(this);
        picker.Mvrvsfg = grdCosts;
        picker.PatDeptcode = patient_.deptCode;
        picker.PatChargeType = patient_.chargeType;
        picker.exec();
    }
    // Imported rows are priced as typed ones are, to the cent at the fee
    // rate, and count in the total like them.
    guarded([this, before] {
        for (int r = 1; r < grdCosts->Rows(); ++r)
            if (isEnteredRow(r) && !grdCosts->TextMatrix(r, ColItemCode).isEmpty())
                setRowAmounts(r);
        const Currency after = enteredAmount();
        if (after != before) {
            costsTotal_ += after - before;
            showTotal();
        }
    });
}

// ---- the queries ------------------------------------------------------------------------

void frmOrderCosts::cbQuery_Click()
{
    if (Trim(patient_.patientId).isEmpty())
        return;
    WaitCursor wait;
    guarded([&] {
        const int index = cmbItemClass->currentIndex();
        const QString code = index >= 0 && index < cmbClassCode->count() ? cmbClassCode->itemText(index) : QString();
        const BillQuery q = billQuery(dtStartDate->date(), dtEndDate->date(), cmbItemClass->currentText(), code);
        if (chkZh->isChecked()) {
            Recordset rs = queryClassSummary(patient_, q);
            FillCostSummary(rs);
        } else {
            InitCostGrid();
            FillCostDetails(q);
        }
    });
}

namespace {

// The detail list's columns that may repeat down an item's run: all but
// the line's number (those left empty repeat at no cost). Lines of one
// order billed at once share their time and amounts too.
constexpr quint32 repeatingCostColumns()
{
    return ((quint32(1) << CostColumns) - 1) & ~(quint32(1) << ColItemNo);
}

// A detail list's lines and their writer, apart from any other memory.
struct alignas(64) CostLinesWritten
{
    CostLinesWritten() : lines(CostColumns, GridLines::Repeats{ColItemName, repeatingCostColumns()}), cell(lines) {}

    GridLines lines;
    LineWriter cell;
    char apart[64] = {};
};

}  // namespace

void frmOrderCosts::FillCostDetails(const BillQuery& query)
{
    // A long stay lists a hundred thousand lines: they come one at a time,
    // read by position, and a class's or department's name is looked up once.
    enum { Class, Name, PackageSize, Unit, Amount, Costs, Charges, Performed, Ordered, Operator, Time, ItemNo, ItemCode,
           InpClass, Rcpt, RedNo, Price };
    CodeNames classNames(GetPriceClassName);
    CodeNames performedNames(GetDeptName);
    CodeNames orderedNames(GetDeptName);
    LastCodeName className(classNames), performedName(performedNames), orderedName(orderedNames);
    // Each line written where the grid's packed row is made, cell by cell
    // from the first column: the grid takes the rows over once every line
    // is read (it must know how many rows it gets before it takes the
    // first). A line shown red is marked.
    // Most lines repeat the item, names and codes of the line above, which
    // they keep once.
    // The lines are written on a thread of their own, batch by batch, while
    // the statement reads on: a long stay's list then takes about as long as
    // reading its rows. That thread makes them, in memory of its own: memory
    // it writes a line beside memory the reading writes a line would make
    // each wait for the other's cache.
    std::unique_ptr<CostLinesWritten> written;
    auto writeBatch = [&written](CostBatch& batch) {
        if (!written)
            written = std::make_unique<CostLinesWritten>();
        size_t bytes = 0, text = 0;
        CostFields fields[ReadCostLine::TextCount];
        for (const ReadCostLine& line : batch.lines)
            writeCostLine(batch, line, bytes, text, fields, written->cell, written->lines);
    };
    // Declared after the lines, so that a reading that fails stops that
    // thread before the lines go; a list of less than a batch starts none.
    HandOver<CostBatch> handOver(writeBatch);
    CostBatch batch;
    batch.lines.reserve(CostBatch::kLines);
    Currency total;
    {
        // The list only shows its times, so they may come as the store's
        // own texts (no time-zone conversion a line).
        const DateText::StoredDateDigits asStored;
        eachBillDetail(patient_, query, [&](RowShape::ShapedRow& row) {
            using L = ReadCostLine;
            // The numbers first, in the order a failing one is met in; the
            // texts never fail.
            L& line = batch.lines.emplace_back();
            line.quantity = row.Dbl(Amount);
            line.costs = row.Cur(Costs);
            line.charged = row.Cur(Charges);
            QDateTime date;
            const std::optional<quint64> digits = row.DateOrDigits(Time, date);
            line.digits = digits.value_or(0);
            line.timeText = -1;
            if (!digits) {
                batch.timeTexts.push_back(date.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                line.timeText = qint32(batch.timeTexts.size() - 1);
            }
            line.itemNo = row.Lng(ItemNo);
            line.redNo = row.Lng(RedNo);
            line.price = billedUnitPrice(row.Cur(Price), line.costs, line.quantity);
            // A whole quantity (the most) is written as its digits, any
            // other to the four places the account keeps.
            line.quantityText = -1;
            if (!(line.quantity == std::trunc(line.quantity) && std::abs(line.quantity) < 1e15)) {
                batch.quantityTexts.push_back(BillQuantity::ofStored(line.quantity).toString());
                line.quantityText = qint32(batch.quantityTexts.size() - 1);
            }
            // Read once each, in the order of the line's fields, and kept
            // at once: a field's bytes last until the next is read.
            QByteArrayView bytes;
            auto keep = [&](L::Text k, int field) __attribute__((always_inline)) {
                line.sizes[k] = row.Utf8(field, bytes) ? batch.keepBytes(k, bytes) : batch.keepText(k, row.Text(field));
            };
            auto keepNamed = [&](L::Text k, int field, LastCodeName& names, L::Name name) {
                if (row.Utf8(field, bytes)) {
                    line.names[name] = batch.keepName(name, names.of(bytes));
                    line.sizes[k] = batch.keepBytes(k, bytes);
                } else {
                    const QString text = row.Text(field);
                    line.names[name] = batch.keepName(name, names.of(text));
                    line.sizes[k] = batch.keepText(k, text);
                }
            };
            keepNamed(L::ClassCode, Class, className, L::ClassName);
            keep(L::ItemName, Name);
            keep(L::Size, PackageSize);
            keep(L::Unit, Unit);
            keepNamed(L::Performed, Performed, performedName, L::PerformedName);
            keepNamed(L::Ordered, Ordered, orderedName, L::OrderedName);
            keep(L::Operator, Operator);
            keep(L::ItemCode, ItemCode);
            keep(L::InpClass, InpClass);
            keep(L::Rcpt, Rcpt);
            total += line.charged;
            if (batch.lines.size() == CostBatch::kLines) {
                handOver.hand(std::move(batch));
                batch = handOver.spare().value_or(CostBatch());
                batch.clear();
                batch.lines.reserve(CostBatch::kLines);
            }
        });
    }
    // Every batch handed over written, then the last one here.
    handOver.finish();
    writeBatch(batch);
    GridLines& lines = written->lines;
    grdCosts->setRows(1);
    costsTotal_ = total;
    // Each line may end a run of its item, which gets a subtotal row below.
    grdCosts->reserveRows(1 + 2 * int(lines.size()));
    grdCosts->refillRows(1, int(lines.size()), [&](int row) {
        const size_t i = size_t(row - 1);
        if (PackedTexts packed = lines.takeRow(i); !packed.isNull()) {
            grdCosts->setPackedRow(row, std::move(packed));
            return;
        }
        QStringView cells[CostColumns];
        QStringView view;
        lines.take(i, cells, &view);
        grdCosts->setRowTexts(row, cells, CostColumns, view);
    });
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines.marked(i))
            paintRow(int(i) + 1, kRed, false);
    grdCosts->setSubtotalPosition(flexSTBelow);
    // The quantity and amount of each run of one item, in one pass.
    SubtotalRequest quantities;
    quantities.groupOnCol = ColItemName;
    quantities.totalOnCol = ColQuantity;
    quantities.format = QStringLiteral("###");
    quantities.backColor = kLightCyan;
    quantities.caption = QStringLiteral("%s合计");
    SubtotalRequest amounts = quantities;
    amounts.totalOnCol = ColCharges;
    amounts.format = QStringLiteral("##0.00");
    grdCosts->Subtotal({quantities, amounts});
    showTotal();
}

void frmOrderCosts::FillCostSummary(Recordset& rs)
{
    vsGrid->setRows(1);
    costsTotal_ = Currency();
    auto f = [&rs](const char* name) { return rs.Fields(QString::fromLatin1(name)).Value(); };
    auto text = [](const QVariant& v) { return v.isNull() ? QString() : CStr(v); };
    vsGrid->refillRows(1, rs.RecordCount(), [&](int row) {
        QString cells[SummaryColumns];
        cells[SumPrint] = QStringLiteral("1");
        cells[SumClass] = GetPriceClassName(text(f("item_class")));
        cells[SumSpec] = text(f("Item_Spec"));
        cells[SumName] = text(f("Item_Name"));
        cells[SumUnits] = text(f("Unit"));
        cells[SumPrice] = moneyText(f("Price"));
        const QVariant quantity = f("Amount");
        cells[SumQuantity] =
            quantity.isNull() ? QString() : BillQuantity::ofStored(FieldValue::Dbl(quantity)).toString();
        cells[SumCosts] = moneyText(f("costs"));
        const QVariant charges = f("Charges");
        cells[SumCharges] = moneyText(charges);
        cells[SumPerformed] = GetDeptName(text(f("performed_by")));
        const QVariant time = f("Billing_Time");
        cells[SumTime] = time.isNull() ? QString() : CDate(time).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        vsGrid->setRowTexts(row, cells, SummaryColumns);
        if (!charges.isNull())
            costsTotal_ += CCur(charges);
        rs.MoveNext();
    });
    vsGrid->setSubtotalPosition(flexSTBelow);
    vsGrid->Subtotal(flexSTSum, SumClass, SumCosts, QStringLiteral("##0.00"), kLightCyan, QColor(), false,
                     QStringLiteral("%s合计"));
    vsGrid->Subtotal(flexSTSum, SumClass, SumCharges, QStringLiteral("##0.00"), kLightCyan, QColor(), false,
                     QStringLiteral("%s合计"));
    showTotal();
}

void frmOrderCosts::chkZh_Click()
{
    const bool summary = chkZh->isChecked();
    for (QPushButton* b : {cbAdd, cbDelete, CmdExport, cmdReSave, cbSave})
        b->setVisible(!summary);
    grdCosts->setVisible(!summary);
    vsGrid->setVisible(summary);
}

// ---- deleting and reversing -------------------------------------------------------------

void frmOrderCosts::cbDelete_Click()
{
    guarded([&] {
        auto rule = CreateObjectAs<InpAcctRule>(QString::fromLatin1(InpAcctRule::ProgId));
        if (!rule)
            throw AppError(-1, kTitle, QStringLiteral("CbDelete_Click 不能创建对象 Kessaly.InpAcctRule"));
        const int row = grdCosts->RowSel();
        if (row < 1 || row >= grdCosts->Rows() || grdCosts->IsSubtotal(row))
            return;
        const QString itemNo = grdCosts->TextMatrix(row, ColItemNo);
        if (gSysParam.CostSheetOn) {
            if (Trim(grdCosts->TextMatrix(row, ColOperator)) != Trim(gLaunch.CostOperator)
                && !hasRight(QLatin1Char('D'))) {
                MsgBox(QStringLiteral("不能删除他人录入的计价单"), vbExclamation, kTitle);
                return;
            }
            // A settled line (one with a receipt) is the billing office's:
            // its money has been accounted for and is not given back here.
            const QString receipt = receiptOf(row);
            if (!itemNo.isEmpty() && !receipt.isEmpty()) {
                MsgBox(QStringLiteral("此项目已结算(收据号%1)，不能删除！").arg(receipt), vbExclamation, kTitle);
                return;
            }
            if (!itemNo.isEmpty()) {
                qint16 visit = patient_.visitId;
                rule->DeletePatsBill(patient_.patientId, visit, CLng(Val(itemNo)), gUser.UserName);
            }
        } else {
            if (!itemNo.isEmpty()) {
                MsgBox(QStringLiteral("当前设置为：不能删除计价单项目！"), vbExclamation, kTitle);
                return;
            }
            if (grdCosts->TextMatrix(row, ColOperator).isEmpty())
                return;
        }
        if (!grdCosts->TextMatrix(row, ColCharges).isEmpty())
            costsTotal_ -= amountOf(grdCosts->TextMatrix(row, ColCharges));
        showTotal();
        grdCosts->RemoveItem(row);
    });
}

QString frmOrderCosts::receiptOf(int row) const
{
    // Column 21 holds the receipt number on a listed row and the entry mark
    // 0 on a row entered here.
    const QString mark = Trim(grdCosts->TextMatrix(row, ColEntryMark));
    return mark == QStringLiteral("0") ? QString() : mark;
}

void frmOrderCosts::cmdReSave_Click()
{
    if (MsgBox(QStringLiteral("确定要冲红此计价单项目？"), vbOKCancel + vbQuestion, kTitle) == vbCancel)
        return;
    guarded([&] {
        const int row = grdCosts->RowSel();
        if (row < 1 || row >= grdCosts->Rows() || grdCosts->IsSubtotal(row))
            return;
        const QString itemNo = grdCosts->TextMatrix(row, ColItemNo);
        if (!hasRight(QLatin1Char('H'))) {
            if (!itemNo.isEmpty())
                MsgBox(QStringLiteral("您没有权限冲红计价单项目！"), vbQuestion, kTitle);
            return;
        }
        // A reversal line carries the number of the line it cancels, as
        // that line carries its: it is not reversible, and was never reversed.
        if (wholeOf(grdCosts->TextMatrix(row, ColRedNo)) != 0 && Val(grdCosts->TextMatrix(row, ColQuantity)) < 0) {
            MsgBox(QStringLiteral("此项目是冲红记录，不能冲红！"), vbQuestion, kTitle);
            return;
        }
        if (wholeOf(grdCosts->TextMatrix(row, ColRedNo)) != 0) {
            MsgBox(QStringLiteral("此项目已冲红！"), vbQuestion, kTitle);
            return;
        }
        if (itemNo.isEmpty() || wholeOf(grdCosts->TextMatrix(row, ColQuantity)) <= 0)
            return;
        redReverseCharge(patient_, qint32(wholeOf(itemNo)), gUser.UserName);
        if (!grdCosts->TextMatrix(row, ColCharges).isEmpty())
            costsTotal_ -= amountOf(grdCosts->TextMatrix(row, ColCharges));
        showTotal();
        paintRow(row, kRed, false);
        // Marked at once, so the same row is not reversed a second time.
        grdCosts->setTextMatrix(row, ColRedNo, QStringLiteral("1"));
    });
}

// ---- the charge list --------------------------------------------------------------------

void frmOrderCosts::cmdPrint_Click()
{
    if (vsGrid->Rows() < 2)
        return;
    guarded([&] {
        const int rows = vsGrid->Rows();
        TableRows body(size_t(rows), QStringList(9, QString()));
        Currency total;
        int k = 0;
        for (int r = 1; r < rows; ++r) {
            const QString mark = vsGrid->TextMatrix(r, SumPrint);
            if (!(IsNumeric(mark) && Val(mark) == 1) || vsGrid->TextMatrix(r, SumName).isEmpty())
                continue;
            int c = 0;
            for (int col : {SumClass, SumName, SumSpec, SumQuantity, SumUnits, SumPrice, SumCharges, SumPerformed,
                            SumTime})
                body[size_t(k)][c++] = vsGrid->TextMatrix(r, col);
            total += Currency::fromDouble(Val(vsGrid->TextMatrix(r, SumCharges)));
            ++k;
        }
        body[size_t(k)][0] = QStringLiteral("合计");
        body[size_t(k)][6] = total.toString();

        FrmPrintPre preview(this);
        PrintSurface& p = preview.vsPrint();
        p.setMarginLeft(800);
        p.setMarginRight(500);
        p.setOrientation(2);
        p.setMarginTop(2000);
        p.setMarginBottom(1000);
        p.setHdrFontSize(15);
        p.setHdrFontName(QStringLiteral("宋体"));
        p.setHdrFontBold(true);
        p.setHeader(QStringLiteral("|住院病人清单")
                    + chargeListPatientLine(txtPatientId->text(), txtName->text(), cmbItemClass->currentText()));
        p.setFontName(QStringLiteral("宋体"));
        p.setFontSize(11);
        p.StartDoc();
        p.StartTable();
        p.setTableBorder(tbAll);
        p.AddTableArray(QStringLiteral("0.7<in|1.9<in|0.5<in|0.5>in|0.5>in|0.7>in|0.7>in|0.8>in|1.1<in"),
                        QStringLiteral("类别|名称|规格|数量|单位|单价|实收金额|执行科室|计价时间;"), body, 0, 0,
                        false);
        p.setTableCell(tcAlign, 0, 0, 0, 7, 4);
        p.setTableCell(tcAlign, 1, 0, rows, 8, 3);
        p.setTableCell(tcAlign, 1, 4, rows, 4, 5);
        p.setTableCell(tcAlign, 1, 6, rows, 7, 5);
        p.setTableCell(tcRowHeight, 0, 0, rows, 8, QStringLiteral("0.20in"));
        p.EndTable();
        p.EndDoc();
        preview.exec();
    });
}

void frmOrderCosts::cbExit_Click()
{
    close();
}

void frmOrderCosts::closeEvent(QCloseEvent* event)
{
    if (mayDropTypedRows(QStringLiteral("退出")))
        event->accept();
    else
        event->ignore();
}
