/*
 * Keeps a process-wide registry of server factories keyed by a trimmed, lower-cased programmatic
 * name, fills it once on first use and builds objects from it. A test switch can make any name
 * yield nothing. Registration, creation and the test switch all lock the same mutex, while a
 * factory itself runs outside the lock.
 */
#include "servers/CreateObject.h"

#include "platform/AppError.h"

#include <QHash>
#include <QSet>
#include <mutex>

ServerObject::~ServerObject() = default;

namespace {

// Trimming and lower-casing make " Tarvello.ClinicItem" and "tarvello.clinicitem" one key.
QString keyOf(const QString& progId) { return progId.trimmed().toLower(); }

struct ServerRegistry
{
    std::mutex mutex;
    QHash<QString, ServerFactory> factories;  // key: lower-case programmatic name
    QSet<QString> notCreatable;               // same keys
};

ServerRegistry& registry()
{
    static ServerRegistry r;
    return r;
}

}  // namespace

void registerServer(const QString& progId, ServerFactory factory)
{
    ServerRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    const QString key = keyOf(progId);
    r.factories.insert(key, std::move(factory));
}

void ensureServersRegistered()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerAllServers();
        registerAllProcedures();
    });
}

std::unique_ptr<ServerObject> CreateObject(const QString& progId)
{
    ensureServersRegistered();
    ServerFactory factory;
    {
        ServerRegistry& r = registry();
        std::lock_guard lock(r.mutex);
        const QString key = keyOf(progId);
        // A name marked not creatable yields nothing even though its factory stays registered.
        if (r.notCreatable.contains(key))
            return nullptr;
        auto it = r.factories.constFind(key);
        if (it == r.factories.constEnd())
            return nullptr;
        // The factory is copied so that it can run after the lock is released, letting a
        // constructor create other servers without locking the mutex twice.
        factory = *it;
    }
    return factory();
}

QString notCreatableText(const QString& procedureName, const QString& progId)
{
    const QString words = QStringLiteral("不能创建对象") + progId;
    // With no procedure name, the text is just the fixed words followed by the name, with no
    // leading space.
    return procedureName.isEmpty() ? words : procedureName + QLatin1Char(' ') + words;
}

AppError notCreatableError(const QString& procedureName, const QString& progId, const QString& source)
{
    return AppError(ErrNo::NotCreatable, source.isEmpty() ? programTitle() : source,
                    notCreatableText(procedureName, progId));
}

void raiseNotCreatable(const QString& procedureName, const QString& progId, const QString& source)
{
    throw notCreatableError(procedureName, progId, source);
}

namespace ServerTestHooks {

void setNotCreatable(const QString& progId, bool notCreatable)
{
    ServerRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    if (notCreatable)
        r.notCreatable.insert(keyOf(progId));
    else
        r.notCreatable.remove(keyOf(progId));
}

void reset()
{
    ServerRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    r.notCreatable.clear();
}

}  // namespace ServerTestHooks
