#pragma once

#include <QString>

// The host names the photo; the name lands inside a path, so only a plain
// file name is taken: not empty, no path separators, no "..", no control
// characters, and short enough that "<name>.jpg" fits a file name.
bool isPlainPhotoName(const QString& name);

// The longest name, in bytes of the file-name encoding, that still leaves
// room for ".jpg" within one file name.
inline constexpr int MaxPhotoNameBytes = 251;

// "<programFolder>/照片文件夹/", always with the trailing separator.
QString photoFolderOf(const QString& programFolder);

// The folder the program keeps its photos beside: its own, or the user's
// data folder when its own cannot be written.
QString programFolder();
