#pragma once

#include "db/Recordset.h"

#include <QVariantList>
#include "servers/ServerObject.h"

#include <functional>

class Connection;
class RowCells;

// Tarvello.SQLExcute: runs the program's SQL text on the hospital's databases.
class SQLExcute : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.SQLExcute";
    QString progId() const override;

    // The complete text, unchanged: SELECT, data-changing statements and
    // procedure calls written as a batch ("Exec db.dbo.proc 'a',1" or
    // "db..proc 'a',1"). Always an open recordset, empty without rows.
    Recordset ExecuteSQLText(const QString& sql);
    // The same with typed values bound to the '?' markers in order, for
    // statements that carry what a user typed: the values never become SQL.
    Recordset ExecuteSQLText(const QString& sql, const QVariantList& params);
    // The same giving only the named fields of the rows, for a caller that
    // reads a few of the many a statement gives: the others are not read.
    Recordset ExecuteSQLText(const QString& sql, const QVariantList& params, const QStringList& fields);
    // The rows of a query with bound values handed over one at a time as
    // they are read (see Connection::eachRow), for a caller that makes
    // entries of its own of thousands of them: `fields` gets the names of
    // every field before the first row; a cell not asked for is not read.
    void EachRowOfSQLText(const QString& sql, const QVariantList& params,
                          const std::function<void(const FieldNames& names)>& fields,
                          const std::function<void(RowCells& cells)>& row);

    // A call text "db.dbo.proc('a',1, '')": the name and the arguments are
    // parsed and the procedure called with them as values. The text never
    // reaches the database as SQL, so nothing in an argument can become a
    // statement; a text that is not a call is refused.
    Recordset ExecuteProcedure(const QString& callText);
    // The rows of a call text's procedure handed over one at a time as they
    // are read, as EachRowOfSQLText hands a query's (the call parsed as
    // ExecuteProcedure parses it): for a caller that makes lines of its own
    // of thousands of them. The embedded store reads a procedure that has a
    // row form (registerProcedureRows) without its set.
    void EachRowOfProcedure(const QString& callText, const std::function<void(const FieldNames& names)>& fields,
                            const std::function<void(RowCells& cells)>& row);
    // The procedure by its qualified name with its arguments as bound values
    // (texts, numbers, date-times), for a caller whose dates must not pass
    // through a regional text form.
    Recordset ExecuteProcedure(const QString& qualifiedName, const QVariantList& args);
};

// The row form of an embedded store's procedure: its rows handed over one at
// a time (see Connection::eachRow), the same rows its set would hold. It
// serves only while `procedure` is the one registered under its name: a
// procedure registered anew in its place is called as it is.
using ProcedureRowsFn =
    std::function<void(Connection& c, const QVariantList& args, const std::function<void(const FieldNames&)>& fields,
                       const std::function<void(RowCells&)>& row)>;
void registerProcedureRows(Recordset (*procedure)(Connection&, const QVariantList&), ProcedureRowsFn rows);
