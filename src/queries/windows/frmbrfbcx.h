#pragma once

#include "core/LoadedPatient.h"
#include "core/SharedWindow.h"
#include "core/interfaces/WindowTarget.h"

#include <QWidget>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValidateGuard;

// The patient fee detail query "病人费用明细查询": one in-patient, found by bed
// or by id, with his billed items over a range of days (all classes or one)
// and their total, or his totals per fee class. Two variants share it: the
// start-up one (frmbrfbcxNew, whose 退出 ends the program and whose class
// totals add the receivable sums) and the main menu's (frmbrfbcx, which
// prints through the fee print dialog and adds the received sums).
class frmbrfbcx : public QWidget, public WindowTarget, public ReopenedWindow
{
    Q_OBJECT
public:
    enum class Variant { StartUp, MainMenu };

    explicit frmbrfbcx(QWidget* parent = nullptr) : frmbrfbcx(Variant::MainMenu, parent) {}
    ~frmbrfbcx() override;

    static frmbrfbcx* sharedInstance();
    // No patient or charges shown, the bed box empty and focused; the dates and
    // the class chosen stay.
    void openAsNew() override;

    Variant variant() const { return variant_; }
    // The patient the window holds (empty id and visit 0 when none).
    const LoadedPatient& patient() const { return patient_; }

    // ---- controls ----
    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame3 = nullptr;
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
    QGroupBox* Frame2 = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QComboBox* cmbItemClass = nullptr;
    QComboBox* cmbClassCode = nullptr;
    QCheckBox* chkZh = nullptr;        // start-up variant only
    QPushButton* cbQuery = nullptr;
    QLabel* lbCosts = nullptr;
    FlexGrid* grdCosts = nullptr;
    QPushButton* Command1 = nullptr;   // 打印
    QPushButton* cbSave = nullptr;     // 分类显示
    QPushButton* cbExit = nullptr;

    // ---- handlers ----
    void mskBedNo_Validate(bool& cancel);
    void cbQuery_Click();
    void cbSave_Click();
    void Command1_Click();
    void cbExit_Click();

protected:
    frmbrfbcx(Variant variant, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    void ApplyPrintSetting();
    void InitCostGrid();
    void InitGrid1();
    // The chosen class's code; nullopt for none or "全部".
    std::optional<QString> chosenClassCode() const;
    // The range of the two date boxes; a last day before the first is told
    // and the focus goes back to the last day's box.
    std::optional<struct FeeRange> enteredRange();

    Variant variant_;
    LoadedPatient patient_;
    ValidateGuard* guard_ = nullptr;
};

// The start-up variant: its own class so that it has its own default instance.
class frmbrfbcxNew : public frmbrfbcx
{
    Q_OBJECT
public:
    explicit frmbrfbcxNew(QWidget* parent = nullptr) : frmbrfbcx(Variant::StartUp, parent) {}
    static frmbrfbcxNew* sharedInstance();
};
