#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The self-update: when the shared update folder holds a newer program file,
// the copy program Kestrup is fetched from there and started to replace the
// running program, and the program ends at once.
//
// Linux names: the update folder is <InputPath>/hisUpdate/ (the input path used
// as it stands, so one ending in "/" gives "//"). The program file is the
// running executable; the new one in the update folder carries the same file
// name ("nuvarel", where the Windows build used Nuvarel.exe/.EXE). The copy
// program is "Kestrup" without an extension, in the update folder and beside
// the program file. Kestrup gets one argument, "<update folder>,<program file
// name>,1", through an argument vector, never a shell; when symbolic links
// lead to the update folder, it is named as the folder they led to, the one
// that was checked.

enum class RefreshOutcome {
    Continue,    // no update: start-up goes on
    EndProgram,  // the copy program was placed and started (or tried): end at once
};

// Checks gSysParam.InputPath's update folder and updates when it holds a newer
// program file. The update must never keep the ward from working: a missing
// update file is told (a message box) and start-up goes on, and an update
// folder that other users could write or swap for their own (through a
// folder above it, or through a link on its path or a folder holding one),
// one given by a relative input path, or none at all, is refused with a
// message, since whatever it holds would be run as this user. A copy program
// that cannot be put beside the program file (a folder or another user's
// file in its place, say) is told too, and nothing is started: only the copy
// just written is ever started, through its descriptor.
RefreshOutcome RefreshExe();

// The update folder for an input path.
QString updateFolderFor(const QString& inputPath);

// The running program file; tests point it at a file of their own (empty goes
// back to the real one).
QString runningProgramFile();
void setProgramFileForTests(const QString& path);

// Called once the update folder and its files are checked, before the copy
// program is copied from them; tests change the folder there.
void setUpdateCheckedHookForTests(std::function<void()> hook);

// Called once the copy program is in place beside the program file, before it
// is started; tests put another file at its name there.
void setCopyPlacedHookForTests(std::function<void()> hook);
