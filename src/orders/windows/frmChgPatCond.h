#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class ValidateGuard;
struct ConditionEntry;
struct PatientCondition;

// 修改病人情况: a nurse finds one in-patient of the ward by bed or by patient
// id and changes his nursing class, condition, doctor in charge and the time
// of his last operation. Saving keeps the window open, so several patients
// can be changed one after another.
class frmChgPatCond : public QDialog
{
    Q_OBJECT
public:
    explicit frmChgPatCond(QWidget* parent = nullptr);
    ~frmChgPatCond() override;

    QGroupBox* Frame1 = nullptr;
    QLineEdit* mskBedNo = nullptr;
    QLineEdit* txtPatientId = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* cmbNurseClass = nullptr;
    QComboBox* cmbCondition = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QLineEdit* txtLastOperTime = nullptr;
    QPushButton* cbSave = nullptr;
    QPushButton* cbCancel = nullptr;

    // The patient the last lookup found: empty and 0 when none.
    const QString& currentPatientId() const { return curPatientId; }
    qint16 currentVisitId() const { return curVisitId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadLists();
    void validateBedNo(bool& cancel);
    void validatePatientId(bool& cancel);
    void validateDoctor(bool& cancel);
    void showPatient(const PatientCondition& patient);
    void ClearPatientFields();
    // The patient and his shown facts forgotten; the bed and id boxes kept.
    void forgetPatient();
    ConditionEntry shownEntry() const;
    bool ValidateCondition();
    void save();

    ValidateGuard* guard_ = nullptr;
    QString curPatientId;
    qint16 curVisitId = 0;
    // The doctor box's text when it got the focus: an unchanged box is not
    // looked up again.
    QString oldDoctor;
};
