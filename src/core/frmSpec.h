#pragma once

#include "db/Recordset.h"
#include "platform/Currency.h"
#include "servers/PickerServices.h"

#include <QDialog>
#include <QString>
#include <optional>

class ReportList;
class ReportListItem;

// "请选出一规格": the user picks one of several rows that a code lookup found
// (规格 of a price item or of a drug). The caller hands over the
// rows and the list kind, calls GetItems2, shows the dialog modally and reads
// the picked row from the public members when mb_Ok is true.
//
// Every value of a row travels in the list itself, most of it in columns the
// user never sees; a pick copies the selected row's columns back into the
// records.
class frmSpec : public QDialog, public SpecChoice
{
    Q_OBJECT
public:
    explicit frmSpec(QWidget* parent = nullptr);
    ~frmSpec() override;

    // Number of columns of the list, whatever the kind.
    static constexpr int ColumnCount = 27;

    ReportList* lvListView = nullptr;

    // "PRICELIST", "PHAMBASICINFO", "PHAMSTOCKINFO" or "MATERIALBASICINFO".
    QString NtName;
    // The candidate rows; GetItems2 closes and drops them.
    std::optional<Recordset> objNts;
    bool mb_Ok = false;

    // The picked row: the price and pham records of SpecChoice.

    // Lays the list out for NtName and fills it from objNts, one list row per
    // recordset row in recordset order. A failure is reported; the complete
    // rows read before it stay in the list.
    void GetItems2();

    // Key codes as Keys.h gives them. Esc leaves without a pick; Enter and
    // Space pick the selected row.
    void Form_KeyDown(int& KeyCode, int Shift);
    void lvListView_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SelectItem();
    void pick();
    void leave();
};
