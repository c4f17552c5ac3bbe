#pragma once

#include "db/Recordset.h"
#include "servers/PickerServices.h"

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
class frmPhamStock : public QDialog, public PhamStockChoice
{
    Q_OBJECT
public:
    explicit frmPhamStock(QWidget* parent = nullptr);
    ~frmPhamStock() override;

    FlexGrid* vsPham = nullptr;

    bool isOk = false;
    // The rows to show; both layouts read from its current row to its end.
    Recordset Adors;
    // The picked row: the members of PhamStockChoice (phamName is also read
    // by the stock layout: when set, every row shows this name).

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
