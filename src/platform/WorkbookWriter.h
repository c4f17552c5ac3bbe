#pragma once

#include "platform/Workbook.h"

// The workbook writer is a module of its own (libnv_workbook.so), loaded at
// the first workbook a window writes: libxlsxwriter, libzip, pugixml and the
// crypto library they pull in would otherwise be loaded, relocated and held
// in memory by every start, though most starts write no workbook.
struct WorkbookWriter
{
    bool (*writeNew)(const QString& path, const std::vector<WorkbookSheet>& sheets, QString* error);
    bool (*fillTemplate)(const QString& templatePath, const QString& path, const std::vector<WorkbookSheet>& sheets,
                         QString* error);
};

// The module's one exported symbol.
extern "C" const WorkbookWriter* nvWorkbookWriter();
