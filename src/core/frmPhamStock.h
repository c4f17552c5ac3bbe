#pragma once

#include "db/Recordset.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

class FlexGrid;

// The drug-stock picker: one grid of 27 columns in two layouts, the
// order-entry layout (FillGridYZ: one row per drug, 规格 and price in
// stock) and the stock layout (FillGrid: stock lines with batch, prices and
// package levels). Enter or a double-click on a row takes it: every result
// member is read back from its column by position, isOk becomes true and the
// window hides. Esc, like the close box, leaves without a choice.
class frmPhamStock : public QDialog
{
    Q_OBJECT
public:
    explicit frmPhamStock(QWidget* parent = nullptr);
    ~frmPhamStock() override;

    FlexGrid* vsPham = nullptr;

    bool isOk = false;
    // The rows to show; both layouts read from its current row to its end.
    Recordset Adors;
    QString phamCode;
    QString phamSpec;
    QString phamUnit;
    // Also read by the stock layout: when set, every row shows this name.
    QString phamName;
    QString batchTime;
    QString batchNo;
    QString packSpec;
    QString packUnit;
    qint32 packAmount = 0;
    float packQuantity = 0;
    float Quantity = 0;
    float packUsable = 0;
    float usable = 0;
    double packPurchase = 0;
    double purchase = 0;
    double packRetail = 0;
    double retail = 0;
    // In the order-entry layout: the dose per unit and the dose unit.
    double packSpec1 = 0;
    QString packUnit1;
    double packSpec2 = 0;
    QString packUnit2;
    double packLevel = 0;
    // In the order-entry layout: today.
    QDateTime expireDate;
    QString factoryId;
    QString factory;
    // In the order-entry layout: the medical-insurance class.
    QString location;
    double prRate = 0;

    // Neither traps a failure (a Null where text is needed): it goes to the
    // caller, with the rows filled so far left in the grid.
    void FillGrid();
    void FillGridYZ();

private:
    void setUpGrid();
    void gridKeyDown(int& keyCode, int shift);
    void choose();
    void prepareRows();
};
