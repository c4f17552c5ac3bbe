#pragma once

#include "platform/AppError.h"
#include "servers/ServerObject.h"

#include <QString>
#include <functional>
#include <memory>

class AppError;

// Outside servers are created by programmatic name, as the program's callers
// do it; a name compares without regard to case. Creation may yield nothing
// (unknown name, or a class made not creatable by a test), and every caller
// then raises its own "不能创建对象" error.
std::unique_ptr<ServerObject> CreateObject(const QString& progId);

// The object as the class the caller expects; nullptr when it cannot be
// created or is not a T.
template <class T>
std::unique_ptr<T> CreateObjectAs(const QString& progId)
{
    std::unique_ptr<ServerObject> object = CreateObject(progId);
    if (auto* typed = dynamic_cast<T*>(object.get())) {
        object.release();
        return std::unique_ptr<T>(typed);
    }
    return nullptr;
}

using ServerFactory = std::function<std::unique_ptr<ServerObject>()>;

// Adds (or replaces) a class under its programmatic name.
void registerServer(const QString& progId, ServerFactory factory);

template <class T>
void registerServerClass()
{
    registerServer(QString::fromLatin1(T::ProgId), [] { return std::make_unique<T>(); });
}

// Every stand-in class and every stored procedure of the embedded store is
// registered by these two functions (Registry.cpp). Registration is explicit:
// self-registering static objects would be dropped by the linker from the
// static archives.
void registerAllServers();
void registerAllProcedures();

// Runs both registrations once per process. CreateObject calls it; code that
// runs procedure calls on a connection without creating a server first (the
// program's start, tests) calls it itself.
void ensureServersRegistered();

// The error a caller raises when creation gave nothing: number -1, the
// description the procedure's name, " 不能创建对象" and the programmatic name
// ("Money_stop 不能创建对象Quillan.OrdersAssistant"), the source the caller's
// module (the program title unless given).
[[noreturn]] void raiseNotCreatable(const QString& procedureName, const QString& progId,
                                    const QString& source = QString());
QString notCreatableText(const QString& procedureName, const QString& progId);
// That error, for a caller that hands it on to be raised later.
AppError notCreatableError(const QString& procedureName, const QString& progId, const QString& source = QString());

// The server T under its own programmatic name (T::ProgId), or the caller's
// "不能创建对象" error for procedureName.
template <class T>
std::unique_ptr<T> createOrRaise(const QString& procedureName, const QString& source = QString())
{
    const QString progId = QString::fromLatin1(T::ProgId);
    std::unique_ptr<T> object = CreateObjectAs<T>(progId);
    if (!object)
        raiseNotCreatable(procedureName, progId, source);
    return object;
}

// As createOrRaise, for the windows whose error reads otherwise ("不能创建对象
// Quillan.OrdersRule", with no procedure's name): the whole description given.
template <class T>
inline std::unique_ptr<T> createOrRaiseWith(const QString& description, const QString& source)
{
    std::unique_ptr<T> object = CreateObjectAs<T>(QString::fromLatin1(T::ProgId));
    if (!object)
        throw AppError(ErrNo::NotCreatable, source.isEmpty() ? programTitle() : source, description);
    return object;
}

// Tests reproduce a server that cannot be created.
namespace ServerTestHooks {
void setNotCreatable(const QString& progId, bool notCreatable);
void reset();
}
