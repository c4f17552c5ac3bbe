/*
 * Registers frmMiseList under its WindowId so the window registry can create it.
 */
#include "templates/windows/TemplatesWindows.h"

#include "core/WindowRegistry.h"
#include "templates/windows/frmMiseList.h"

void registerTemplatesWindows()
{
    registerWindowClass<frmMiseList>(WindowId::frmMiseList);
}
