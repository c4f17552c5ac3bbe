#pragma once

#include "order_rules/TemplateOrderList.h"

#include <QtGlobal>

#include <span>
#include <vector>

// The ticks of the template order list's lines: a sub-order is ticked only
// with its main order, and unticking a main order unticks its sub-orders.
// The lines are the list's records in the order read (a main order's
// sub-orders right after it), each with its tick.
namespace TemplateImport {

// Whether one of lines[0] to lines[last] is the ticked main order (sub
// number 1) of that template order number.
bool isMainOrderTicked(std::span<const TemplateList::TemplateLine> lines, qint16 orderNo, int last);

// The ticks of the lines after a click on the tick of line `clicked` (or
// Space on it): a ticked line is unticked, a main order with the sub-orders
// right below it; an unticked main order is ticked, a sub-order only when
// its main order is ticked at or above it.
std::vector<bool> toggledTicks(std::span<const TemplateList::TemplateLine> lines, int clicked);

}  // namespace TemplateImport
