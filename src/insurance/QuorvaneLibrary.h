#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The outside insurance interface library Quorvane. It exports one C function,
//
//   short QuorvaneHandle(char* request, char* answer);
//
// request: the request XML as zero-terminated GBK bytes. answer: a buffer of
// QuorvaneAnswerSize space bytes and a terminating zero byte, which the
// library overwrites with its answer (GBK). The result is negative when the
// transaction failed, zero or positive when it succeeded.
//
// The library file is the setting [医保] 接口库 of the program's settings
// (Nuvarel.ini), an absolute path; without it, libquorvane.so in the program
// folder. It is loaded at the first call, from the very file opened for its
// check (a file put at the path meanwhile never runs), and stays loaded for
// the run.

inline constexpr int QuorvaneAnswerSize = 102400;

struct QuorvaneAnswer
{
    qint16 result = 0;
    // The answer as text, spaces removed at both ends. The library ends its
    // answer with a zero byte or leaves the buffer's padding after it.
    QString text;

    bool failed() const { return result < 0; }
};

// The library file the next call loads.
QString quorvaneLibraryPath();

// Sends one request and waits for the answer, however long it takes.
//
// Raises AppError when the library cannot be used: the configured path is not
// absolute, the file is missing or no regular file, it could be changed by
// users other than its owner and root or belongs to another user than this
// one or root (its code would run as this user), it does not load, or it has
// no QuorvaneHandle. Raises AppError too when the answer cannot be taken as
// the library's answer: it fills the whole buffer without an end (cut off),
// or it is no GBK text. Callers treat every such error as a refusal.
QuorvaneAnswer callQuorvane(const QString& request);

// Runs between the library file's check and its loading (tests: a file put
// in the checked one's place there must not run). Empty: nothing runs.
void setQuorvaneCheckedHookForTests(std::function<void()> hook);
