#pragma once

// Qt looks for plugins (the display platform, input methods, image formats,
// styles) in the program's own folder besides its installed ones, and reads a
// qt.conf there that may name other folders. The program folder may be one
// the ward's users can write (the log goes there): whoever writes it would
// have code of theirs run in every nurse's session. Plugins therefore come
// only from Qt's installed folder, or from a folder that nobody but root and
// its owner (this user or root) can write; the program folder's qt.conf is
// never read.
//
// Call it before the application object is made (the display platform is
// loaded while that is built) and before other threads start: it changes the
// environment for a moment. Shared by nuvarel, vfwcam and Pictorel.
void keepQtPluginsToTrustedFolders();
