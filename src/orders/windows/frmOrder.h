#pragma once

#include "core/interfaces/OrdersWindows.h"
#include "order_rules/windows/OrderEditorForm.h"
#include "orders/OrderEditorLink.h"

#include <functional>
#include <optional>

class QLabel;

// "医嘱内容": the dialog in which a nurse adds, changes or browses one order of
// the patient the order list shows, with its charge lines. The order list
// makes a new one for each opening, sets grdList (and the row write-back),
// calls one of the mode procedures and shows it modally.
//
// The order's fields, their rules and the charge grid are the order editors'
// shared form; this window adds the patient, the stop, the insurance
// self-paid mark and the save into the patient's orders.
//
// Loading a stored order is the order list's part (its GetOrder reads the
// order and hands it over through OrderEditorTarget); the editor reaches the
// list's procedure through the GetOrder member, which the opener sets.
class frmOrder : public OrderEditorForm, public OrderEditorTarget
{
    Q_OBJECT
public:
    explicit frmOrder(QWidget* parent = nullptr);
    ~frmOrder() override;

    // ---- controls of its own ----
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtBedNo = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QLabel* LabMediCareClass = nullptr;
    QCheckBox* chkXZF = nullptr;
    QLineEdit* txtOrderDept = nullptr;

    // ---- public members of its own ----
    QString PatientID;
    qint32 VisitID = 0;
    QString ChargeType;
    // Where a saved order's row goes: the list that grdList belongs to.
    OrderRowsTarget* rowsTarget = nullptr;
    // The list's GetOrder: loads the order of grdList's selected row into
    // this editor (through showOrder); false when the order is gone.
    std::function<bool(frmOrder&)> GetOrder;

    void SetAddMode() override;
    void SetEditMode() override;
    void LoadChargeClasses();
    // The order list's GetOrder fills the editor through these.
    void setIsActive(bool active) override;
    void showOrder(const OrderDraft& order, const Header& header, const QString& patientId,
                   qint16 visitId) override;

    void cbEdit_Click() override;

protected:
    OrderControls controls() const override;
    void completeDraft(OrderDraft& d) const override;
    void fieldsCleared() override;
    void loadSelected() override;
    // The list's order of a row, as the list reads it.
    std::optional<ListedOrder> listed(int row) const;
    QString listStatusCell(int row) const override;
    QString listClassCell(int row) const override;
    std::pair<qint32, qint32> listNumbers(int row) const override;
    Recordset findMainOrder(qint32 orderNo) override;
    // Through the insurance audit into the patient's orders.
    SaveOutcome storeOrder(const OrderDraft& d, const CheckedOrder& checked, bool adding,
                           const StoredOrderStamp* asLoaded, WaitCursor& wait, StoredOrderNumbers& stored) override;
    std::optional<StoredOrderStamp> storedStamp() override;
    // The list shows the order as it reads it from the store.
    void writeBackSaved(bool added, bool subOrder) override;
    // The list and the editor show the order as now stored.
    void showChangedElsewhere(bool removed) override;
    // Drugs come from the workstation's pharmacy stock. A stock list left
    // without a choice says so and keeps the drug the order had, if any.
    bool chooseDrug(const QString& className, const QString& typed, const ItemBefore& before,
                    WaitCursor& wait) override;
    // A text ordered as it stands (其它, 处置) leaves the order 不计价 until an
    // item is chosen, which brings back the billing the order had before.
    void billNothingForMiss() override;
    void itemFound() override;

private:
    // Fills every field from a stored order (class first); a field the order
    // does not fill is emptied. isActive is false while it runs and true
    // after it.
    void loadOrder(const OrderDraft& order);
    void buildControls();
    // The billing a lookup's miss replaced with 不计价, while it stands.
    std::optional<int> billingBeforeMiss_;
};
