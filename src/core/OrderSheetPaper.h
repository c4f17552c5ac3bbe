#pragma once

#include <QtGlobal>

// The order lines a sheet page holds between its header and its footer, by
// the paper setting (1 A4, anything else the 16K form). Lines per page are
// entered within 1 … this, and a 16K sheet prints no more than this on a
// page, whose footer stands higher than the paper's own foot.
qint16 orderSheetLineCapacity(qint16 printMode);
