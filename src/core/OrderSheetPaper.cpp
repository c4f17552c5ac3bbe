#include "core/OrderSheetPaper.h"

#include <algorithm>

namespace {

// Twips. An order line is 0.3 inch high. On A4 (16838 high) the table starts
// one line below 2900 and the footer rule lies 1200 above the paper's foot;
// on 16K (260 mm, 14740 high) the table starts one line below 2450 and the
// footer rule lies 1500 above the bottom margin of 500.
constexpr int RowHeight = 432;
constexpr int FirstLine = 250;

}  // namespace

qint16 orderSheetLineCapacity(qint16 printMode)
{
    if (printMode == 1)
        return qint16((16838 - 1200 - 2900 - FirstLine) / RowHeight);
    return qint16((14740 - 500 - 1500 - 2450 - FirstLine) / RowHeight);
}

qint16 defaultOrderSheetLines(qint16 printMode)
{
    return std::min<qint16>(28, orderSheetLineCapacity(printMode));
}
