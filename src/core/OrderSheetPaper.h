#pragma once

#include <QtGlobal>

// The order lines a sheet page holds between its header and its footer, by
// the paper setting (1 A4, anything else the 16K form). Lines per page are
// entered within 1 … this, and a 16K sheet prints no more than this on a
// page, whose footer stands higher than the paper's own foot.
qint16 orderSheetLineCapacity(qint16 printMode);

// The paper of a workstation that has stored none: A4, in the start window,
// the printing window and the preview alike.
constexpr qint16 DefaultOrderSheetPaper = 1;

// Lines per page of a workstation that has stored none: 28, or what the
// paper holds when that is fewer, so that a default is never refused by the
// check the windows make of what is entered.
qint16 defaultOrderSheetLines(qint16 printMode);
