#pragma once

#include "core/LoadedPatient.h"
#include "core/PatientBoxes.h"
#include "core/SharedWindow.h"
#include "core/interfaces/OrdersWindows.h"
#include "orders/OrderListRules.h"
#include "orders/WardNotice.h"
#include "platform/Currency.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct CellLook;
class FlexGrid;
template <class Row>
class ListedRows;
class OrderEditorTarget;
class frmOrder;
class QComboBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class SQLExcute;
class WaitCursor;

// The ward nurse's window onto one in-patient's orders: the patient by bed
// or by id, the header and money panel, the order grid with its filters and
// status colours, and the actions on the orders. Start-up fills it through
// OrdersListTarget; the order editor and the template import hand it the
// numbers of the orders they store through OrderRowsTarget, and it reads
// their rows itself.
class frmOrdersList : public QWidget, public OrdersListTarget, public OrderRowsTarget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmOrdersList(QWidget* parent = nullptr);
    ~frmOrdersList() override;

    // The one default instance, created (and loaded) on first use.
    static frmOrdersList* sharedInstance();
    // No patient, header or orders, the bed box empty and focused, so the same
    // bed typed again is looked up; the department and the captions stay.
    void openAsNew() override;

    // ---- controls ----
    QGroupBox* Frame1 = nullptr;
    QComboBox* Comdept = nullptr;
    QLineEdit* mskBedNo = nullptr;
    QLineEdit* txtPatientId = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtbah = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QLineEdit* txtChargeType = nullptr;
    QLineEdit* txtDept = nullptr;
    QFrame* BOX2 = nullptr;
    FlexGrid* vsPatMoney = nullptr;
    QFrame* Box1 = nullptr;
    QComboBox* CmbClass = nullptr;
    QGroupBox* Frame2 = nullptr;
    QRadioButton* optTypeAll = nullptr;
    QRadioButton* optTypePermanent = nullptr;
    QRadioButton* optTempoary = nullptr;
    QRadioButton* OptToday = nullptr;
    QGroupBox* Frame3 = nullptr;
    QRadioButton* optStatusAll = nullptr;
    QRadioButton* optStatusNew = nullptr;
    QRadioButton* optStatusProcessing = nullptr;
    QRadioButton* optStatusStop = nullptr;
    QRadioButton* optStatusCancel = nullptr;
    FlexGrid* grdOrderList = nullptr;
    QFrame* frameButton = nullptr;
    QPushButton* cbNew = nullptr;
    QPushButton* cbModify = nullptr;
    QPushButton* cbDelete = nullptr;
    QPushButton* CbCancel = nullptr;
    QPushButton* cbVerify = nullptr;
    QPushButton* cmbVerifyOne = nullptr;
    QPushButton* cbStop = nullptr;
    QPushButton* cbStopAll = nullptr;
    QPushButton* CmdPrint = nullptr;
    QPushButton* cmdCF = nullptr;
    QPushButton* cbExit = nullptr;
    QStatusBar* SbOrderList = nullptr;

    // True once a patient has been loaded by bed.
    bool isActive = false;

    // ---- public procedures ----
    void mskBedNo_Validate(bool& cancel) override;
    void txtPatientId_Validate(bool& cancel) override;
    void GetInFormation();
    // Loads the order of the grid's selected row into the editor; false when
    // the order is no longer stored (the editor untouched) or after a
    // reported failure.
    bool GetOrder(OrderEditorTarget& frm);

    // The loaded patient: what the header shows and every action works on,
    // whatever the boxes hold since. Empty while none is loaded.
    const LoadedPatient& patient() const { return mPatient; }
    QString patientId() const { return mPatient.patientId; }
    qint16 visitId() const { return mPatient.visitId; }
    QString chargeType() const { return mPatient.chargeType; }
    // The back colour of the button frame: the patient's money state.
    QColor moneyStateColor() const;

    // ---- the grid's queries ----
    // OrderType missing: long-term only; 1 temporary only; other values both.
    void LoadOrders(std::optional<int> orderType = std::nullopt);
    void LoadTodayOrders();
    void ShowReturnedDrugOrders();
    // The grid of the orders of a query, read from the store.
    void FillOrderGrid(SQLExcute& sql, const OrderList::BoundSql& query);
    // Fills the money panel; answers the patient's usable balance (his valid
    // money less the forecast), or nothing once a failure was reported or
    // when his account could not be read.
    std::optional<Currency> RefreshForecastMoney(const QString& patientId, qint16 visitId);

    // ---- start-up ----
    void setMskBedNoText(const QString& text) override;
    void setCmbVerifyOneCaption(const QString& caption) override;
    void setCbVerifyCaption(const QString& caption) override;
    void setCbStopVisible(bool visible) override;
    void setCbStopAllVisible(bool visible) override;
    void selectDeptItem(const QString& text) override;
    void setTxtPatientIdText(const QString& text) override;
    void setCaption(const QString& caption) override;

    // ---- orders stored by the order editor and the template import ----
    int showAddedOrder(const SavedOrderKey& order) override;
    int showChangedOrder(const SavedOrderKey& order) override;
    std::optional<ListedOrder> listedOrder(int row) const override;

    // ---- the order actions (their buttons' click handlers) ----
    void cmbVerifyOne_Click();
    void cbVerify_Click();
    void CbCancel_Click();
    void cbDelete_Click();
    void cbStop_Click();
    void cbStopAll_Click();

    // ---- the order editor: a new order, a change of a new order, browsing ----
    // Each opening makes its own editor on this grid and shows it modally.
    void cbNew_Click();
    void cbModify_Click();
    void grdOrderList_DblClick();

    // The ward listener's ports (tests listen on loopback ports of their own).
    void setNoticePorts(WardNotice::Ports ports);

    // Visible and enabled states of the eight action buttons.
    void EnableEditButtons(bool flag);
    void ShowEditButtons(bool flag);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // The bed's patient: of the combo's ward, or, when the id lookup expects
    // a patient, of his own ward and only when he is the one in the bed.
    void loadBedPatient(const QString& ownWard, const std::optional<LoadedPatient>& expected, bool& cancel);
    PatientBoxes headerBoxes() const;
    // The header boxes of the loaded patient.
    void showPatient();
    void clearHeader();
    // No patient: the record and the actions that need one.
    void forgetPatient();
    // A lookup that failed or found an empty bed: no patient, and nothing of
    // the last one shown.
    void dropPatient();
    // The last patient's orders, money panel, money state and print button.
    void clearPatientView();
    void checkDischarge();
    void Form_Load();
    void LoadWardDepts();
    void InitOrderGrid();
    void fitRouteColumn(FlexGrid& g);
    void InitMoneyGrid();
    // Each value column (width − 400) / 7 twips of the panel's width.
    void sizeMoneyColumns();
    void loadOrderClasses();
    void lookUpOperator();
    void focusFirstBox();
    void watchKeys();
    void formKeyDown(int keyCode);
    void reloadBySelectedType();
    void statusOptionClicked();
    void gridClicked();
    // The lines of the grid's rows, from row 1 on; what every rule and
    // action reads of a row.
    std::span<const OrderList::OrderLine> lines() const;
    // The line of a grid row; an empty line for the heading or a row past
    // the last.
    const OrderList::OrderLine& line(int row) const;
    // The row shows its line anew (changed by an action, or read again):
    // its texts, its marker's colour and its mark.
    void showLine(int row);
    // How a cell of a line is drawn: the marker's status colour, the mark.
    CellLook lineLook(const OrderList::OrderLine& shown, int col) const;
    // Where a sub-order of the order goes: after the last row of that order,
    // at the end when none is listed.
    int subOrderRow(qint32 orderNo) const;
    // Whether the order is of the loaded patient.
    bool listsPatientOf(const SavedOrderKey& order) const;
    // The line of a stored order of the loaded patient, read as the list's
    // load reads it; nothing when the store does not hold it.
    std::optional<OrderList::OrderLine> storedOrderLine(const SavedOrderKey& order,
                                                        ReadLock lock = ReadLock::None);
    void showMoneyState(MoneyState state);
    void openTemplateImport();
    void CmdPrint_Click();
    void cmdCF_Click();
    void cbExit_Click();
    // An editor on this list: its grid, the row write-back, GetOrder and the
    // patient's charge type.
    std::unique_ptr<frmOrder> newEditor();
    // The acting user of the order servers; empty after telling the nurse
    // that no one is known to act.
    QString actingUser();
    // The money gate of the verify actions: false when the patient's money
    // is below the minimum, or when the warning was not accepted.
    bool passMoneyGate(bool askAtWarning);
    bool refuseOtherDepartment(int row, const QString& text, const QString& caption);
    int selectedRow() const;
    void markStopped(int row, const QDateTime& stopTime);
    // Runs an action's server call `write` in one transaction with the check
    // that the rows it acts on (`acted`, worked out inside that transaction)
    // still show their orders as stored. When one does not, nothing is
    // written: the nurse is told, those rows are read again, and false.
    bool writeAsShown(const std::function<std::vector<int>()>& acted, std::optional<WaitCursor>& wait,
                      const std::function<void()>& write);
    // Of the rows an action acts on: nothing while each shows its order as
    // stored, else whether none of them is stored any more.
    std::optional<bool> changedSinceShown(const std::vector<int>& rows);
    SavedOrderKey rowOrderKey(int row) const;
    // The rows stop all acts on: those the list would mark, and the shown
    // rows of every order the store would stop.
    std::vector<int> stopAllActedRows();
    void sendNotice(WardNotice::Kind kind, const QString& orderText = QString());

    LoadedPatient mPatient;
    QString mLastBedNo;
    // The button frame's colour while no patient's money state is shown.
    QColor mFrameBackColor;
    // The money panel's columns have their headings and settings.
    bool mMoneyColumnsLaid = false;
    QColor mMarkColor;
    // The lines of the grid's rows, row 1 on.
    std::unique_ptr<ListedRows<OrderList::OrderLine>> lines_;
    std::unique_ptr<WardNotice> notice_;
    const QEvent* keyEventSeen_ = nullptr;
    QPointer<QWidget> keyReceiver_;
};
