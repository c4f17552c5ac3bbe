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
#include <vector>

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
    // The rows are made as they are read; no set is kept. A failure while a
    // row is made leaves the rows before it listed and as many empty rows as
    // the template has orders from it on.
    std::optional<RowReader> reader;
    std::exception_ptr failure;
    int orders = 0;
    // A list only shown keeps each row as one packed line the grid takes
    // over. Ticked rows get cells when they are ticked, and a row may be
    // left out once it is made: those rows are made as cells.
    const bool packed = !ticks && !leaveOut;
    std::optional<GridLines> lines;
    std::vector<RowTexts> listed;
    if (packed) {
        // The lines are carved one after the other from large blocks, not
        // allocated one by one, and the grid keeps them so. None reads its
        // texts through another line (no key column, none compared): a
        // main order and its sub-orders share few texts, and looking for
        // an earlier line of the same order text cost each line more than
        // the copy it spared.
        lines.emplace(ColumnCount, GridLines::Repeats{-1, 0});
    } else {
        listed.reserve(128);  // a long template's rows are not moved as the list grows
    }
    const QString first = ticks ? QStringLiteral("False") : QString();
    RowTexts texts;
    sql->EachRowOfSQLText(
        q.sql, q.params, [&](const QStringList& names) { reader.emplace(names); },
        [&](RowCells& row) {
            ++orders;
            if (failure)
                return;
            try {
                if (packed) {
                    reader->writeLine(row, *lines, first);
                    return;
                }
                reader->writeTexts(row, texts, first);
                if (leaveOut
                    && leaveOut(numberCell(texts.cells[ColOrderNo]), numberCell(texts.cells[ColSubNo])))
                    return;
            } catch (...) {
                failure = std::current_exception();
                return;
            }
            listed.push_back(std::move(texts));
        });
    const size_t made = packed ? lines->size() : listed.size();
    WaitCursor wait;
    grid.refillRows(1, failure ? orders : int(made), [&](int row) {
        if (size_t(row) > made)
            return;
        const size_t i = size_t(row - 1);
        if (!packed) {
            grid.setRowTexts(row, listed[i].cells, ColumnCount);
        } else if (PackedTexts line = lines->takeRow(i); !line.isNull()) {
            grid.setPackedRow(row, std::move(line));
        } else {
            QStringView cells[ColumnCount];
            QStringView view;
            lines->take(i, cells, &view);
            grid.setRowTexts(row, cells, ColumnCount, view);
        }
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
