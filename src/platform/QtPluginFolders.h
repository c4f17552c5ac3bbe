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
// below it, nor any file in those; the program folder's qt.conf is never
// read. A display platform folder named in QT_QPA_PLATFORM_PLUGIN_PATH
// obeys the same rule, or is not named to Qt.
//
// Call it before the application object is made (the display platform is
// loaded while that is built) and before other threads start: it changes the
// environment for a moment. Shared by nuvarel, vfwcam and Pictorel. Gives one
// line for each folder left out, saying why, for the program's log.
QStringList keepQtPluginsToTrustedFolders();

// Why plugins may not be loaded from a folder: "path (reason)" of the first
// thing in it, or below it, that another user could change, or that Qt would
// follow elsewhere; empty when the folder is fine. Qt loads plugins from the
// folders below a plugin folder (platforms/, platformthemes/, imageformats/,
// …, and whatever folder names later Qt modules add), never from its own
// files, so those are not looked at unless the folder holds plugins itself
// (QT_QPA_PLATFORM_PLUGIN_PATH names one); links are never followed.
QString untrustedPluginFolderReason(const QString& folder, bool holdsPlugins = false);
