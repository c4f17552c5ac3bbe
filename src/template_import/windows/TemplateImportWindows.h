#pragma once

// Makes the template import reachable by its WindowId (the order list's F2).
void registerTemplateImportWindows();
