/*
 * Holds the database layer's shared pieces. A transaction guard begins, and rolls back, only a
 * transaction it opened itself. Typed cell readers accept a value only of the exact stored type
 * and otherwise convert it through readStored with the cell's place. Row iteration feeds those
 * readers, a mutex-guarded registry keeps stored procedures under a normalised name, and one
 * process-wide connection is opened on first demand by connection(). That connection comes from an
 * ODBC setting or an embedded store folder, or from an opening openAhead() started on another
 * thread; install() replaces it outright.
 */
#include "db/Connection.h"

#include "db/DateText.h"
#include "db/OdbcConnection.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "db/StoreFolder.h"
#include "platform/AppPaths.h"
#include "platform/Currency.h"
#include "platform/SettingsStore.h"
#include "platform/StoredValues.h"
#include "platform/VbValue.h"

#include <QDir>
#include <cmath>
#include <future>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

// ---- Transaction ------------------------------------------------------------------------

Transaction::Transaction(Connection& c) : c_(c)
{
    // A guard made inside a running transaction joins it without owning it. Its commit only marks
    // it done, its destructor never rolls back, and the outer owner decides the outcome.
    if (!c_.inTransaction()) {
        c_.beginTransaction();
        owner_ = true;
    }
}

Transaction::~Transaction()
{
    // An owner that was never committed, or whose commit threw before done_ was set, rolls back.
    if (owner_ && !done_) {
        try {
            c_.rollback();
        } catch (...) {
            // A destructor must not throw; the failure that brought us here
            // is the one the caller needs to see.
        }
    }
}

void Transaction::commit()
{
    // A second commit call does nothing.
    if (done_)
        return;
    // A commit that fails leaves the guard to roll back.
    if (owner_)
        c_.commit();
    done_ = true;
}

// ---- reading ----------------------------------------------------------------------------

QString valueText(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<Currency>())
        return value.value<Currency>().toString();
    return value.toString();
}

namespace {

template <typename T>
bool valueAs(const QVariant& v, T& out)
{
    // The match is exact, with no conversion. For example, a qlonglong cell makes text() return
    // false rather than giving "12".
    if (v.typeId() != qMetaTypeId<T>())
        return false;
    out = v.value<T>();
    return true;
}

// The cells of a row at hand (a recordset's).
class ValueCells : public RowCells
{
public:
    explicit ValueCells(const std::vector<QVariant>& values) : values_(values) {}
    // The column is not range-checked, so it must lie within the row's values.
    QVariant value(int column) override { return values_[size_t(column)]; }

private:
    const std::vector<QVariant>& values_;
};

}  // namespace

bool RowCells::text(int column, QString& out) { return valueAs(value(column), out); }
bool RowCells::money(int column, Currency& out) { return valueAs(value(column), out); }
bool RowCells::integer(int column, qlonglong& out) { return valueAs(value(column), out); }
bool RowCells::real(int column, double& out) { return valueAs(value(column), out); }

bool RowCells::dateAndTime(int column, DateText::DateAndTime& out)
{
    QDateTime d;
    if (!valueAs(value(column), d))
        return false;
    out = {d.date(), d.time()};
    return true;
}
QString RowCells::origin(int) { return QString(); }

namespace {

// Where a cell that did not convert is stored, for the nurse's message and the log.
QString placeOf(RowCells& cells, int column)
{
    const QString origin = cells.origin(column);
    // An empty origin gives a column number counted from 1. For example, column 2 becomes "第3列".
    return origin.isEmpty() ? QStringLiteral("第%1列").arg(column + 1) : origin;
}

}  // namespace

QString RowCells::textOrEmpty(int column)
{
    // An exact QString is returned as it is; any other value goes through the free textOrEmpty.
    if (QString out; text(column, out))
        return out;
    return ::textOrEmpty(value(column));
}

std::optional<double> RowCells::number(int column)
{
    // An integer or a real is returned directly. Null or invalid gives nullopt, and anything else
    // is converted by CDbl, with readStored receiving the cell's place and nullopt besides.
    if (qlonglong n = 0; integer(column, n))
        return double(n);
    if (double d = 0; real(column, d))
        return d;
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return readStored<std::optional<double>>(placeOf(*this, column), v, std::nullopt, [&] { return CDbl(v); });
}

std::optional<double> RowCells::leadingNumber(int column)
{
    if (qlonglong n = 0; integer(column, n))
        return double(n);
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    // Unlike number(), a real is not taken directly. Every value that is not an integer goes
    // through Val on its text, and readStored is not used.
    return Val(::textOrEmpty(v));
}

Currency RowCells::moneyOrZero(int column)
{
    // The order is: exact Currency, then null as zero, then a finite double, an integer, and last
    // CCur. A non-finite double falls through to CCur.
    if (Currency m; money(column, m))
        return m;
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return Currency();
    return readStored(placeOf(*this, column), v, Currency(), [&] {
        if (double d = 0; real(column, d) && std::isfinite(d))
            return Currency::fromDouble(d);
        if (qlonglong n = 0; integer(column, n))
            return Currency::fromInteger(n);
        return CCur(v);
    });
}

QDateTime RowCells::time(int column)
{
    const QVariant v = value(column);
    return readStored(placeOf(*this, column), v, QDateTime(), [&] { return recordTime(v); });
}

std::vector<int> RowCells::positions(const FieldNames& names, const QStringList& wanted)
{
    std::vector<int> at;
    at.reserve(size_t(wanted.size()));
    // Positions come back in the order of wanted, each found by names.require. For example,
    // {"b","a"} gives b's index and then a's.
    for (const QString& name : wanted)
        at.push_back(names.require(name));
    return at;
}

std::vector<int> RowCells::positions(const FieldNames& names, std::span<const char* const> wanted)
{
    QStringList asked;
    asked.reserve(qsizetype(wanted.size()));
    // The names are taken as Latin-1 and then looked up like the QString list.
    for (const char* name : wanted)
        asked << QString::fromLatin1(name);
    return positions(names, asked);
}

void Connection::eachRow(const QString& sql, const QVariantList& params,
                         const std::function<void(const FieldNames& names)>& fields,
                         const std::function<void(RowCells& cells)>& row)
{
    const Recordset rs = execute(sql, params);
    // The fields callback runs once before any row, even when there are no rows, so it can refuse
    // the query's shape first.
    fields(rs.fieldNames());
    // Every row is visited, ignoring any filter the recordset may have.
    const qint64 count = rs.rowCountUnfiltered();
    for (qint64 i = 0; i < count; ++i) {
        ValueCells cells(rs.rowValues(i));
        row(cells);
    }
}

void eachTextRow(Connection& connection, const QString& sql, const QVariantList& params, int columns,
                 const std::function<void(RowTexts texts)>& row)
{
    // One vector of texts is reused for every row, and each column is overwritten on each row.
    std::vector<std::optional<QString>> texts(static_cast<size_t>(columns));
    connection.eachRow(
        sql, params,
        [columns](const FieldNames& names) {
            // The query may have more columns than asked for, but not fewer; with fewer it throws
            // before any row is read.
            if (names.size() < columns)
                throw AppError(ErrNo::SqlError, QStringLiteral("Connection"),
                               QStringLiteral("查询只有 %1 列，需要 %2 列。").arg(names.size()).arg(columns));
        },
        [&](RowCells& cells) {
            for (int c = 0; c < columns; ++c) {
                std::optional<QString>& text = texts[size_t(c)];
                if (QString read; cells.text(c, read)) {
                    text = std::move(read);
                    continue;
                }
                const QVariant value = cells.value(c);
                // Null becomes an empty optional. Other non-text values go through valueText, so a
                // Currency is shown by its own toString.
                if (value.isNull())
                    text.reset();
                else
                    text = valueText(value);
            }
            row(texts);
        });
}

// ---- procedures -------------------------------------------------------------------------

namespace {

std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

// A node map: pointers handed out by findProcedure stay valid.
std::map<QString, ProcedureFn>& registry()
{
    static std::map<QString, ProcedureFn> r;
    return r;
}

} // namespace

QString normaliseProcedureName(const QString& qualifiedName)
{
    QStringList parts;
    QString current;
    bool inBracket = false;
    for (const QChar c : qualifiedName.trimmed()) {
        if (inBracket) {
            if (c == u']')
                inBracket = false;
            else
                current += c;
        } else if (c == u'[') {
            inBracket = true;
        } else if (c == u'.') {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    // Bracketed parts keep their dots and spaces. For example, "[OrdAdm].[dbo].[up_X]" becomes
    // "ordadm.up_x" and "db..name" becomes "db.name". With four parts, "a.b.c.d" keeps "b.d".
    parts.append(current.trimmed());
    // database.owner.name -> database.name; the owner is always dbo here.
    if (parts.size() >= 3)
        parts = QStringList{parts[parts.size() - 3], parts.last()};
    return parts.join(u'.').toLower();
}

void registerProcedure(const QString& qualifiedName, ProcedureFn fn)
{
    std::lock_guard lock(registryMutex());
    // Registering a name that is already present replaces its function. Names that differ only in
    // case or owner collide.
    registry()[normaliseProcedureName(qualifiedName)] = std::move(fn);
}

const ProcedureFn* findProcedure(const QString& qualifiedName)
{
    std::lock_guard lock(registryMutex());
    const auto it = registry().find(normaliseProcedureName(qualifiedName));
    // The lookup uses the same normalisation as registration, so any spelling that normalises
    // alike finds the entry.
    return it == registry().end() ? nullptr : &it->second;
}

// ---- the process-wide connection ----------------------------------------------------------

namespace {

struct DatabaseState
{
    // The mutex is recursive, so connection() can call openConfigured, which locks it again.
    std::recursive_mutex mutex;
    std::shared_ptr<Connection> current;
    std::function<void(Connection&)> creator;
    // The opening openAhead() started. Its thread never takes the mutex, so
    // connection() can wait for it while holding it.
    std::future<std::shared_ptr<Connection>> ahead;
};

DatabaseState& state()
{
    static DatabaseState s;
    return s;
}

QString connectionSetting()
{
    return GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("数据库"), QStringLiteral("连接")).trimmed();
}

// Opens what the setting names; a new embedded store gets its first data
// from creator.
std::shared_ptr<Connection> openWith(const std::function<void(Connection&)>& creator)
{
    const QString setting = connectionSetting();
    // The prefix match ignores case and the rest is handed on as it stands. For example,
    // "ODBC:DSN=x" opens "DSN=x".
    if (setting.startsWith(QStringLiteral("odbc:"), Qt::CaseInsensitive))
        return OdbcConnection::open(setting.mid(5));
    const QString folder = Database::configuredStoreFolder();
    // What a newer program added (tables, columns, indexes) reaches a store
    // made before it, once: the store's version says when it is due.
    return StoreFolder::open(folder, creator, {Schema::isOlder, Schema::upgrade});
}

} // namespace

namespace Database {

QString configuredStoreFolder()
{
    const QString setting = connectionSetting();
    if (setting.startsWith(QStringLiteral("odbc:"), Qt::CaseInsensitive))
        return QString();
    // ODBC has no folder and gives an empty string. An empty setting means the "store" folder
    // under the user data folder; any other setting is the folder path itself.
    return setting.isEmpty() ? QDir(userDataFolder()).filePath(QStringLiteral("store")) : setting;
}

std::shared_ptr<Connection> openConfigured()
{
    std::function<void(Connection&)> creator;
    {
        std::lock_guard lock(state().mutex);
        // The creator is copied under the lock; when this is not called from connection(), the
        // opening itself runs without the lock held.
        creator = state().creator;
    }
    return openWith(creator);
}

Connection& connection()
{
    std::lock_guard lock(state().mutex);
    if (!state().current) {
        if (state().ahead.valid()) {
            // get() leaves the future empty: an opening that failed is tried
            // anew next time, as one made here would be.
            state().current = state().ahead.get();
        } else {
            state().current = openConfigured();
        }
    }
    return *state().current;
}

void openAhead()
{
    // This runs before the lock is taken and before any opening starts.
    DateText::readLocalZoneOnce();
    std::lock_guard lock(state().mutex);
    if (state().current || state().ahead.valid())
        return;
    try {
        // The creator is copied into the task as it is now, so a later setStoreCreator does not
        // reach this opening.
        state().ahead = std::async(std::launch::async, openWith, state().creator);
    } catch (const std::system_error&) {
        // No thread to spare: connection() opens it when it is asked.
    }
}

bool aheadFinished()
{
    std::lock_guard lock(state().mutex);
    // This is also true when no opening is pending at all.
    return !state().ahead.valid() || state().ahead.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void install(std::shared_ptr<Connection> connection)
{
    std::lock_guard lock(state().mutex);
    // An opening under way is waited for and let go.
    state().ahead = {};
    // The installed connection takes the place of any earlier one, whether it was opened here or
    // pending.
    state().current = std::move(connection);
}

bool isOpen()
{
    std::lock_guard lock(state().mutex);
    // An opening still under way does not count as open.
    return state().current != nullptr;
}

void setStoreCreator(std::function<void(Connection&)> creator)
{
    std::lock_guard lock(state().mutex);
    state().creator = std::move(creator);
}

} // namespace Database
