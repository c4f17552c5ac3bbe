#pragma once

#include "order_rules/TemplateOrderList.h"
#include "platform/GridRowSource.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class FlexGrid;
class QComboBox;
class QKeyEvent;
class QObject;

// The grid of a template's orders as the template list and the template
// import show it (columns: TemplateList::Column).
namespace TemplateList {

// A heading row, whole rows chosen, no typing. With ticks column 0 shows
// each row's tick box; without, it is a hidden fixed column.
void layOutOrderGrid(FlexGrid& grid, bool ticks);

// The template's orders of the type (ordersQuery) and class, read into the
// grid from its first order row, a main order's sub-orders after it. An
// order for which leaveOut(order, sub) is true is not listed; with ticks
// every row starts unticked ("False") and a tick written into column 0 goes
// into its line ("True" or "False" shown). Answers the lines, the grid's row
// source: grid row r shows line r - 1. `show`, where given, shows them from
// row 1 on in place of grid.setRowSource: a list that keeps its records
// (ListedRows::show).
std::shared_ptr<TypedRows<TemplateLine>> loadOrderGrid(
    FlexGrid& grid, const QString& templateNo, std::optional<int> type, const QString& classText, bool ticks,
    const std::function<bool(qint16 orderNo, qint16 subNo)>& leaveOut = {},
    const std::function<void(std::shared_ptr<TypedRows<TemplateLine>>)>& show = {});

// "全部" and the order classes of Tarvello.OrderClass, "全部" chosen.
void fillClassList(QComboBox& list);

// The keys both template windows take before the control with the focus
// (`focused`) sees them: Enter moves on (moveOn), Ctrl+F goes to the order
// grid, and a shortcut key in the class list (1-9, A-Z) picks its class,
// after which classPicked lists it. True when the key is used up.
bool templateWindowKey(QObject* focused, const QKeyEvent& key, FlexGrid& grid, QComboBox& classes,
                       const std::function<void()>& moveOn, const std::function<void()>& classPicked);

}  // namespace TemplateList
