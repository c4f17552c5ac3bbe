#include "order_rules/windows/TemplateOrderGrid.h"

#include "core/ComboShortcuts.h"
#include "db/Connection.h"
#include "order_rules/TemplateOrderList.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/GridLines.h"
#include "platform/Keys.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"

#include <QComboBox>
#include <QKeyEvent>

#include <exception>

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
    // The rows are written as they are read, each as one line of texts that
    // the grid takes over as its row; no set is kept. A failure while a row
    // is made leaves the rows before it listed and as many empty rows as the
    // template has orders from it on.
    std::optional<RowReader> reader;
    GridLines lines(ColumnCount);
    const QStringView first = ticks ? QStringView(u"False") : QStringView();
    std::exception_ptr failure;
    int orders = 0;
    sql->EachRowOfSQLText(
        q.sql, q.params, [&](const QStringList& names) { reader.emplace(names); },
        [&](RowCells& row) {
            ++orders;
            if (failure)
                return;
            try {
                reader->readNumbers(row);
                if (leaveOut && leaveOut(numberCell(reader->orderNoCell()), numberCell(reader->subNoCell())))
                    return;
                reader->writeLine(row, lines, first);
            } catch (...) {
                failure = std::current_exception();
            }
        });
    WaitCursor wait;
    grid.refillRows(1, failure ? orders : int(lines.size()), [&](int row) {
        if (size_t(row) > lines.size())
            return;
        const size_t line = size_t(row - 1);
        if (QString packed = lines.takePacked(line); !packed.isNull()) {
            grid.setPackedRow(row, std::move(packed));
            return;
        }
        QStringView cells[ColumnCount];
        QStringView view;
        lines.take(line, cells, &view);
        grid.setRowTexts(row, cells, ColumnCount, view);
    });
    if (failure)
        std::rethrow_exception(failure);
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
