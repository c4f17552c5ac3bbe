#include "order_rules/windows/TemplateOrderGrid.h"

#include "core/ComboShortcuts.h"
#include "order_rules/TemplateOrderList.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/Keys.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"

#include <QComboBox>
#include <QKeyEvent>

namespace TemplateList {

void layOutOrderGrid(FlexGrid& grid, bool ticks)
{
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setFixedCols(ticks ? 0 : 1);
    grid.setEditable(0);
    grid.setSelectionMode(flexSelectionByRow);
    grid.setHighLight(flexHighlightAlways);
    setGridColumns(grid, gridColumns(ticks));
    if (ticks)
        grid.setColDataType(0, flexDTBoolean);
    grid.setCellAlignment(0, 0, 0, ColOrderNo, flexAlignCenterCenter);
}

void loadOrderGrid(FlexGrid& grid, const QString& templateNo, std::optional<int> type, const QString& classText,
                   bool ticks, const std::function<bool(qint16, qint16)>& leaveOut)
{
    const Query q = ordersQuery(templateNo, type, classText);
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("LoadTemplateOrders"));
    Recordset rs = sql->ExecuteSQLText(q.sql, q.params, gridFields());
    WaitCursor wait;
    const RowReader reader(rs);
    QString cells[ColumnCount];
    int filled = 0;
    grid.refillRows(1, int(rs.RecordCount()), [&](int row) {
        for (; !rs.Eof(); rs.MoveNext()) {
            reader.fill(rs, cells);
            if (!leaveOut || !leaveOut(numberCell(cells[ColOrderNo]), numberCell(cells[ColSubNo])))
                break;
        }
        if (rs.Eof())
            return;  // the rows left out leave as many empty rows at the end
        if (ticks)
            cells[0] = QStringLiteral("False");
        grid.setRowTexts(row, cells, ColumnCount);
        filled = row;
        rs.MoveNext();
    });
    grid.setRows(filled + 1);
}

void fillClassList(QComboBox& list)
{
    list.clear();
    list.addItem(QStringLiteral("全部"));
    auto classes = createOrRaise<OrderClass>(QStringLiteral("Form_Load"));
    for (Recordset rs = classes->Find(); !rs.Eof(); rs.MoveNext())
        list.addItem(rs.Fields("order_class_Name").Text());
    list.setCurrentIndex(0);
}

bool templateWindowKey(QObject* focused, const QKeyEvent& key, FlexGrid& grid, QComboBox& classes,
                       const std::function<void()>& moveOn, const std::function<void()>& classPicked)
{
    const int keyCode = toVbKeyCode(&key);
    if (keyCode == vbKeyReturn) {
        moveOn();
        return true;
    }
    if (keyCode == vbKeyA + ('F' - 'A') && toVbShift(&key) == vbCtrlMask) {
        grid.setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    if (focused == &classes) {
        const int before = classes.currentIndex();
        ShortcutToListIndex(keyCode, &classes);
        if (classes.currentIndex() != before)
            classPicked();
    }
    return false;
}

}  // namespace TemplateList
