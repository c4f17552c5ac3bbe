#pragma once

// Installs Qt's own Chinese texts (standard buttons, file, print and page
// set-up dialogs) in the running application, whatever the desktop's locale:
// the program speaks Chinese throughout. False when the translation is not
// installed (Debian package qt6-translations-l10n); Qt's English texts stay.
bool installQtChineseTranslation();
