/*
 * Registers FrmMiseDaoRu under its WindowId so the window registry can create it.
 */
#include "template_import/windows/TemplateImportWindows.h"

#include "core/WindowRegistry.h"
#include "template_import/windows/FrmMiseDaoRu.h"

void registerTemplateImportWindows()
{
    registerWindowClass<FrmMiseDaoRu>(WindowId::FrmMiseDaoRu);
}
