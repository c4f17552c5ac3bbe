#pragma once

#include "order_rules/OrderChecks.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderRules.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <memory>

class FlexGrid;
class OrderCostGrid;
struct OrderControls;
struct ChargeSources;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ValidateGuard;
class frmMiseList;

// "医嘱模板编辑窗口": adds, changes and shows one order of a ward's template
// with its charge lines. The template list makes a new one for each
// opening, sets grdList and listWindow, calls a mode procedure and shows it
// modally; a save writes the order's row into the list.
//
// The window maps its controls onto an OrderDraft and back: the field rules,
// quantities, checks and the save's arguments are the order rules' template
// variation.
class frmMiseAdd : public QDialog
{
    Q_OBJECT
public:
    explicit frmMiseAdd(QWidget* parent = nullptr);
    ~frmMiseAdd() override;

    // ---- controls ----
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtName = nullptr;   // the template number in its "Tag"
    QLineEdit* TxtInput = nullptr;
    QLineEdit* txtDept = nullptr;
    QLineEdit* txtEnterDoctor = nullptr;

    QGroupBox* frameOrder = nullptr;
    QCheckBox* chkSubOrder = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* CmbClass = nullptr;
    QLineEdit* mskStartTime = nullptr;
    QLineEdit* txtOrder = nullptr;
    QComboBox* cmbBillAttr = nullptr;
    QLineEdit* txtPerformBy = nullptr;   // the department code in its "Tag"
    QLineEdit* txtDosage = nullptr;
    QLineEdit* cmbDosageUnit = nullptr;
    QComboBox* cmbAdministration = nullptr;
    QComboBox* cmbFrequency = nullptr;
    QLineEdit* txtPerformSchedule = nullptr;
    QLineEdit* txtOthers = nullptr;
    QLineEdit* txtDuration = nullptr;
    QComboBox* cmbDurationUnits = nullptr;
    QCheckBox* chkZdy = nullptr;

    FlexGrid* grdOrderCosts = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* labHint1 = nullptr;

    QPushButton* cbPrev = nullptr;
    QPushButton* cbNext = nullptr;
    QPushButton* cbSave = nullptr;
    QPushButton* CbCancel = nullptr;
    QPushButton* cbEdit = nullptr;
    QPushButton* cbInsert = nullptr;
    QPushButton* cbExit = nullptr;
    QPushButton* cbAdd = nullptr;
    QPushButton* cbDelete = nullptr;

    // ---- public members ----
    QString showMode;   // "新增", "修改", "浏览"
    QString ItemCode;
    QDateTime bTime;    // set by the checks
    float Dosage = 0;   // set by the checks
    qint32 freqCounter = 0;
    qint32 freqInterval = 0;
    QString freqIntervalUnit;
    qint32 Duration = 0;
    bool isActive = false;
    qint32 Orderno = 0;
    qint32 OrderSubNo = 0;
    QString oldClass;
    // The template list's order grid and its window, whose GetOrder loads
    // the selected order into this editor.
    QPointer<FlexGrid> grdList;
    QPointer<frmMiseList> listWindow;

    void SetAddMode();
    void SetEditMode();
    void SetDisplayMode();
    void ClearOrderFields();
    void EnableDrugFields();

    // The list's GetOrder fills the editor with a stored template order.
    void showOrder(const OrderDraft& order);
    // The order on the screen.
    OrderDraft draft() const;

    // ---- handlers, public so that tests drive them as the nurse would ----
    void cbSave_Click();
    void cbInsert_Click();
    void cbEdit_Click();
    void CbCancel_Click();
    void cbNext_Click();
    void cbPrev_Click();
    void cbExit_Click();
    void cbAdd_Click();
    void cbDelete_Click();
    void CmbClass_Click();
    void cmbType_Click();
    void cmbType_Validate(bool& cancel);
    void cmbBillAttr_LostFocus();
    void chkZdy_Click();
    void chkSubOrder_Click();
    void cmbAdministration_Click();
    void cmbFrequency_Click();
    void txtDuration_Validate(bool& cancel);
    void txtOrder_GotFocus();
    void txtOrder_Validate(bool& cancel);
    void LoadItemCharges();
    void txtDosage_GotFocus();
    void txtDosage_Validate(bool& cancel);
    void txtEnterDoctor_GotFocus();
    void txtEnterDoctor_Validate(bool& cancel);
    void txtPerformBy_GotFocus();
    void txtPerformBy_Validate(bool& cancel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Form_Load();
    OrderControls controls() const;
    void showDraft(const OrderDraft& d);
    void showLines(const std::vector<ChargeLine>& lines);
    void showLinesAndBilling(const OrderDraft& d);
    void applyStates(const FieldStates& states);
    void setModeButtons(bool editing);
    void reloadSelected(bool inactiveFirst);
    ChargeSources chargeSources() const;
    // The pharmacy's dispensing of the order's drug; the lines and billing
    // follow its answer. False after a refusal (shown).
    bool dispense(DispensePath path, double amount, double* quantity = nullptr);
    std::pair<qint32, qint32> selectedListNumbers() const;
    void writeBackSaved(bool added, bool subOrder);
    void formKeyDown(int keyCode, int shift);
    void focusIn(QWidget* widget);
    void focusOut(QWidget* widget);

    std::unique_ptr<OrderCostGrid> costs_;
    QString oldText_;
    QString oldEnterDoctor_;
    QString oldPerformBy_;
    float dosePerUnit_ = 0;
    QString drugSpec_;
    StoredOrderStamp loadedFrom_;
    int filling_ = 0;
    ValidateGuard* guard_ = nullptr;
};
