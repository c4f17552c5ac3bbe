#pragma once

#include "db/Connection.h"

#include <memory>

// A connection to the hospital's SQL Server (or any ODBC data source) through
// unixODBC. SQL text goes to the server as the program wrote it, except:
//   - old outer joins "a.x *= c.x" become LEFT OUTER JOIN (current servers
//     refuse them);
//   - a parenthesised procedure call "db.dbo.p('a',1)" becomes
//     "EXEC db.dbo.p ?,?" with the arguments bound; the batch form
//     "[Exec] db.dbo.p 'a',1" is valid T-SQL and goes unchanged.
// Parameters are bound by type (texts as wide characters, so Chinese survives
// whatever the server's code page). Column values: texts QString, integers
// qlonglong, bit bool, float/real double, numeric double, decimal with four
// decimals (what SQL Server reports for money) Currency, date-times QDateTime,
// binary QByteArray; NULL an invalid QVariant.
class OdbcConnection : public Connection
{
public:
    // A DSN-less or DSN connection string, for example
    // "Driver=FreeTDS;Server=host;Port=1433;Database=ordadm;UID=...;PWD=...".
    // The string is never logged nor put into an error text.
    static std::shared_ptr<OdbcConnection> open(const QString& connectionString);

    ~OdbcConnection() override;
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    Recordset execute(const QString& sql, const QVariantList& params = {}) override;
    Recordset callProcedure(const QString& qualifiedName, const QVariantList& args) override;

    void beginTransaction() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override;

    QString backend() const override { return QStringLiteral("odbc"); }

    // The text execute() sends for sql (outer joins rewritten; a parenthesised
    // procedure call as EXEC with one marker per argument).
    static QString serverText(const QString& sql);
    // "EXEC name ?,?,?" for argCount arguments; raises AppError when the name
    // is not a plain (optionally qualified, bracketed) procedure name.
    static QString procedureCallText(const QString& qualifiedName, int argCount);

private:
    OdbcConnection() = default;
    Recordset run(const QString& sql, const QVariantList& params);
    void setAutocommit(bool on);

    void* env_ = nullptr;  // SQLHENV
    void* dbc_ = nullptr;  // SQLHDBC
    bool connected_ = false;
    int depth_ = 0;
};
