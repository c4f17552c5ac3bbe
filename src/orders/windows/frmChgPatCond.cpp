/*
 * Builds the nurses' dialog for changing an in-patient's nursing class, condition, doctor and last
 * operation time, and drives the lookups and saving in PatientCondition. Typing a bed or a patient
 * id runs a validation that finds the patient and fills both groups through showPatient; a failed
 * lookup clears the patient and refuses the entry. The patient id and visit found are held in
 * curPatientId and curVisitId, and save sends those rather than the box texts, so the change is
 * stored for the last patient found. Every server call runs inside guarded, with a wait cursor
 * that is restored before any message box.
 */
#include "orders/windows/frmChgPatCond.h"

#include "core/ComboShortcuts.h"
#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/PickCode.h"
#include "core/SharedRecords.h"
#include "orders/PatientCondition.h"
#include "platform/DialogParts.h"
#include "platform/Twips.h"
#include "platform/UiServices.h"
#include "platform/UiValidate.h"
#include "servers/PickerServices.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QComboBox* newList(QWidget* parent, const char* name)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    // Not editable, so the nurse can only pick a listed entry; with nothing selected currentText
    // is empty, which checkConditionEntry refuses.
    list->setEditable(false);
    return list;
}

} // namespace

frmChgPatCond::frmChgPatCond(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmChgPatCond"));
    setWindowTitle(QStringLiteral("修改病人情况"));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    mskBedNo = namedLineEdit(Frame1, "mskBedNo");
    txtPatientId = namedLineEdit(Frame1, "txtPatientId");
    // The patient's facts are shown, not typed.
    txtName = readOnlyBox(Frame1, "txtName");
    txtSex = readOnlyBox(Frame1, "txtSex");
    txtAge = readOnlyBox(Frame1, "txtAge");
    txtDiagonis = readOnlyBox(Frame1, "txtDiagonis");

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    cmbNurseClass = newList(Frame2, "cmbNurseClass");
    cmbCondition = newList(Frame2, "cmbCondition");
    txtDoctor = namedLineEdit(Frame2, "txtDoctor");
    txtLastOperTime = namedLineEdit(Frame2, "txtLastOperTime");
    keepRoomForTime(txtLastOperTime);

    cbSave = namedControl<QPushButton>(this, "cbSave", QStringLiteral("保存[&S]"));
    cbCancel = namedControl<QPushButton>(this, "cbCancel", QStringLiteral("取消[&C]"));

    auto* patient = new QGridLayout(Frame1);
    addLabelledRow(patient, 0, 0, QStringLiteral("床号(&B):"), mskBedNo);
    addLabelledRow(patient, 0, 2, QStringLiteral("病人ID(&I):"), txtPatientId);
    addLabelledRow(patient, 1, 0, QStringLiteral("姓名(&N):"), txtName);
    addLabelledRow(patient, 1, 2, QStringLiteral("性别(&X):"), txtSex);
    addLabelledRow(patient, 2, 0, QStringLiteral("年龄(&A):"), txtAge);
    addLabelledRow(patient, 3, 0, QStringLiteral("诊断(&Z):"), txtDiagonis, 3);

    auto* condition = new QGridLayout(Frame2);
    addLabelledRow(condition, 0, 0, QStringLiteral("护理等级(&H):"), cmbNurseClass);
    addLabelledRow(condition, 0, 2, QStringLiteral("病情状态(&Q):"), cmbCondition);
    addLabelledRow(condition, 1, 0, QStringLiteral("经管医生(&D):"), txtDoctor);
    addLabelledRow(condition, 1, 2, QStringLiteral("最后一次手术时间(&T):"), txtLastOperTime);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbSave);
    buttons->addWidget(cbCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame1);
    layout->addWidget(Frame2);
    layout->addLayout(buttons);

    // The nurse goes from the patient to the four facts and on to saving;
    // the shown-only patient fields and cancelling come last.
    setTabChain({mskBedNo, txtPatientId, cmbNurseClass, cmbCondition, txtDoctor, txtLastOperTime, cbSave,
                 txtName, txtSex, txtAge, txtDiagonis, cbCancel});
    // A button with the focus takes its own Enter.
    enterMovesFocus(this);

    // The three validations are tied to their boxes here; each one sets cancel when it refuses the
    // entry.
    guard_ = new ValidateGuard(this);
    guard_->add(mskBedNo, [this](bool& cancel) { validateBedNo(cancel); });
    guard_->add(txtPatientId, [this](bool& cancel) { validatePatientId(cancel); });
    guard_->add(txtDoctor, [this](bool& cancel) { validateDoctor(cancel); });
    // Backing out of the dialog never runs a lookup, nor a refusal of one.
    ValidateGuard::setCausesValidation(cbCancel, false);
    // The filter records the doctor text on entry and selects the whole operation time, so that
    // typing replaces it.
    txtDoctor->installEventFilter(this);
    txtLastOperTime->installEventFilter(this);

    connect(cbSave, &QPushButton::clicked, this, &frmChgPatCond::save);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);

    loadLists();
    makeFixedSizeDialog(this);
}

frmChgPatCond::~frmChgPatCond() = default;

void frmChgPatCond::loadLists()
{
    // A failure in the first load leaves the lambda before the second list is asked for; the
    // selections below are cleared either way.
    guarded([&] {
        WaitCursor wait;
        const QStringList classes = nursingClassNames();
        cmbNurseClass->addItems(classes);
        const QStringList statuses = patientStatusNames();
        cmbCondition->addItems(statuses);
    });
    // A patient's own values select the entries once he is found.
    cmbNurseClass->setCurrentIndex(-1);
    cmbCondition->setCurrentIndex(-1);
}

bool frmChgPatCond::eventFilter(QObject* watched, QEvent* event)
{
    // Saving the doctor text on FocusIn lets validateDoctor skip the lookup when the nurse leaves
    // the name unchanged; the event is still passed on, so the box takes its focus as usual.
    if (event->type() == QEvent::FocusIn) {
        if (watched == txtDoctor)
            oldDoctor = txtDoctor->text();
        else if (watched == txtLastOperTime)
            txtLastOperTime->selectAll();
    }
    return QDialog::eventFilter(watched, event);
}

void frmChgPatCond::showPatient(const PatientCondition& patient)
{
    // The found patient's id and visit are held for saving before the shown fields are filled;
    // SelectComboText is given the patient's stored class and condition.
    curPatientId = patient.patientId;
    curVisitId = patient.visitId;
    txtName->setText(patient.name);
    txtSex->setText(patient.sex);
    txtAge->setText(patient.age);
    txtDiagonis->setText(patient.diagnosis);
    SelectComboText(cmbNurseClass, patient.nursingClass);
    SelectComboText(cmbCondition, patient.condition);
    txtDoctor->setText(patient.doctor);
    txtLastOperTime->setText(patient.lastOperation);
}

// Clears the held patient and the shown facts but leaves the bed and id boxes, so a refused bed
// stays in its box to be corrected.
void frmChgPatCond::forgetPatient()
{
    curPatientId.clear();
    curVisitId = 0;
    for (QLineEdit* box : {txtName, txtSex, txtAge, txtDiagonis, txtDoctor, txtLastOperTime})
        box->clear();
    cmbNurseClass->setCurrentIndex(-1);
    cmbCondition->setCurrentIndex(-1);
}

// Also empties both lookup boxes; the id validation uses it when the typed id finds nothing
// usable.
void frmChgPatCond::ClearPatientFields()
{
    forgetPatient();
    mskBedNo->clear();
    txtPatientId->clear();
}

void frmChgPatCond::validateBedNo(bool& cancel)
{
    // An empty bed box passes without a lookup and leaves the shown patient as it is; when
    // wardSetOrTold returns false there is no ward to search, so the patient is forgotten and the
    // entry refused.
    if (mskBedNo->text().trimmed().isEmpty())
        return;
    if (!wardSetOrTold(windowTitle())) {
        forgetPatient();
        cancel = true;
        return;
    }
    guarded([&] {
        WaitCursor wait;
        const std::optional<PatientCondition> patient = conditionPatientByBed(gSysParam.Ward_Code, mskBedNo->text());
        // For an empty bed the shown patient is cleared, so a save cannot go to the patient of an
        // earlier bed.
        if (!patient) {
            wait.restore();
            MsgBox(QStringLiteral("空床,请重新输入床号"), vbCritical, QStringLiteral("错误"));
            forgetPatient();
            cancel = true;
            return;
        }
        // The id box is filled from the found row, so both lookup boxes name the same patient.
        txtPatientId->setText(patient->patientId);
        showPatient(*patient);
    });
}

void frmChgPatCond::validatePatientId(bool& cancel)
{
    guarded([&] {
        // Unlike in the bed check, the wait cursor is set before the empty test; a blank id passes
        // without a lookup.
        WaitCursor wait;
        if (txtPatientId->text().trimmed().isEmpty())
            return;
        const QString typed = txtPatientId->text();
        const std::optional<PatientCondition> patient = conditionPatientById(typed);
        if (!patient) {
            wait.restore();
            reportNotFound(QStringLiteral("在院病人ID"), typed);
            ClearPatientFields();
            cancel = true;
            return;
        }
        // Both department codes are trimmed before comparing, so surrounding blanks on either side
        // do not refuse the ward's own patient.
        if (patient->deptCode.trimmed() != gLaunch.DeptCode.trimmed()) {
            wait.restore();
            MsgBox(QStringLiteral("该病人非本科室病人！"), vbCritical, QStringLiteral("修改病人信息"));
            ClearPatientFields();
            cancel = true;
            return;
        }
        // The bed box is filled from the id lookup, which is why that lookup asks for the place
        // fields.
        mskBedNo->setText(patient->bedNo);
        showPatient(*patient);
    });
}

void frmChgPatCond::validateDoctor(bool& cancel)
{
    // The doctor box may not be left empty; a text equal to the one saved on entry is not looked
    // up again, so an accepted name is not searched as an input code.
    if (txtDoctor->text().isEmpty()) {
        MsgBox(QStringLiteral("医生必须输入!"), vbOKOnly, QStringLiteral("提示"));
        cancel = true;
        return;
    }
    if (txtDoctor->text() == oldDoctor)
        return;
    guarded([&] {
        WaitCursor wait;
        Recordset doctors = doctorsByInputCode(txtDoctor->text());
        // No match clears the box, one match takes its Name directly, and several open the code
        // picker, where closing it without a choice refuses the entry.
        if (doctors.RecordCount() == 0) {
            wait.restore();
            MsgBox(QStringLiteral("医院无此医生，请重新输入!"), vbOKOnly);
            txtDoctor->clear();
            cancel = true;
        } else if (doctors.RecordCount() == 1) {
            txtDoctor->setText(doctors.Fields(QStringLiteral("Name")).Text());
        } else {
            // The list opens below the box, a little to its left, kept on the screen.
            const QPoint box = txtDoctor->mapToGlobal(QPoint(0, 0));
            // Two box heights below the box's top is one height below its bottom.
            const QPoint topLeft(qMax(0, box.x() - twipsToPixels(1000)), box.y() + 2 * txtDoctor->height());
            wait.restore();
            if (const std::optional<CodeChoice> choice = PickerServices::instance().chooseCodeAt(
                    doctors, QStringLiteral("DOCTORS"), doctors.RecordCount(), topLeft))
                txtDoctor->setText(choice->ItemName);
            else
                cancel = true;
        }
        // Reached after every branch that does not raise, including after the picker.
        doctors.Close();
    });
}

// The patient comes from the held id and visit, not from the boxes, which may show a typed bed or
// id that was never looked up.
ConditionEntry frmChgPatCond::shownEntry() const
{
    ConditionEntry entry;
    entry.patientId = curPatientId;
    entry.visitId = curVisitId;
    entry.nursingClass = cmbNurseClass->currentText();
    entry.condition = cmbCondition->currentText();
    entry.doctor = txtDoctor->text();
    entry.lastOperation = txtLastOperTime->text();
    return entry;
}

bool frmChgPatCond::ValidateCondition()
{
    // True only when checkConditionEntry finds nothing; a refusal is shown and the focus goes to
    // its field. A raised failure leaves accepted false, so the save stops.
    bool accepted = false;
    guarded([&] {
        const std::optional<ConditionRefusal> refusal = checkConditionEntry(shownEntry());
        if (!refusal) {
            accepted = true;
            return;
        }
        MsgBox(refusal->message, vbCritical, QStringLiteral("错误"));
        switch (refusal->field) {
        case ConditionRefusal::Patient:
            mskBedNo->setFocus();
            break;
        case ConditionRefusal::LastOperation:
            txtLastOperTime->selectAll();
            txtLastOperTime->setFocus();
            break;
        case ConditionRefusal::NursingClass:
            cmbNurseClass->setFocus();
            break;
        case ConditionRefusal::Condition:
            cmbCondition->setFocus();
            break;
        }
    });
    return accepted;
}

void frmChgPatCond::save()
{
    // The checks are the window's own and quick; the hourglass is for the
    // server, and a refusal's box is not shown under it.
    if (!ValidateCondition())
        return;
    // A failure raised by saveCondition leaves the lambda before the success box; the dialog is
    // not closed on success either, so the nurse can change another patient or cancel.
    guarded([&] {
        WaitCursor wait;
        // The change time is taken once, to whole seconds, just before the store.
        saveCondition(shownEntry(), conditionChangeTime());
        wait.restore();
        // Only reached once the store has taken the change.
        MsgBox(QStringLiteral("修改成功！"), vbInformation, QStringLiteral("提示"));
    });
}
