#include "order_rules/windows/TemplateOrderGrid.h"

#include "core/ComboShortcuts.h"
#include "core/ErrorReporter.h"
#include "db/Connection.h"
#include "order_rules/TemplateOrderList.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridColumns.h"
#include "platform/GridRowSource.h"
#include "platform/Keys.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"
#include "servers/TarvelloDicts.h"

#include <QComboBox>
#include <QKeyEvent>

#include <algorithm>
#include <exception>
#include <memory>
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

std::shared_ptr<TypedRows<TemplateLine>> loadOrderGrid(FlexGrid& grid, const QString& templateNo,
                                                       std::optional<int> type, const QString& classText, bool ticks,
                                                       const std::function<bool(qint16, qint16)>& leaveOut,
                                                       const std::function<void(std::shared_ptr<TypedRows<TemplateLine>>)>& show)
{
    // A stored value of the template's that does not convert is told once
    // its orders are listed (by the window's own load where it has one).
    StoredFaultsTold faults(grid.window()->windowTitle(),
                            [&] { return QStringLiteral("医嘱模板%1").arg(Trim(templateNo)); });
    std::vector<TemplateLine> lines;
    int orders = 0;
    std::exception_ptr failure;
    try {
        readLines(ordersQuery(templateNo, type, classText), leaveOut, lines, orders);
    } catch (...) {
        failure = std::current_exception();
        // The template list keeps a record for each of its rows, so the rows
        // left empty are empty records there; in the import they stand for
        // no order and take no tick.
        if (show && !ticks)
            lines.resize(std::max(lines.size(), size_t(orders)));
    }
    WaitCursor wait;
    // The grid makes a cell's text of a line when it shows it; a tick goes
    // into the line, any other text written turns its row into cells.
    auto shown = std::make_shared<TypedRows<TemplateLine>>(
        std::move(lines), [ticks](const TemplateLine& line, int col) {
            if (col == 0 && ticks)
                return line.ticked ? QStringLiteral("True") : QStringLiteral("False");
            return cellText(line, col);
        });
    if (ticks)
        shown->takeEdits([](TemplateLine& line, int col, const QString& text) {
            if (col != 0)
                return false;
            line.ticked = isTickedText(text);
            return true;
        });
    if (show)
        show(shown);
    else
        grid.setRowSource(1, shown);
    // A failure while a line is read leaves the lines before it listed and
    // as many empty rows as the template has orders from it on.
    if (failure) {
        grid.setRows(1 + orders);
        std::rethrow_exception(failure);
    }
    return shown;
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
