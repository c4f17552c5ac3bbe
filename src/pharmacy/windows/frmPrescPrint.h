#pragma once

#include "core/LoadedPatient.h"
#include "core/SharedWindow.h"

#include <QWidget>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValidateGuard;

// Dispensed prescriptions (已发药处方打印): the drugs the pharmacy dispensed
// on a patient's Chinese or western prescriptions in a date range, with
// totals, and their print-out.
class frmPrescPrint : public QWidget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmPrescPrint(QWidget* parent = nullptr);
    ~frmPrescPrint() override;

    static frmPrescPrint* sharedInstance();
    // No patient or prescriptions shown, the bed and id boxes empty, the bed
    // box focused; the dates and choices stay.
    void openAsNew() override;

    QGroupBox* Frame2 = nullptr;
    QLineEdit* mskBedNo = nullptr;
    QLineEdit* mskPatientID = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLabel* Label14 = nullptr;  // charge type
    QLineEdit* txtPassDept = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QRadioButton* OptZY = nullptr;
    QRadioButton* OptXY = nullptr;
    QCheckBox* chkCFQ = nullptr;
    QPushButton* cmdQuary = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdQP = nullptr;
    QPushButton* cmdExit = nullptr;
    FlexGrid* vsDetail = nullptr;

    void Init();
    void ClearALL();
    void mskBedNo_Validate(bool& cancel);
    void mskPatientID_Validate(bool& cancel);
    void cmdQuary_Click();
    void cmdPrint_Click();

    // The patient the list is for; empty id when none is loaded.
    const LoadedPatient& patient() const { return patient_; }

private:
    void showPatient(const LoadedPatient& p, bool fillBed);
    void clearRows();
    void loadPatient(bool byBed, bool& cancel);
    ValidateGuard* guard_ = nullptr;
    LoadedPatient patient_;
};
