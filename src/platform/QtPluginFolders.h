#pragma once

#include <QString>
#include <QStringList>

// Qt looks for plugins (the display platform, its theme, input methods, image
// formats, styles) in the program's own folder besides its installed ones,
// and reads a qt.conf there that may name other folders. The program folder
// may be one the ward's users can write (the log goes there): whoever writes
// it would have code of theirs run in every nurse's session. Plugins
// therefore come only from Qt's installed folder, or from a folder that
// nobody but root and its owner (this user or root) can write, nor any folder
// below it, nor any file in those, and to which every folder and link on the
// way from "/" is as sound (openTrustedFolder); the program folder's qt.conf
// is never read. A display platform folder named in
// QT_QPA_PLATFORM_PLUGIN_PATH obeys the same rule, or is not named to Qt. Qt
// is handed each folder as it was walked to, without links, in
// QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH too (which Qt reads again
// as the application object is made, and which programs started later
// inherit), so a link re-pointed after the check leads it nowhere else.
//
// Call it before the application object is made (the display platform is
// loaded while that is built) and before other threads start: it changes the
// environment. Shared by nuvarel, vfwcam and Pictorel. Gives one line for
// each folder left out, saying why, for the program's log.
QStringList keepQtPluginsToTrustedFolders();
