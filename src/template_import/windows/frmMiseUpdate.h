#pragma once

#include "core/LoadedPatient.h"
#include "order_rules/windows/OrderEditorForm.h"
#include "template_import/ImportOrderEditor.h"

class OrderRowsTarget;
class frmMiseUpdate;

// What the template import window hands the editor with each template
// order: the patient it imports into (as the order list loaded him) and
// the choices made for the import.
struct ImportOrderHeader {
    QString templateNo;     // the chosen template
    LoadedPatient patient;
    QString startTimeText;  // the import's start time
    QString enterDoctor;    // the import's ordering doctor
};

// The template import window as the editor reaches back to it.
class ImportOrderOpener
{
public:
    virtual ~ImportOrderOpener() = default;
    // Loads the template order of the list's selected row into the editor
    // (through loadTemplateOrder); false when it is not shown.
    virtual bool GetOrder(frmMiseUpdate& editor) = 0;
    // After an order was imported: the list again with every type and
    // class, the imported orders left out.
    virtual void reloadAfterImport() = 0;
};

// "医嘱录入": one template order of the chosen ward template, browsed,
// corrected and entered alone as an order of the patient the order list
// shows. The template import window makes a new one for each opening, sets
// grdList (its template order list), opener and rowsTarget, loads the
// selected order and shows it modally.
//
// The order's fields, their rules and the charge grid are the order editors'
// shared form in its import variation; this window adds the patient, the
// paged route and frequency hints and the save into the patient's orders,
// which records the template order as imported.
class frmMiseUpdate : public OrderEditorForm
{
    Q_OBJECT
public:
    explicit frmMiseUpdate(QWidget* parent = nullptr);
    ~frmMiseUpdate() override;

    // Columns of the opener's template order list that the editor reads.
    static constexpr int ListColClass = 2;
    static constexpr int ListColOrderNo = 9;
    static constexpr int ListColSubNo = 10;

    // ---- controls of its own ----
    QGroupBox* Frame1 = nullptr;
    QLineEdit* txtBedNo = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QLabel* lblCosts = nullptr;

    // ---- public members of its own ----
    // The patient's id and visit, as the loaded patient gives them.
    QString PatientID;
    qint32 VisitID = 0;
    QDateTime eTime;  // never written: the stop time is checked, not sent
    ImportOrderOpener* opener = nullptr;
    // The order list that shows the imported order.
    OrderRowsTarget* rowsTarget = nullptr;

    void SetAddMode() override;
    void SetEditMode() override;

    // The template import window's GetOrder: the template order of
    // grdList's selected row, with the header's patient, start time and
    // ordering doctor, into fields emptied first. The template order's key
    // is taken here and is what a save records. False, with the editor
    // emptied, for a template order already imported (the nurse is told);
    // false, the editor untouched, when it is no longer stored. Failures
    // are reported.
    bool loadTemplateOrder(const ImportOrderHeader& header);
    // The template order on the screen; empty when none is.
    TemplateOrderKey loadedKey() const { return key_; }

protected:
    void completeDraft(OrderDraft& d) const override;
    void loadSelected() override;
    bool pagedLists() const override { return true; }
    QString listStatusCell(int row) const override;
    QString listClassCell(int row) const override;
    std::pair<qint32, qint32> listNumbers(int row) const override;
    // The patient's order into which the template's main order was imported.
    Recordset findMainOrder(qint32 templateOrderNo) override;
    // Into the patient's orders, only in the mode "修改", and recorded as
    // imported as soon as the server stored it.
    SaveOutcome storeOrder(const OrderDraft& d, const CheckedOrder& checked, bool adding,
                           const StoredOrderStamp* asLoaded, WaitCursor& wait, StoredOrderNumbers& stored) override;
    std::optional<StoredOrderStamp> storedStamp() override;
    // The order list reads the new order's row itself; the import window's
    // list is reloaded.
    void writeBackSaved(bool added, bool subOrder) override;

private:
    void buildControls();
    // The lines at the prices the save charges the patient: the order's own
    // drug at the pharmacy's price now, a price-list item at the list's
    // price now at the patient's rate. A line without a price is left for
    // the nurse to price.
    void priceAsCharged(OrderDraft& d) const;
    TemplateOrderKey key_;
    LoadedPatient patient_;
};
