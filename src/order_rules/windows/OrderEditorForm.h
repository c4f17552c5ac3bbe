#pragma once

#include "order_rules/OrderChecks.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderRules.h"
#include "order_rules/OrderSave.h"
#include "servers/ItemRecords.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class ChargeEntryGrid;
class FlexGrid;
class OrderCostGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QShowEvent;
class Recordset;
class ValidateGuard;
class WaitCursor;
struct ChargeSources;
struct LinkedCharge;
struct OrderControls;

// What the order editors have in common: the order's controls and public
// variables as they are named in each editor, the field rules of the order
// rules wired to them, the charge-line grid, the keys and hints, the modes'
// buttons, the window's layout, browsing the opener's list, and the checks
// and quantities before a save. Each editor adds what is its own (the
// patient, the template header, the save and its write-back), says where
// the controls stand (layOutEditor), and where it differs through the hooks
// below.
class OrderEditorForm : public QDialog
{
    Q_OBJECT
public:
    ~OrderEditorForm() override;

    // ---- controls ----
    QGroupBox* frameOrder = nullptr;
    QCheckBox* chkSubOrder = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* CmbClass = nullptr;
    QLineEdit* mskStartTime = nullptr;
    QLineEdit* txtOrder = nullptr;        // the item's code in its "Tag"
    QCheckBox* chkZdy = nullptr;
    QLineEdit* txtDosage = nullptr;
    QLineEdit* cmbDosageUnit = nullptr;
    QLineEdit* txtPerformBy = nullptr;    // the department's code in its "Tag"
    QComboBox* cmbAdministration = nullptr;
    QComboBox* cmbFrequency = nullptr;
    QLineEdit* txtPerformSchedule = nullptr;
    QComboBox* cmbBillAttr = nullptr;
    QLineEdit* txtOthers = nullptr;
    QLineEdit* txtEnterDoctor = nullptr;  // the doctor's code in its "Tag"
    QLineEdit* txtDuration = nullptr;
    QComboBox* cmbDurationUnits = nullptr;
    // The stop (time and doctor) and the nurse, in the editors that enter a
    // patient's order (createStopFields); none in the others.
    QLineEdit* mskStopTime = nullptr;
    QLineEdit* txtStopDoctor = nullptr;
    QLineEdit* txtNurse = nullptr;
    FlexGrid* grdOrderCosts = nullptr;
    // The charge lines' entry in grdOrderCosts (its edit and key events).
    ChargeEntryGrid* costEntry = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* labHint1 = nullptr;
    // Arrows beside the hint: the paged list shown has a page before, after.
    QLabel* ImgLeft = nullptr;
    QLabel* ImgRight = nullptr;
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
    QString showMode;       // "新增", "修改", "浏览"
    QString ItemCode;
    QDateTime bTime;        // set by the checks
    float Dosage = 0;       // set by the checks
    qint32 freqCounter = 0;
    qint32 freqInterval = 0;
    QString freqIntervalUnit;
    qint32 Duration = 0;
    bool isActive = false;
    qint32 Orderno = 0;
    qint32 OrderSubNo = 0;
    QString oldClass;
    // The opener's list: navigation, the sub-order's main order and the
    // numbers of a change are read from its selected row.
    QPointer<FlexGrid> grdList;

    virtual void SetAddMode() = 0;
    virtual void SetEditMode() = 0;
    void SetDisplayMode();
    void ClearOrderFields();
    // The arrows of a paged hint's state: 1 first page (right arrow), 2 last
    // page (left), 3 a page between (both), anything else none.
    void ShowPageArrows(int n);
    // The drug fields open for class 药品 only.
    void EnableDrugFields();
    QString ChargeClassName(const QString& classCode) const;
    void SetCostRowClass(const QString& classCode, int row);

    // The order on the screen.
    OrderDraft draft() const;

    // ---- handlers, public so that tests drive them as the nurse would ----
    // Checks the order, brings its quantities up to date, stores it (a new
    // main order, a new sub-order of the list's selected order, or a change
    // of the loaded one), writes it back into the list and goes to browsing.
    void cbSave_Click();
    void cbInsert_Click();
    virtual void cbEdit_Click();
    void CbCancel_Click();
    void cbNext_Click();
    void cbPrev_Click();
    void cbExit_Click();
    void cbAdd_Click();
    void cbDelete_Click();
    // Esc and the close box: as 退出, they ask before a changed entry is
    // thrown away.
    void reject() override;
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
    // The lines linked to the order's item, into a grid holding none; false
    // when a drug order's own line found no drug (none of its code, or its
    // 规格 list left without a choice), and then nothing changed.
    bool LoadItemCharges();
    void txtDosage_GotFocus();
    void txtDosage_Validate(bool& cancel);
    void txtEnterDoctor_GotFocus();
    void txtEnterDoctor_Validate(bool& cancel);
    void txtPerformBy_GotFocus();
    void txtPerformBy_Validate(bool& cancel);

protected:
    OrderEditorForm(OrderEditor editor, QWidget* parent);

    // Makes the shared controls (children of the window; the order's boxes
    // in frameOrder) for the editor to lay out with its own.
    void createOrderControls();
    // The patient frame "病人" of the editors that enter a patient's order:
    // bed, name, sex, age, diagnosis and doctor in charge, read-only boxes
    // named txtBedNo, txtName, txtSex, txtAge, txtDiagonis and txtDoctor.
    QGroupBox* createPatientFrame(const std::array<QLineEdit**, 6>& boxes);
    // The stop's and the nurse's boxes in frameOrder; shownOnly where the
    // editor alone writes them.
    void createStopFields(bool shownOnly = false);

    // A control's place in frameOrder's grid. A caption stands in `column`
    // and the control after it; an order control named as the shared form
    // names it has its caption without one being given. A check box shows
    // the caption as its own text; a control without a caption stands in
    // `column` itself.
    struct FieldPlace {
        FieldPlace(QWidget* box, int row, int column, int span = 1, QString caption = QString())
            : box(box), row(row), column(column), span(span), caption(std::move(caption))
        {
        }
        QWidget* box;
        int row;
        int column;
        int span;
        QString caption;
    };
    // The order fields of the editors that work from a template order (the
    // template editor and the import editor lay them out alike), rows 0 to
    // 7; 执行科室's caption is each editor's own.
    std::vector<FieldPlace> templateOrderFields(const QString& performByCaption) const;
    // How an editor arranges the window around the order's fields.
    struct EditorLayout {
        QWidget* header = nullptr;           // above the order: the patient or the template
        std::vector<FieldPlace> fields;      // frameOrder's grid
        QList<QWidget*> besideLines;         // a column right of the charge lines, if any
        bool pageArrows = false;             // the hint between the paged lists' arrows
        QList<QPushButton*> buttons;         // in their order
        bool buttonsBeside = false;          // a column right of the window, not a row under it
        QList<QWidget*> tabOrder;
    };
    // Lays the window out: the header, the order's fields, the charge lines,
    // the hint and the buttons, one under the other; then the tab order, and
    // the controls wired: checks on leaving, handlers, the charge grid and
    // the window's view of every key and focus change.
    void layOutEditor(const EditorLayout& layout);
    // Fills the lists: classes, frequencies, duration units, types, billings
    // and routes, none chosen; the charge classes and the grid's layout.
    void loadOrderLists();

    // What choosing the order's item, or building its lines again, changes,
    // as it stood before: the order goes back to it when no drug is chosen.
    struct ItemBefore {
        QString text;
        QString itemCode;
        QString itemTag;
        QString performBy;
        QString performByTag;
        bool performByEnabled = true;
        QString dose;
        QString doseUnit;
        bool selfBrought = false;
        std::vector<ChargeLine> lines;
        int billing = BillingNormal;
        PhamItemInfo drug;  // the chosen drug the editors share
        QString drugCode;
        QString drugSpec;
        float dosePerUnit = 0;
    };
    ItemBefore itemBefore() const;
    // No drug chosen: the drug's list left without a choice, or no drug of
    // what was typed (or of the item's drug line). The nurse is told, and
    // nothing of what the order is billed changes: an order that had its
    // drug keeps it with its text, dose, billing and lines; one that had none
    // names no item, the text as typed (when one was) and no dose.
    void noDrugChosen(const ItemBefore& before, const std::optional<QString>& typed);

    // ---- where the editors differ ----
    // The controls that hold the order (an editor adds its own).
    virtual OrderControls controls() const;
    // The editor's own fields of the draft (the patient).
    virtual void completeDraft(OrderDraft&) const {}
    // After the order fields were emptied or filled from another order.
    virtual void fieldsCleared() {}
    // A drug typed into the order item box, for an editor that looks drugs
    // up in its pharmacy rather than among the clinic items: true when it
    // took the text (found or not; none found goes to noDrugChosen with
    // `before`).
    virtual bool chooseDrug(const QString& className, const QString& typed, const ItemBefore& before,
                            WaitCursor& wait);
    // A typed text that names no item is billed nothing; an item chosen
    // after it brings the billing the editor holds for it.
    virtual void billNothingForMiss();
    virtual void itemFound() {}
    // Loads the opener's selected order (the list's GetOrder).
    virtual void loadSelected() = 0;
    // Asked before an entry is thrown away; true lets it go. An entry open
    // for typing that differs from the one it began with asks the nurse.
    virtual bool mayDiscardEntry();
    // The entry as it began (a new order's, or the order loaded): each
    // editor notes it where its modes and loads end.
    void noteEntryBegun();
    // The opener fills the header and the start time after the mode; what
    // the nurse first sees is what she may leave without a question.
    void showEvent(QShowEvent* event) override;
    // The route and frequency lists' hint: an editor that pages them shows
    // nine entries at a time, with the arrows (ShowPageArrows); the others
    // number every entry.
    virtual bool pagedLists() const { return false; }
    // The list's cells of a row that decide a sub-order: its status and
    // class; and the row's order and sub number.
    virtual QString listStatusCell(int row) const = 0;
    virtual QString listClassCell(int row) const = 0;
    virtual std::pair<qint32, qint32> listNumbers(int row) const = 0;
    // The main order's row (sub number 1) as its data server gives it;
    // empty when it is gone.
    virtual Recordset findMainOrder(qint32 orderNo) = 0;

    // The save's own part: stores the checked order under the numbers in
    // Orderno and OrderSubNo (0/0 new, main/0 a new sub-order, own for a
    // change); asLoaded is the stamp a change must still find stored.
    enum class SaveOutcome { Stored, NotStored, Stopped };
    virtual SaveOutcome storeOrder(const OrderDraft& d, const CheckedOrder& checked, bool adding,
                                   const StoredOrderStamp* asLoaded, WaitCursor& wait,
                                   StoredOrderNumbers& stored) = 0;
    // The stamp of the order just stored, which a later change replaces.
    virtual std::optional<StoredOrderStamp> storedStamp() = 0;
    // The saved order into the opener's list.
    virtual void writeBackSaved(bool added, bool subOrder) = 0;
    // A change refused as the order was changed or removed elsewhere since
    // it was loaded: the nurse is told, and the editor browses the order as
    // now stored (nothing once removed).
    virtual void showChangedElsewhere(bool removed);

    // ---- shared parts for the editors ----
    void showDraft(const OrderDraft& d);
    void showLines(const std::vector<ChargeLine>& lines);
    std::vector<ChargeLine> lines() const;
    void showLinesAndBilling(const OrderDraft& d);
    void applyStates(const FieldStates& states);
    void setModeButtons(bool editing);
    // The add mode of the order and import editors: the order's fields
    // opened and emptied, what the editor keeps of the last entry put back
    // by keep (the ordering doctor …), the order a main order again (the
    // sub-order box's handler run for it), billed 正常计价, the mode 新增.
    // Left as it stands, the entry asks nothing.
    void enterAddMode(const std::function<void()>& keep);
    // The edit mode of the template editors: the order's fields opened and
    // locked as the loaded order asks (enterEditMode), the frequency shown
    // as its type leaves it.
    void enterTemplateEditMode();
    void reloadSelected(bool inactiveFirst);
    void goToFailure(const CheckFailure& failure);
    ChargeSources chargeSources() const;
    QString classLetter() const;
    // The lines linked to the route the route box shows.
    std::vector<LinkedCharge> routeLinks() const;
    // Once the lines were built again (an item or a drug chosen, the
    // billing back to 正常计价), the route shown brings its lines back when
    // the order is charged normally (routeLinesMissing).
    void keepRouteLines();
    // The lines as choosing the order's item builds them, from an empty
    // grid: the drug's own, the item's linked ones, the dose dispensed, the
    // route's. No drug chosen for them leaves the order as `before`.
    void rebuildItemLines(const ItemBefore& before);
    // The pharmacy's dispensing of the order's drug; the lines and the
    // billing follow its answer. False after a refusal (shown).
    bool dispense(DispensePath path, double amount, double* quantity = nullptr);
    // The frequency values and schedule of a draft, with the handlers still.
    void showFrequency(const OrderDraft& d);
    // The checks, then the quantities a save brings up to date; false when
    // the save stops (the message shown). checked and d are what goes out.
    bool checkForSave(OrderDraft& d, CheckedOrder& checked, WaitCursor& wait);
    // The numbers (order, sub) of grdList's selected row.
    std::pair<qint32, qint32> selectedListNumbers() const;
    // The paged hint of the route or frequency list drawn again, its
    // selection and page kept.
    void redrawPagedHint(QComboBox* box);

    bool eventFilter(QObject* watched, QEvent* event) override;

    const OrderEditor editor_;
    std::unique_ptr<OrderCostGrid> costs_;
    QString oldText_;
    QString oldEnterDoctor_;
    QString oldPerformBy_;
    // The drug of a drug order: the one chosen, or the loaded order's.
    float dosePerUnit_ = 0;
    QString drugCode_;
    QString drugSpec_;
    // The stored rows of the order the boxes were filled from, which a change
    // may only replace as they are.
    StoredOrderStamp loadedFrom_;
    OrderDraft begunWith_;
    int filling_ = 0;  // > 0 while code writes the controls
    // The billing the billing box had when it got the focus.
    int billingOnEntry_ = BillingNormal;
    ValidateGuard* guard_ = nullptr;

    // Runs with the change handlers of the window quiet.
    class Filling
    {
    public:
        explicit Filling(int& depth) : depth_(depth) { ++depth_; }
        ~Filling() { --depth_; }
        Filling(const Filling&) = delete;
        Filling& operator=(const Filling&) = delete;

    private:
        int& depth_;
    };

private:
    void wireOrderControls();
    void formKeyDown(int keyCode, int shift);
    void focusIn(QWidget* widget);
    void focusOut(QWidget* widget);

    // frameOrder as laid out: it scrolls where the screen is short.
    QScrollArea* fieldsArea_ = nullptr;
};
