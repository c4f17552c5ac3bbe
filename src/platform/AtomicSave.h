#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Writes a file the program makes for a user (a PDF, a workbook) whole or not
// at all: write fills a temporary file beside the target, which replaces the
// target only when write returned true and everything reached the disk. A
// failed or interrupted export thus leaves the earlier file as it was, never
// half a document. A failure of write's own (false or an exception) leaves no
// temporary file; the exception goes on to the caller.
//
// False when the file could not be made or replaced; error, when given, then
// says why in Chinese (empty when write itself returned false).
bool saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write,
                    QString* error = nullptr);

// Why a file operation failed, for a message a nurse reads: the system's own
// texts are English. errno's value; "系统错误 N" for one without a text here.
QString systemErrorText(int error);

// As saveAtomically, for a file whose name the program chooses (a patient's
// order sheet under his id in the documents folder): such a name can be
// foreseen by anyone, so a symbolic link found there is refused, never
// followed to overwrite what it points at, and the file is readable by its
// owner only (0600) whatever the umask or the mode of the file it replaces.
bool savePrivately(const QString& path, const std::function<bool(QIODevice&)>& write,
                   QString* error = nullptr);
