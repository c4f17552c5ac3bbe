#pragma once

#include "platform/AtomicSave.h"  // makePrivateFolder, for the folders below

#include <QString>

// The program folder holds what the program finds beside itself (login file,
// templates, update and photo folders) and what it writes there (the log).
// Installed under /usr, that folder is not the user's to write, so outputs go
// to the per-user data folder instead.

// Folder of the running executable, without a trailing slash.
QString programFolder();
// Makes programFolder() answer the given folder; empty goes back to the real one.
void setProgramFolderForTests(const QString& folder);
// <XDG data folder>/Nuvarel, created when missing.
QString userDataFolder();
// The user's documents folder, where exports and their file dialogs go
// (userDataFolder() where the desktop names none); created when missing.
QString documentsFolder();
// Whether a file can be created in the folder (tried, not guessed from the
// permission bits, which root and read-only mounts do not follow).
bool isFolderWritable(const QString& folder);
// programFolder() when writable, else userDataFolder().
QString writableProgramFolder();
