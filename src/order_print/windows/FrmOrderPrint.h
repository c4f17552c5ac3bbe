#pragma once

#include "core/LoadedPatient.h"
#include "core/PatientBoxes.h"
#include "core/SharedWindow.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QRadioButton;
class ValidateGuard;

// 病人医嘱打印: the small start window of order-sheet printing. The nurse finds
// a patient by bed or by patient id, keeps the sheets' paper and lines per
// page, and opens the order-sheet printing window for the patient.
class FrmOrderPrint : public QWidget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit FrmOrderPrint(QWidget* parent = nullptr);
    ~FrmOrderPrint() override;

    static FrmOrderPrint* sharedInstance();
    // No patient, the bed box empty and focused, 床号 chosen; the paper and
    // lines per page stay as the nurse left them.
    void openAsNew() override;

    QString PatientID;
    qint16 VisitID = 0;
    const LoadedPatient& patient() const { return patient_; }

    QRadioButton* Option1 = nullptr;   // 床号
    QRadioButton* Option2 = nullptr;   // 病人ID
    QLineEdit* mskBedNo = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtPatientId = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QLineEdit* mskPrepays = nullptr;
    QLineEdit* mskCharges = nullptr;
    QLineEdit* mskValidMoney = nullptr;
    QRadioButton* Option4 = nullptr;   // A4空打
    QRadioButton* Option3 = nullptr;   // 16开空打
    QLineEdit* Text4 = nullptr;        // 打印行数
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdExit = nullptr;

    void mskBedNo_Validate(bool& cancel);
    void cmdSave_Click();
    // Opens the order-sheet printing window for the patient; it is returned
    // (shown, modal) for the caller's sake.
    QWidget* cmdPrint_Click();
    void cmdExit_Click();

private:
    void Form_Load();
    PatientBoxes patientBoxes() const;
    void showPatient(const LoadedPatient& patient);
    void forgetPatient();

    LoadedPatient patient_;
    ValidateGuard* guard_ = nullptr;
};
