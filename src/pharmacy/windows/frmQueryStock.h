#pragma once

#include "pharmacy/StockLines.h"
#include "core/SharedWindow.h"

#include <QString>
#include <QWidget>

class FlexGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ValidateGuard;

// The drug stock query (库存查询): the stock lines of one pharmacy, all
// drugs or one, narrowed by 规格 and dosage form, with the retail and
// purchase value of the lines shown, and the stock report.
class frmQueryStock : public QWidget, public ReopenedWindow
{
    Q_OBJECT
public:
    explicit frmQueryStock(QWidget* parent = nullptr);
    ~frmQueryStock() override;

    static frmQueryStock* sharedInstance();
    // A stock query holds no patient: the focus goes where it goes on loading
    // (the drug, or the pharmacy where none is named), its text selected.
    void openAsNew() override;

    QLineEdit* TxtPhamDept = nullptr;   // text: name; Tag: department code
    QLineEdit* txtPhamName = nullptr;   // text: name; Tag: drug code
    QComboBox* cobPhamSpec = nullptr;
    QComboBox* cmbForm = nullptr;
    QPushButton* cmdQuery = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClear = nullptr;
    QPushButton* cmdExit = nullptr;
    FlexGrid* vsDetail = nullptr;
    QLabel* LblRetailTotal = nullptr;
    QLabel* LblPurchaseTotal = nullptr;

    void cmdQuery_Click();
    void cmdPrint_Click();
    void cmdClear_Click();
    // The boxes' checks when the focus leaves them.
    void TxtPhamDept_Validate(bool& cancel);
    void txtPhamName_Validate(bool& cancel);

    void InitStockGrid();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showLines(StockLines& lines);
    void showTotals(const StockLines& lines);

    ValidateGuard* guard_ = nullptr;
    QString deptOnEntry_;
    QString lastPhamName_;
};
