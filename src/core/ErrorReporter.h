#pragma once

#include "platform/AppError.h"
#include "platform/StoredValues.h"

#include <QString>
#include <functional>

class QDateTime;
class QVariant;

// The one error reporter: a line in the program's log (with the error's
// source and number, which IT staff read there), then a critical message box
// with the error's description, titled by errorBoxTitle. The failed operation
// stops; the window stays open.
void ShowError(const AppError& error);
// With a caption: the caption replaces the description in the log line only.
void ShowError(const AppError& error, const QVariant& caption);

// The title of a box that tells an error: its source where that is a window's
// caption (the windows raise their own failures under their Chinese titles),
// else the program title. A server's programmatic name, a stored procedure or
// a part of the program ("Quillan.OrdersRule", "Up_RedOrderCostBill",
// "Common", the store's "数据库") means nothing to the nurse reading the box.
QString errorBoxTitle(const AppError& error);

// While one lives, a failure already told is not told again: start-up's
// loaders all read the same store, and a damaged file would be told by each
// of them. The log still gets a line each time. Scopes do not nest.
class TellEachFailureOnce
{
public:
    TellEachFailureOnce();
    ~TellEachFailureOnce();
    TellEachFailureOnce(const TellEachFailureOnce&) = delete;
    TellEachFailureOnce& operator=(const TellEachFailureOnce&) = delete;

    // Whether a damaged database file was told in the scope.
    bool toldDamagedDatabase() const;
};

// For handlers that tell a failure in a box of their own: true when the
// failure was told already in a TellEachFailureOnce scope (and is not to be
// told again); otherwise it counts as told from now on.
bool toldAlready(const AppError& error);

// Tells what a load met of stored values that do not convert (see
// platform/StoredValues.h): once, in a box titled `title` that names whose
// records they are ("病人王建华(P0001)"), and a line in the log each, with
// where the value is stored. Nothing when none was met, or when an enclosing
// load will tell them with its own.
void tellStoredFaults(const StoredValueFaults& faults, const QString& whose, const QString& title);

// A load's scope of stored-value faults, told as it ends (tellStoredFaults),
// for a loader with several ways out: declared before its wait pointer, so
// the box comes with the normal pointer back. `whose` is asked then, when
// the patient is known. Left by a failure, it tells nothing itself: what it
// met goes to an enclosing scope, or with the failure's own box.
class StoredFaultsTold
{
public:
    StoredFaultsTold(QString title, std::function<QString()> whose);
    ~StoredFaultsTold();
    StoredFaultsTold(const StoredFaultsTold&) = delete;
    StoredFaultsTold& operator=(const StoredFaultsTold&) = delete;

private:
    StoredValueFaults faults_;
    QString title_;
    std::function<QString()> whose_;
    int failures_;
};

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

// Runs one step of a procedure whose failures are passed over without a
// message, so that the next step runs.
template <class Work>
void skipOnError(Work&& work)
{
    try {
        work();
    } catch (...) {
    }
}

// The log file in use: Nuvarel.log in the program folder, or in the per-user
// data folder when the program folder cannot be written or its log is
// refused (a link, another user's, or one others may write: openOwnFile).
QString logFilePath();

// Tests fix the clock of the log line.
void setErrorClockForTests(std::function<QDateTime()> clock);
