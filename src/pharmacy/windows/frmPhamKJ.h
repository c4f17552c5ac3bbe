#pragma once

#include "pharmacy/AntibacterialRegister.h"
#include "core/SharedWindow.h"

#include <QWidget>

class FlexGrid;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class ValidateGuard;

// The perioperative antibacterial register (围手术期预防性抗菌药物病人登记):
// a patient by bed or id, the operation, register rows added by hand or from
// the patient's drug orders, saved, queried, deleted and printed.
class frmPhamKJ : public QWidget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmPhamKJ(QWidget* parent = nullptr);
    ~frmPhamKJ() override;

    static frmPhamKJ* sharedInstance();
    // The screen cleared as 清屏 clears it, without asking (the window was
    // closed), and the bed box focused; the dates chosen stay.
    void openAsNew() override;

    QGroupBox* Frame1 = nullptr;
    QLineEdit* mskBedNo = nullptr;
    QLineEdit* mskPatientID = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtDept = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtDiagonis = nullptr;  // the operation, typed
    QCheckBox* chkDate = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* cmdDR = nullptr;
    QPushButton* CmdNew = nullptr;
    QPushButton* cmdDelete = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClear = nullptr;
    FlexGrid* grdOrderList = nullptr;

    void mskBedNo_Validate(bool& cancel);
    void mskPatientID_Validate(bool& cancel);
    void cmdQuery_Click();
    void CmdNew_Click();
    void cmdDR_Click();
    void cmdDelete_Click();
    void cmdSave_Click();
    void cmdClear_Click();
    void cmdPrint_Click();

    // The loaded patient: id empty and visit 0 when none.
    QString patientId() const { return patientId_; }
    qint16 visitId() const { return visitId_; }


private:
    // No rows, no patient, every box empty.
    void clearScreen();
    void InitRegisterGrid();
    void FillRegisterGrid(const std::vector<AntibacterialRegister::Row>& rows);
    std::vector<AntibacterialRegister::Row> gridRows() const;
    bool patientLoaded() const { return !patientId_.isEmpty() && visitId_ != 0; }
    bool refuseWithoutPatientOrOperation();
    void loadPatient(bool byBed, bool& cancel);

    ValidateGuard* guard_ = nullptr;
    QString patientId_;
    qint16 visitId_ = 0;
    AntibacterialRegister::Snapshots snapshots_;
};
