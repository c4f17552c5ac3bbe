#pragma once

#include "core/interfaces/WindowTarget.h"
#include "core/SharedWindow.h"
#include "platform/AppError.h"
#include "queries/WorkloadTable.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ValidateGuard;

// The doctors' workload statistics "科室医生工作量统计": what each doctor of a
// department billed in a period, per class of a chosen class family, with
// subtotals, drug shares, receipt counts, department subtotals and the grand
// total; printed through the print preview and exported to a workbook.
class frmQryMoneyDep : public QWidget, public WindowTarget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmQryMoneyDep(QWidget* parent = nullptr);
    ~frmQryMoneyDep() override;

    static frmQryMoneyDep* sharedInstance();
    // A department's workload holds no patient: the period and class chosen stay.
    void openAsNew() override;

    // ---- controls ----
    QDateTimeEdit* DTPStart = nullptr;
    QDateTimeEdit* DTPEnd = nullptr;
    QLineEdit* txtDept = nullptr;
    QComboBox* cboCountClass = nullptr;
    QComboBox* CobClassName = nullptr;
    QRadioButton* OptOrder = nullptr;
    QRadioButton* OptPerform = nullptr;
    QCheckBox* ChkCost = nullptr;
    QCheckBox* chkCharge = nullptr;
    QRadioButton* OptSelfMoney = nullptr;
    QRadioButton* OptReadyMoney = nullptr;
    QRadioButton* OptAllMoney = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* CmdOutToExcel = nullptr;
    QPushButton* cmdExit = nullptr;
    FlexGrid* grdDetail = nullptr;

    // The classes of the loaded family, and the table on show.
    const std::vector<ClassItem>& classList() const { return ClassList; }
    const WorkloadTable& table() const { return *table_; }
    // The department of the query ("%" once a whole-hospital query was agreed).
    QString queryDept() const;

    // ---- procedures and handlers ----
    void IntGrid();
    void InitGridHead();
    void cboCountClass_Validate(bool& cancel);
    void feeKind_Click(QCheckBox* box);
    void ClearGrid();
    void cmdQuery_Click();
    void cmdPrint_Click();
    void CmdOutToExcel_Click();
    // The file the last export wrote (tests).
    QString lastExport() const { return lastExport_; }

private:
    void buildControls();
    void Form_Load();
    void FillChargeTypeCombo();
    FeeKinds kinds() const;
    QString kindText() const;
    QString kindCaption() const;
    // Whose bill lines a query reads: the department (or the whole
    // hospital) and the period, for the box of amounts that cannot be read.
    QString linesNamed() const;
    // The rows added so far stay in the table when a call fails; the failure
    // is handed back to be told.
    std::optional<AppError> QueryWorkload(const QDateTime& start, const QDateTime& end);
    // Shows the table: heading, rows, formats; finished tables get their
    // subtotal looks, the placeholder row's colour and merged names.
    void showTable(bool finished);

    std::vector<ClassItem> ClassList;
    QString loadedFamily_;
    std::unique_ptr<WorkloadTable> table_;
    ValidateGuard* guard_ = nullptr;
    QString lastExport_;
};
