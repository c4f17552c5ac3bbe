#pragma once

#include "db/DateText.h"
#include "db/Recordset.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

// One row being read by Connection::eachRow, valid while the caller's
// function runs.
class RowCells
{
public:
    virtual ~RowCells() = default;
    // The value execute() gives for the cell (column in the fields' order).
    virtual QVariant value(int column) = 0;
    // True, with the value in `out`, when value() gives a text (QString), an
    // amount (Currency), a whole number (qlonglong) or a floating-point
    // number (double); false, with `out` as it was, otherwise (another type
    // or Null). A connection may read the cell without making the value.
    virtual bool text(int column, QString& out);
    virtual bool money(int column, Currency& out);
    virtual bool integer(int column, qlonglong& out);
    virtual bool real(int column, double& out);
    // The same for a date-time, its date and time as value() would give
    // them, without a local date-time made of them.
    virtual bool dateAndTime(int column, DateText::DateAndTime& out);
    // Where the cell's column is stored (see Recordset::columnOrigin); empty
    // where the connection does not tell.
    virtual QString origin(int column);

    // A cell as its typed reader above gives it, else its value converted,
    // for a caller that keeps it so (a value that does not convert reads
    // blank where a StoredValueFaults scope lives, see platform/StoredValues.h):
    // its text; Null as "".
    QString textOrEmpty(int column);
    // a number; none for Null; a text that is no number fails (CDbl).
    std::optional<double> number(int column);
    // a number as Val reads the cell's text (a text's leading number, 0 for
    // none; a floating-point number as its text shows it); none for Null.
    std::optional<double> leadingNumber(int column);
    // an amount as CCur converts it; Null as 0.
    Currency moneyOrZero(int column);
    // a time as recordTime makes it; none for a value that holds no date.
    QDateTime time(int column);

    // Where each of `wanted` sits among a query's field names, found as a
    // set finds a field by name (without regard to case, the first of a
    // repeated name); a name missing raises what reading it by name raises.
    // For a caller that reads the rows handed over by position.
    static std::vector<int> positions(const FieldNames& names, std::span<const char* const> wanted);
    static std::vector<int> positions(const FieldNames& names, const QStringList& wanted);
};

// A connection to the hospital's databases. SQL text is the hospital's own
// dialect (SQL Server T-SQL); the embedded store translates it, an ODBC
// connection passes it unchanged. Failures raise AppError with the driver's
// message as Description.
class Connection
{
public:
    virtual ~Connection() = default;

    // Runs one statement. params bind to '?' placeholders in order. A
    // statement without rows gives an open, empty recordset.
    virtual Recordset execute(const QString& sql, const QVariantList& params = {}) = 0;
    // Runs a stored procedure by its qualified name ("db.dbo.proc",
    // "db..proc" or "db.proc"); arguments are texts, numbers or Null.
    virtual Recordset callProcedure(const QString& qualifiedName, const QVariantList& args) = 0;

    virtual void beginTransaction() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool inTransaction() const = 0;

    // Runs one query as execute() does and hands its rows over one at a time
    // instead of as a recordset: `fields` gets the names execute() would
    // give, before the first row (also when there is none), and `row` each
    // row's cells in that order. For a caller that turns thousands of rows
    // into records of its own: a connection may read them without building
    // the set first. A failure raised by `row` ends the reading.
    virtual void eachRow(const QString& sql, const QVariantList& params,
                         const std::function<void(const FieldNames& names)>& fields,
                         const std::function<void(RowCells& cells)>& row);

    // "sqlite" or "odbc": a few server members choose their SQL by it.
    virtual QString backend() const = 0;
};

// A value as the text readers hand it over: an amount as its plain decimals
// ("12.5"), anything else as QVariant gives it. QVariant knows no text of an
// amount, and an amount read as an empty text is money lost from sight.
QString valueText(const QVariant& value);

// The texts of a row's first columns as eachTextRow hands them over: a Null
// as nullopt.
using RowTexts = std::span<const std::optional<QString>>;

// Every row of a query (Connection::eachRow) as the texts of its first
// `columns` columns, valid while `row` runs: an amount as its plain decimals
// (valueText), anything else as its text. A text cell is read by the
// connection's text reader, without a value made for it.
void eachTextRow(Connection& connection, const QString& sql, const QVariantList& params, int columns,
                 const std::function<void(RowTexts texts)>& row);

// Begins a transaction and rolls it back unless commit() was called, so a
// failure anywhere between leaves nothing half-stored. Nested guards join the
// outer transaction.
class Transaction
{
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    void commit();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool owner_ = false;
    bool done_ = false;
};

// Stored procedures of the embedded store, written in C++ and registered under
// their qualified name without the owner, compared without case
// ("ordadm.up_order_pfinds"). Servers register theirs at start (see
// registerAllProcedures in servers).
using ProcedureFn = std::function<Recordset(Connection&, const QVariantList& args)>;
void registerProcedure(const QString& qualifiedName, ProcedureFn fn);
// nullptr when none is registered under the name.
const ProcedureFn* findProcedure(const QString& qualifiedName);
// "ordadm.dbo.up_x", "ordadm..up_x", "[ordadm].[dbo].[up_x]" -> "ordadm.up_x" (lower case).
QString normaliseProcedureName(const QString& qualifiedName);

// The process-wide connection the stand-in servers use. Opened on first use
// from the setting "数据库"/"连接" of Nuvarel: empty is the embedded store in
// <user data folder>/store, "odbc:<connection string>" an ODBC data source,
// anything else the folder of an embedded store. Tests install their own.
namespace Database {
Connection& connection();
void install(std::shared_ptr<Connection> connection);  // nullptr drops it
bool isOpen();
// Called with a new embedded store (its folder held no store yet) to give it
// its tables and first data; see StoreFolder for how a new store is built and
// put in place. When it fails, nothing is left behind and the next start
// tries anew.
void setStoreCreator(std::function<void(Connection&)> creator);
// Opens what the setting names, without installing it.
std::shared_ptr<Connection> openConfigured();
// The embedded store's folder the setting names (the user's data folder's
// "store" when it names none); empty when it names an ODBC source.
QString configuredStoreFolder();
// Starts opening what the setting names on a thread of its own (building the
// embedded store first when it has none), for a program that has other work
// to do meanwhile; the next connection() waits for it and installs it, or
// raises what the opening raised. It sets the process's time zone variable
// first (DateText::readLocalZoneOnce): call it before any other thread runs,
// or call that before. Does nothing when a connection is installed or an
// opening is under way.
void openAhead();
// False while the opening openAhead() started is still under way (a first
// start builds the store meanwhile); connection() would wait for it.
bool aheadFinished();
}
