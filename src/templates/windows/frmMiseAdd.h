#pragma once

#include "order_rules/windows/OrderEditorForm.h"

#include <QPointer>

class TemplateListWindow;

// "医嘱模板编辑窗口": adds, changes and shows one order of a ward's template
// with its charge lines. The template list makes a new one for each
// opening, sets grdList and listWindow, calls a mode procedure and shows it
// modally; a save writes the order's row into the list.
//
// The order's fields, their rules and the charge grid are the order editors'
// shared form in its template variation; this window adds the template
// header and the save into the template.
class frmMiseAdd : public OrderEditorForm
{
    Q_OBJECT
public:
    explicit frmMiseAdd(QWidget* parent = nullptr);
    ~frmMiseAdd() override;

    // ---- the template header ----
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtName = nullptr;   // the template number in its "Tag"
    QLineEdit* TxtInput = nullptr;
    QLineEdit* txtDept = nullptr;

    // The template list whose GetOrder loads grdList's selected order.
    QPointer<TemplateListWindow> listWindow;

    void SetAddMode() override;
    void SetEditMode() override;

    // The list's GetOrder fills the editor with a stored template order.
    void showOrder(const OrderDraft& order);


protected:
    OrderControls controls() const override;
    void loadSelected() override;
    QString listStatusCell(int row) const override;
    QString listClassCell(int row) const override;
    std::pair<qint32, qint32> listNumbers(int row) const override;
    Recordset findMainOrder(qint32 orderNo) override;
    // Into the template (Quillan.OrdersRule.MiseOrderTempleAdd).
    SaveOutcome storeOrder(const OrderDraft& d, const CheckedOrder& checked, bool adding,
                           const StoredOrderStamp* asLoaded, WaitCursor& wait, StoredOrderNumbers& stored) override;
    std::optional<StoredOrderStamp> storedStamp() override;
    // A new row (a sub-order's after its main order's last sub-order) or the
    // changed row's cells.
    void writeBackSaved(bool added, bool subOrder) override;
    // The editor and the list's row show the order as now stored.
    void showChangedElsewhere(bool removed) override;

private:
    void buildControls();
};
