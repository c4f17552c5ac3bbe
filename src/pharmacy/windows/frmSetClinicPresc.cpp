/*
 * Runs the ward's clinical prescription window. A header shows the patient found by bed number,
 * and a two-page tab holds, on its first page, the numbers of his prescriptions. Leaving the bed
 * box runs TxtBedNo_Validate, which finds the ward patient, fills the header and loads his
 * prescription numbers through PrescManager. GetBedNo starts from a PatientID set through
 * ClinicPrescTarget, finds his bed and then runs the same check. lastBed_ is the state they share:
 * a bed equal to it is not looked up again, so openAsNew and closeEvent clear it along with
 * resetToLayout.
 */
#include "pharmacy/windows/frmSetClinicPresc.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/SharedRecords.h"
#include "core/SharedWindow.h"
#include "pharmacy/windows/PharmacyWidgets.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/PrescManager.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Makes a value label with a minimum width of 1200 twips, so an empty field still keeps its place
// in the header.
QLabel* shownLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(twipsToPixels(1200));
    // Its caption's Alt letter (or a click) reaches it, to select and copy.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

frmSetClinicPresc* frmSetClinicPresc::sharedInstance()
{
    return sharedWindow<frmSetClinicPresc>();
}

void frmSetClinicPresc::openAsNew()
{
    // The patient, his visit and the last bed are all forgotten, so any bed typed next is looked
    // up.
    PatientID.clear();
    VisitID = 0;
    lastBed_.clear();
    resetToLayout();
    focusWithTextSelected(txtBedNo);
}

frmSetClinicPresc::frmSetClinicPresc(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSetClinicPresc"));
    setWindowTitle(QStringLiteral("开临床处方"));

    auto* header = new QGroupBox(this);
    header->setObjectName(QStringLiteral("Frame1"));
    txtBedNo = namedLineEdit(header, "txtBedNo");
    lblPatientId = shownLabel(header, "lblPatientId");
    lblName = shownLabel(header, "lblName");
    lblSex = shownLabel(header, "lblSex");
    lblAge = shownLabel(header, "lblAge");
    txtDoctor = readOnlyBox(header, "txtDoctor");
    CobDiag = readOnlyBox(header, "CobDiag");
    lblUsable = shownLabel(header, "lblUsable");
    lblCharge = shownLabel(header, "lblCharge");
    auto* g = new QGridLayout(header);
    addLabelledRow(g, 0, 0, QStringLiteral("床号(&B)"), txtBedNo);
    addLabelledRow(g, 0, 2, QStringLiteral("病人ID(&I)"), lblPatientId);
    addLabelledRow(g, 0, 4, QStringLiteral("姓名(&N)"), lblName);
    addLabelledRow(g, 0, 6, QStringLiteral("性别(&S)"), lblSex);
    addLabelledRow(g, 0, 8, QStringLiteral("年龄(&A)"), lblAge);
    addLabelledRow(g, 1, 0, QStringLiteral("开方医生(&Y)"), txtDoctor);
    addLabelledRow(g, 1, 2, QStringLiteral("诊断(&D)"), CobDiag, 3);
    addLabelledRow(g, 1, 6, QStringLiteral("可用金额(&K)"), lblUsable);
    addLabelledRow(g, 1, 8, QStringLiteral("支出金额(&Z)"), lblCharge);

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* ordinary = new QWidget;
    ordinary->setObjectName(QStringLiteral("pageOrdinary"));
    cmdSave = namedControl<QPushButton>(ordinary, "cmdSave", QStringLiteral("保存(F5)"));
    VsPrescList = new FlexGrid(ordinary);
    VsPrescList->setObjectName(QStringLiteral("VsPrescList"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSave);
    buttons->addStretch();
    auto* ordinaryLayout = new QVBoxLayout(ordinary);
    ordinaryLayout->addLayout(buttons);
    ordinaryLayout->addWidget(VsPrescList, 1);
    auto* preparations = new QWidget;
    preparations->setObjectName(QStringLiteral("pagePreparations"));
    auto* kinds = new QGroupBox(QStringLiteral("制剂"), preparations);
    auto* details = new QGroupBox(QStringLiteral("制剂明细"), preparations);
    cmdExit = namedControl<QPushButton>(details, "cmdExit", QStringLiteral("退出(&X)"));
    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->addStretch();
    detailsLayout->addWidget(cmdExit, 0, Qt::AlignRight);
    auto* preparationsLayout = new QHBoxLayout(preparations);
    preparationsLayout->addWidget(kinds, 1);
    preparationsLayout->addWidget(details, 1);
    SSTab1->addTab(ordinary, QStringLiteral("普通处方"));
    SSTab1->addTab(preparations, QStringLiteral("制剂处方"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(SSTab1, 1);
    resize(twipsToPixels(12000), twipsToPixels(8000));

    // Enter after a bed moves on, and the patient loads, as in every window
    // with a bed box.
    enterMovesFocus(this);
    // The bed check runs when the focus leaves the box. 退出 is exempt, so the window can close with
    // an unknown bed typed.
    guard_ = new ValidateGuard(this);
    guard_->add(txtBedNo, [this](bool& cancel) { TxtBedNo_Validate(cancel); });
    ValidateGuard::setCausesValidation(cmdExit, false);
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);

    resetToLayout();
}

frmSetClinicPresc::~frmSetClinicPresc() = default;

void frmSetClinicPresc::resetToLayout()
{
    txtBedNo->clear();
    for (QLabel* label : {lblPatientId, lblName, lblSex, lblAge, lblUsable, lblCharge})
        label->clear();
    txtDoctor->clear();
    CobDiag->clear();
    // The list is set to 10 columns and 50 rows, with a fixed heading row and first column. Column
    // 1 of each data row is blanked.
    VsPrescList->setCols(10);
    VsPrescList->setRows(50);
    VsPrescList->setFixedRows(1);
    VsPrescList->setFixedCols(1);
    VsPrescList->setEditable(0);
    for (int r = 1; r < VsPrescList->Rows(); ++r)
        VsPrescList->setTextMatrix(r, 1, QString());
    // Nothing picks a page: the window opens on the last, as laid out.
    SSTab1->setCurrentIndex(1);
}

void frmSetClinicPresc::closeEvent(QCloseEvent* event)
{
    // Opened again for the same bed, the window loads the patient anew
    // rather than showing an empty header.
    lastBed_.clear();
    resetToLayout();
    event->accept();
}

void frmSetClinicPresc::setTxtBedNoText(const QString& text)
{
    txtBedNo->setText(text);
}

void frmSetClinicPresc::GetBedNo()
{
    guarded([this] {
        const std::optional<LoadedPatient> found =
            findWardPatient(PatientBy::Id, Trim(PatientID), false, noOrderServer("GetBedNo"));
        if (!found) {
            PatientID.clear();
            VisitID = 0;
            return;
        }
        PatientID = found->patientId;
        VisitID = found->visitId;
        txtBedNo->setText(found->bedNo);
        // The found bed goes into the box and the normal bed check loads the header; the cancel
        // value it sets is not read.
        bool cancel = true;
        TxtBedNo_Validate(cancel);
    });
}

void frmSetClinicPresc::TxtBedNo_Validate(bool& cancel)
{
    const QString typed = txtBedNo->text();
    // The bed last loaded, or an empty box: nothing is looked up, and cancel is cleared so the
    // focus may leave.
    if (typed == lastBed_ || typed.isEmpty()) {
        cancel = false;
        return;
    }
    // Set before the lookup. For example, bed 12 not found sets lastBed_ to 12 and cancel to true;
    // leaving again with 12 returns at once with cancel false.
    lastBed_ = Trim(typed);
    // Without gSwPrescAdd the save button is disabled. Nothing in this window enables it again.
    if (!gSwPrescAdd)
        cmdSave->setEnabled(false);
    // A stored figure of the patient or of his prescriptions that cannot be
    // read is told once, naming him; the rest of what he has loads.
    std::optional<LoadedPatient> found;
    StoredFaultsTold faults(windowTitle(), [&] {
        // A fault message names the patient once he is found, and the bed before that.
        return found ? patientNamed(*found) : QStringLiteral("床号%1的病人").arg(lastBed_);
    });
    guarded([&] {
        found = findWardPatient(PatientBy::Bed, lastBed_, true, noOrderServer("TxtBedNo_Validate"));
        if (!found) {
            // On a failed lookup the charge, usable money and diagnosis are left showing.
            for (QLabel* label : {lblName, lblSex, lblAge, lblPatientId})
                label->clear();
            txtDoctor->clear();
            cancel = true;
            return;
        }
        WaitCursor wait;
        showStoredText(lblName, found->name);
        showStoredText(lblSex, found->sex);
        showStoredText(lblAge, found->ageText);
        showStoredText(lblPatientId, found->patientId);
        txtDoctor->setText(found->doctorInCharge);
        lblCharge->setText(found->totalCharges.toString());
        lblUsable->setText(found->validMoney.toString());
        CobDiag->setText(found->diagnosis);
        loadPrescriptions(found->patientId);
    });
}

void frmSetClinicPresc::loadPrescriptions(const QString& patientId)
{
    const QString id = Trim(patientId);
    // A blank id leaves the list as it was.
    if (id.isEmpty())
        return;
    std::unique_ptr<PrescManager> manager = createOrRaise<PrescManager>(QStringLiteral("TxtBedNo_Validate"));
    Recordset rs = manager->FindPrescByPat(id);
    // The list is cut to its heading row, then grows one row per record, with Presc_No in column
    // 0.
    VsPrescList->setRows(1);
    for (; !rs.Eof(); rs.MoveNext()) {
        const int row = VsPrescList->Rows();
        VsPrescList->setRows(row + 1);
        VsPrescList->setTextMatrix(row, 0, rs.Fields(QStringLiteral("Presc_No")).Text());
    }
}
