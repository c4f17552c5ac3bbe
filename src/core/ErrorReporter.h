#pragma once

#include "platform/AppError.h"

#include <QString>
#include <functional>

class QDateTime;
class QVariant;

// The one error reporter: a line in the program's log, then a critical message
// box with the error's description, titled with its source. The failed
// operation stops; the window stays open.
void ShowError(const AppError& error);
// With a caption: the caption replaces the description in the log line only.
void ShowError(const AppError& error, const QVariant& caption);

// Appends one quoted line (GBK, CRLF) to the log file; every failure is ignored.
void WriteLog(const QString& line);

// The exception being handled, as an AppError: an AppError as it is, anything
// else with the program title as source. Use inside catch (...).
AppError currentError();

// Runs work; a failure is reported (ShowError) and goes no further: the shape
// of nearly every handler and loader. True when work ran through.
template <class Work>
bool guarded(Work&& work)
{
    try {
        work();
        return true;
    } catch (...) {
        ShowError(currentError());
        return false;
    }
}

// The log file in use: Nuvarel.log in the program folder, or in the per-user
// data folder when the program folder cannot be written.
QString logFilePath();

// Tests fix the clock of the log line.
void setErrorClockForTests(std::function<QDateTime()> clock);
