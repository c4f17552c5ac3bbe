#include "template_import/TickRules.h"

#include "platform/VbValue.h"

#include <cmath>

namespace TemplateImport {

qint16 cellNumber(const QString& text)
{
    const double n = std::nearbyint(Val(text));
    if (n < -32768 || n > 32767)
        return 0;
    return qint16(n);
}

bool isMainOrderTicked(const TickList& list, qint16 orderNo, int lastRow)
{
    for (int r = 1; r <= lastRow && r < list.rows(); ++r)
        if (cellNumber(list.orderNoCell(r)) == orderNo && cellNumber(list.subNoCell(r)) == 1 && list.ticked(r))
            return true;
    return false;
}

void toggleTick(TickList& list, int row)
{
    if (row < 1 || row >= list.rows())
        return;
    const qint16 sub = cellNumber(list.subNoCell(row));
    if (list.ticked(row)) {
        list.setTicked(row, false);
        if (sub == 1)
            for (int r = row + 1; r < list.rows() && cellNumber(list.subNoCell(r)) >= 2; ++r)
                list.setTicked(r, false);
        return;
    }
    if (sub < 2 || isMainOrderTicked(list, cellNumber(list.orderNoCell(row)), row))
        list.setTicked(row, true);
}

void tickAll(TickList& list)
{
    for (int r = 1; r < list.rows(); ++r)
        list.setTicked(r, true);
}

}  // namespace TemplateImport
