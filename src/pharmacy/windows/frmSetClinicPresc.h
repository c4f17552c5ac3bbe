#pragma once

#include "core/interfaces/PharmacyWindows.h"
#include "core/SharedWindow.h"

#include <QString>
#include <QWidget>

class FlexGrid;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class ValidateGuard;

// The ward's clinical prescriptions (开临床处方): a patient of the ward by bed,
// his header (id, name, sex, age, doctor, diagnosis, charges and usable
// money) and the numbers of his prescriptions.
class frmSetClinicPresc : public QWidget, public ClinicPrescTarget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmSetClinicPresc(QWidget* parent = nullptr);
    ~frmSetClinicPresc() override;

    static frmSetClinicPresc* sharedInstance();
    // No patient, as laid out, the bed box focused.
    void openAsNew() override;

    QString PatientID;
    qint16 VisitID = 0;

    QLineEdit* txtBedNo = nullptr;
    QLabel* lblPatientId = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblSex = nullptr;
    QLabel* lblAge = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QLineEdit* CobDiag = nullptr;
    QLabel* lblUsable = nullptr;
    QLabel* lblCharge = nullptr;
    QTabWidget* SSTab1 = nullptr;
    QPushButton* cmdSave = nullptr;   // 保存(F5), which has no action
    FlexGrid* VsPrescList = nullptr;
    QPushButton* cmdExit = nullptr;

    // ClinicPrescTarget
    void setPatientID(const QString& patientId) override { PatientID = patientId; }
    void setVisitID(qint16 visitId) override { VisitID = visitId; }
    void GetBedNo() override;
    void setTxtBedNoText(const QString& text) override;
    void TxtBedNo_Validate(bool& cancel) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void loadPrescriptions(const QString& patientId);
    void resetToLayout();
    ValidateGuard* guard_ = nullptr;
    QString lastBed_;
};
