#include "core/frmCode.h"

#include "core/ErrorReporter.h"
#include "platform/Keys.h"
#include "platform/ReportList.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "platform/DialogParts.h"

#include <QVBoxLayout>

#include <array>

namespace {

// Which fields of a dictionary's rows fill the four columns.
struct Dictionary
{
    const char* name;       // upper case
    const char* inputCode;  // column 1, the row's own text
    const char* name2;      // column 2
    const char* code;       // column 3
    const char* extra;      // column 4 (hidden); nullptr when the dictionary has none
    bool redWhenNotStandard; // an alias (extra value 0) shows its input code in red
    bool doctorsOnly;       // rows whose Job is not 医生 are not offered
};

// First match wins, in this order.
constexpr std::array<Dictionary, 15> kDictionaries{{
    {"PHAMNAME", "input_Code", "pham_name", "Pham_Code", "std_indicator", true, false},
    {"DOCTORS", "input_Code", "Name", "Dept_Code", nullptr, false, true},
    {"MISE", "Input", "MiseOrdTemName", "MiseOrdTempNo", nullptr, false, false},
    {"SUPPLYNAME", "input_Code", "Supplier_Name", "Supplier_Code", nullptr, false, false},
    {"AREANAME", "input_Code", "area_Name", "area_Code", nullptr, false, false},
    {"COUNTRYNAME", "input_Code", "country_name", "country_Code", nullptr, false, false},
    {"UNITNAME", "input_Code", "unit_Name", "unit_Code", nullptr, false, false},
    {"PRICENAME", "input_Code", "Item_Name", "Item_Code", "std_indicator", true, false},
    {"DEPTNAME", "input_Code", "dept_name", "Dept_Code", nullptr, false, false},
    {"NATIONSNAME", "input_Code", "Nation_Name", "nation_Code", nullptr, false, false},
    {"CLINICITEMNAME", "input_Code", "Item_Name", "Item_Code", nullptr, false, false},
    {"OPERATION", "input_Code", "operation_name", "operation_code", "operation_scale", false, false},
    {"STAFF", "input_Code", "Name", "Job", "Title", false, false},
    {"ANES", "input_Code", "anaesthesia_Name", "anaesthesia_Code", nullptr, false, false},
    {"DIAGAFTEROPER", "input_Code", "Diagnosis_name", "diagnosis_Code", nullptr, false, false},
}};

const Dictionary* findDictionary(const QString& upperName)
{
    for (const Dictionary& d : kDictionaries)
        if (upperName == QLatin1String(d.name))
            return &d;
    return nullptr;
}

QString field(const Recordset& rs, const char* name)
{
    return rs.Fields(QString::fromLatin1(name)).Text();
}

// A Null job is no doctor; the comparison is exact, as the staff table stores it.
bool isDoctor(const Recordset& rs)
{
    const QVariant job = rs.Fields(QStringLiteral("Job")).Value();
    return job.isValid() && !job.isNull() && CStr(job) == QStringLiteral("医生");
}

bool isNumberZero(const QVariant& value)
{
    return value.isValid() && !value.isNull() && IsNumeric(value) && CDbl(value) == 0.0;
}

// The hidden column of a partly filled row may hold anything; a value that is
// no 16-bit whole number gives 0 rather than stopping the choice half-way.
qint16 aliasNumber(const QString& text)
{
    try {
        return CInt(text);
    } catch (const AppError&) {
        return 0;
    }
}

} // namespace

frmCode::frmCode(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCode"));
    setWindowTitle(QStringLiteral("查询编码"));

    lvListView = new ReportList(this);
    lvListView->setObjectName(QStringLiteral("lvListView"));
    lvListView->setFullRowSelect(true);
    lvListView->setHideSelection(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvListView);

    resize(twipsToPixels(7200), twipsToPixels(4200));
    makeFixedSizeDialog(this);

    // The list fills the window, so its width is the window's.
    const int listTwips = pixelsToTwips(width());
    lvListView->addColumnHeader(QStringLiteral("助记符"), listTwips * 16 / 100, ReportList::lvwColumnLeft);
    lvListView->addColumnHeader(QStringLiteral("       名     称"), listTwips * 50 / 100,
                                ReportList::lvwColumnLeft);
    lvListView->addColumnHeader(QStringLiteral(" 代 码"), listTwips * 20 / 100, ReportList::lvwColumnLeft);
    lvListView->addColumnHeader(QStringLiteral("别名"), 0);

    connect(lvListView, &ReportList::KeyDown, this, &frmCode::listKeyDown);
    connect(lvListView, &ReportList::DblClick, this, [this] {
        int key = vbKeyReturn;
        listKeyDown(key, 0);
    });
}

frmCode::~frmCode() = default;

void frmCode::GetItems2()
{
    lvListView->clearItems();
    try {
        const Dictionary* dict = findDictionary(UCase(NtName));
        while (!Nts.Eof()) {
            if (!dict) {
                ReportListItem* row = lvListView->addItem(Nts.Fields(1).Text());
                row->setSubItems(1, Nts.Fields(2).Text());
                row->setSubItems(2, Nts.Fields(3).Text());
            } else if (!dict->doctorsOnly || isDoctor(Nts)) {
                ReportListItem* row = lvListView->addItem(field(Nts, dict->inputCode));
                row->setSubItems(1, field(Nts, dict->name2));
                row->setSubItems(2, field(Nts, dict->code));
                if (dict->extra) {
                    row->setSubItems(3, field(Nts, dict->extra));
                    if (dict->redWhenNotStandard
                        && isNumberZero(Nts.Fields(QString::fromLatin1(dict->extra)).Value()))
                        row->setForeColor(QColor(255, 0, 0));
                }
            }
            Nts.MoveNext();
        }
        if (lvListView->count() > 0) {
            lvListView->setSelectedIndex(1);
            lvListView->item(1)->ensureVisible();
        }
    } catch (...) {
        const AppError error = currentError();
        unsetCursor();
        MsgBox(error.Description, vbOKOnly, errorBoxTitle(error));
    }
}

void frmCode::listKeyDown(int& keyCode, int /*shift*/)
{
    if (keyCode == vbKeyReturn || keyCode == vbKeySpace) {
        keyCode = 0;
        ReportListItem* row = lvListView->selectedItem();
        if (!row) {
            OK = false;
            reject();
            return;
        }
        inputCode = row->Text();
        ItemName = row->subItems(1);
        ItemCode = row->subItems(2);
        // Only these two dictionaries carry a number there; compared as
        // written, so a name given in lower case leaves AliasId alone.
        if (NtName == QLatin1String("PHAMNAME") || NtName == QLatin1String("OPERATION"))
            AliasId = aliasNumber(row->subItems(3));
        OK = true;
        accept();
    } else if (keyCode == vbKeyEscape) {
        keyCode = 0;
        OK = false;
        reject();
    }
}
