#pragma once

#include "core/LoadedPatient.h"
#include "core/SharedWindow.h"
#include "core/interfaces/BedValidatingTarget.h"
#include "platform/Currency.h"
#include "platform/GridRowSource.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class ChargeEntryGrid;
class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class Recordset;
namespace ChargeSheet {
struct BillQuery;
struct EnteredCharge;
struct RowActionOutcome;
class SheetRows;
struct SummaryRow;
}

// The charge sheet: one in-patient by bed number, his header and money, the
// charges of a date range as details or as a class summary, new charge rows
// entered in the grid and saved to his account, saved charges deleted or
// red-reversed, and the class summary printed as the patient's charge list.
// Every server call and money check goes to the loaded patient's id and
// visit; a different patient clears what the grids showed of the last one.
class frmOrderCosts : public QWidget, public BedValidatingTarget, public ReopenedWindow
{
public:
    explicit frmOrderCosts(QWidget* parent = nullptr);
    ~frmOrderCosts() override;

    // The one default instance, created (and loaded) on first use.
    static frmOrderCosts* sharedInstance();
    // No patient, sheet or typed rows (closing asked about those), entry off, the
    // bed box empty and focused, so the same bed typed again is looked up.
    void openAsNew() override;

    // ---- controls ----
    QLineEdit* mskBedNo = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtSex = nullptr;
    QLineEdit* txtAge = nullptr;
    QLineEdit* txtPatientId = nullptr;
    QLineEdit* txtDiagonis = nullptr;
    QLineEdit* txtInDate = nullptr;
    QLineEdit* txtDoctor = nullptr;
    QLineEdit* mskPrepays = nullptr;
    QLineEdit* mskCharges = nullptr;
    QLineEdit* mskValidMoney = nullptr;
    QDateEdit* dtStartDate = nullptr;
    QDateEdit* dtEndDate = nullptr;
    QComboBox* cmbItemClass = nullptr;
    QComboBox* cmbClassCode = nullptr;   // hidden, parallel to cmbItemClass
    QCheckBox* chkZh = nullptr;
    QPushButton* cbQuery = nullptr;
    QLabel* lbCosts = nullptr;
    // Under the grid: why a typed cell was refused.
    QLabel* labHint = nullptr;
    FlexGrid* grdCosts = nullptr;
    FlexGrid* vsGrid = nullptr;
    QPushButton* cbAdd = nullptr;
    QPushButton* cbDelete = nullptr;
    QPushButton* CmdExport = nullptr;
    QPushButton* cmdReSave = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cbSave = nullptr;
    QPushButton* cbExit = nullptr;

    // ---- the loaded patient ----
    const LoadedPatient& patient() const { return patient_; }
    QString PatientID() const { return patient_.patientId; }
    qint16 VisitID() const { return patient_.visitId; }
    // The charges the charge grid lists and holds entered, as its records
    // count them (ChargeSheet::SheetRows::total).
    Currency costsTotal() const;

    // ---- BedValidatingTarget ----
    void setMskBedNoText(const QString& text) override;
    void mskBedNo_Validate(bool& cancel) override;

    // ---- procedures and handlers ----
    void InitCostGrid();
    void InitPrintGrid();
    void EnableCostEntry(bool enabled);
    void MoveToNextCostCell();
    bool CheckCostRows(int row);
    void cbAdd_Click();
    void cbSave_Click();
    void cbQuery_Click();
    void chkZh_Click();
    void cbDelete_Click();
    void cmdReSave_Click();
    void cmdPrint_Click();
    void CmdExport_Click();
    void cbExit_Click();
    void vsGrid_BeforeEdit(int row, int col, bool& cancel);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Rows typed and not saved are dropped only when the nurse says so.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildEntry();
    void Form_Load();
    // Why a cell stays closed; nullopt when it opens, empty when its column
    // alone closes it.
    std::optional<QString> closedCell(int row, int col) const;
    // A typed quantity; a refused one is told in the hint line.
    bool quantityTyped(int row, const QString& typed);
    // A quantity or a hand price typed: the row's amounts and the total follow.
    void repriceRow(int row);
    void itemPicked(int row, const QString& classCode, const struct PriceItemInfo& item);
    // Another class, or an item text that names nothing: the row's item and
    // amount go.
    void clearItem(int row);
    void deleteKey();
    // Prices the charge at the patient's fee rate for its item.
    void priceCharge(ChargeSheet::EnteredCharge& charge);
    // The label shows costsTotal().
    void showTotal();
    void showMoney(const LoadedPatient& money);
    // The money of the loaded patient's account as it stands now.
    void refreshMoney();
    // Header, money, rows and total of a patient no longer shown.
    void dropPatient();
    void FillCostDetails(const ChargeSheet::BillQuery& query);
    void FillCostSummary(Recordset& rs);
    // Rows the nurse typed or imported and has not saved.
    bool hasTypedRows() const;
    // True when no such row is left, or the nurse agrees to drop them for
    // `action` ("换病人", "查询", "退出").
    bool mayDropTypedRows(const QString& action);
    // The sheet's row a grid row shows; -1 for the heading and past the rows.
    int sheetRow(int row) const;
    // The charge entered on the sheet that a grid row shows; nullptr for a
    // listed row, a total and the heading.
    const ChargeSheet::EnteredCharge* enteredAt(int row) const;
    ChargeSheet::EnteredCharge* enteredAt(int row)
    {
        return const_cast<ChargeSheet::EnteredCharge*>(std::as_const(*this).enteredAt(row));
    }
    // Tells the nurse why 删除 or 冲红 left a row (in a box with `icon`), or
    // shows the total and the account as it left them.
    void showRowAction(const ChargeSheet::RowActionOutcome& outcome, int icon);
    // The charge grid shows these rows from its first row on.
    void showSheet(std::shared_ptr<ChargeSheet::SheetRows> rows);
    void clearSheet();

    ChargeEntryGrid* entry_ = nullptr;
    // The charge grid's rows: the lines listed and the charges entered.
    std::shared_ptr<ChargeSheet::SheetRows> sheet_;
    std::shared_ptr<TypedRows<ChargeSheet::SummaryRow>> summaryRows_;
    LoadedPatient patient_;
    // The patient whose charges the grids show (kept over an empty bed).
    QString shownPatientId_;
    qint16 shownVisitId_ = 0;
    QString LastBedNo;
    bool saving_ = false;
};
