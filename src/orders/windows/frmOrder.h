#pragma once

#include "core/interfaces/OrdersWindows.h"
#include "order_rules/ChargeLines.h"
#include "order_rules/OrderChecks.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderRules.h"
#include "orders/OrderEditorLink.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ChargeEntryGrid;
class FlexGrid;
struct ChargeEntryOptions;
struct ChargeEntryOwner;
struct OrderControls;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ValidateGuard;

// "医嘱内容": the dialog in which a nurse adds, changes or browses one order of
// the patient the order list shows, with its charge lines. The order list
// makes a new one for each opening, sets grdList (and the row write-back),
// calls one of the mode procedures and shows it modally.
//
// The window only maps its controls onto an OrderDraft and back: the field
// rules, the quantities, the checks and the save's arguments all come from
// the order rules the template and import editors share.
//
// Loading a stored order is the order list's part (its GetOrder reads the
// order and hands it over through OrderEditorTarget); the editor reaches the
// list's procedure through the GetOrder member, which the opener sets.
class frmOrder : public QDialog, public OrderEditorTarget
{
    Q_OBJECT
public:
    explicit frmOrder(QWidget* parent = nullptr);
    ~frmOrder() override;

    // ---- controls ----
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtBedNo = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtDoctor = nullptr;

    QGroupBox* frameOrder = nullptr;
    QCheckBox* chkSubOrder = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* CmbClass = nullptr;
    QLineEdit* txtOrder = nullptr;
    QLabel* LabMediCareClass = nullptr;
    QCheckBox* chkZdy = nullptr;
    QCheckBox* chkXZF = nullptr;
    QLineEdit* txtDosage = nullptr;
    QLineEdit* cmbDosageUnit = nullptr;
    QLineEdit* txtPerformBy = nullptr;   // code in its "Tag"
    QComboBox* cmbAdministration = nullptr;
    QComboBox* cmbFrequency = nullptr;
    QLineEdit* txtPerformSchedule = nullptr;
    QComboBox* cmbBillAttr = nullptr;
    QLineEdit* txtOthers = nullptr;
    QLineEdit* txtEnterDoctor = nullptr; // code in its "Tag"
    QLineEdit* mskStartTime = nullptr;
    QLineEdit* txtDuration = nullptr;
    QComboBox* cmbDurationUnits = nullptr;
    QLineEdit* mskStopTime = nullptr;
    QLineEdit* txtStopDoctor = nullptr;
    QLineEdit* txtNurse = nullptr;
    QLineEdit* txtOrderDept = nullptr;

    FlexGrid* grdOrderCosts = nullptr;
    // The charge lines' entry in grdOrderCosts (its edit and key events).
    ChargeEntryGrid* costEntry = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* labHint1 = nullptr;
    QLabel* ImgRight = nullptr;
    QLabel* ImgLeft = nullptr;

    QPushButton* cbSave = nullptr;
    QPushButton* cbInsert = nullptr;
    QPushButton* cbPrev = nullptr;
    QPushButton* cbNext = nullptr;
    QPushButton* CbCancel = nullptr;
    QPushButton* cbEdit = nullptr;
    QPushButton* cbExit = nullptr;
    QPushButton* cbAdd = nullptr;
    QPushButton* cbDelete = nullptr;

    // ---- public members ----
    QString showMode;             // "新增", "修改", "浏览"
    QString PatientID;
    qint32 VisitID = 0;
    QString ItemCode;
    QDateTime bTime;              // set by the checks
    float Dosage = 0;             // set by the checks
    qint32 freqCounter = 0;
    qint32 freqInterval = 0;
    QString freqIntervalUnit;
    qint32 Duration = 0;
    bool isActive = false;
    qint32 Orderno = 0;
    qint32 OrderSubNo = 0;
    QString oldClass;
    QString ChargeType;
    // The order list's grid: navigation, the sub-order's main order and the
    // numbers of a change are read from its selected row.
    QPointer<FlexGrid> grdList;
    // Where a saved order's row goes: the list that grdList belongs to.
    OrderRowsTarget* rowsTarget = nullptr;
    // The list's GetOrder: loads the order of grdList's selected row into
    // this editor (through showOrder); false when the order is gone.
    std::function<bool(frmOrder&)> GetOrder;

    // ---- procedures the order list calls ----
    void SetAddMode();
    void SetEditMode();
    void SetDisplayMode();
    void ClearOrderFields();
    void LoadChargeClasses();
    // The order list's GetOrder fills the editor through these.
    void setIsActive(bool active) override;
    void showOrder(const OrderDraft& order, const Header& header, const QString& patientId,
                   qint16 visitId) override;
    void SetCostRowClass(const QString& classCode, int row);
    QString ChargeClassName(const QString& classCode) const;
    void ShowPageArrows(int n);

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

    // Esc and the close box: as 退出, they ask before a changed entry is
    // thrown away.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Fills every field from a stored order (class first); a field the order
    // does not fill is emptied. isActive is false while it runs and true
    // after it.
    void loadOrder(const OrderDraft& order);
    void buildControls();
    void Form_Load();
    void InitCostGrid();
    void formKeyDown(int keyCode, int shift);
    void focusIn(QWidget* widget);
    void focusOut(QWidget* widget);

    // The controls that hold the order, for the editors' shared form glue.
    OrderControls controls() const;
    // The draft's fields into the controls, with the change handlers still.
    void showDraft(const OrderDraft& d);
    void showLines(const std::vector<ChargeLine>& lines);
    std::vector<ChargeLine> lines() const;
    ChargeLine costLine(int row) const;
    void setCostLine(int row, const ChargeLine& line);
    void applyStates(const FieldStates& states);
    void setModeButtons(bool editing);
    void reloadSelected(bool inactiveFirst);
    void goToFailure(const CheckFailure& failure);
    // The numbers (order, sub) of grdList's selected row.
    std::pair<qint32, qint32> selectedListNumbers() const;
    void writeBackSaved(bool added);
    // A change refused because the order was changed or removed elsewhere
    // since it was loaded: the nurse is told, the list and the editor show
    // the order as now stored.
    void showChangedElsewhere(bool removed);
    // The class letter of the class box's entry.
    QString classLetter() const;
    ChargeSources chargeSources() const;
    // How the order editor's charge grid takes what the nurse types.
    static ChargeEntryOptions costEntryOptions();
    ChargeEntryOwner costEntryOwner();
    // The pharmacy's dispensing of the chosen drug; the lines and the
    // billing follow its answer. False after a refusal (shown).
    bool dispense(DispensePath path, double amount, double* quantity = nullptr);
    void showLinesAndBilling(const OrderDraft& d);
    // The entry as it began (a new order's, or the order loaded); leaving an
    // entry that differs from it asks first.
    void noteEntryBegun();
    bool mayDiscardEntry();
    // A name that finds no item leaves the order 不计价 until an item is
    // chosen, which brings back the billing the order had before the miss.
    void billNothingForMiss();
    void restoreBillingAfterMiss();

    QString oldText_;
    QString oldEnterDoctor_;
    QString oldPerformBy_;
    // The drug of a drug order: the one chosen, or the loaded order's.
    float dosePerUnit_ = 0;
    // The stored rows of the order the boxes were filled from, which a change
    // may only replace as they are.
    StoredOrderStamp loadedFrom_;
    QString drugCode_;
    QString drugSpec_;
    int filling_ = 0;              // > 0 while code writes the controls
    OrderDraft begunWith_;
    // The billing a lookup's miss replaced with 不计价, while it stands.
    std::optional<int> billingBeforeMiss_;
    ValidateGuard* guard_ = nullptr;
};
