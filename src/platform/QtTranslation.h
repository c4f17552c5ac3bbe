#pragma once

class QCoreApplication;
class QTranslator;

// Installs Qt's own Chinese texts (standard buttons, file, colour, print and
// page set-up dialogs) in the application, whatever the desktop's locale:
// the programs speak Chinese throughout. The translator belongs to app;
// nullptr when the translation is not installed (Debian package
// qt6-translations-l10n) and Qt's English texts stay. Shared by nuvarel,
// vfwcam and Pictorel.
QTranslator* installQtChineseTranslation(QCoreApplication& app);
