/*
 * Runs SQL text and procedure calls on the connection Database::connection() gives, either as
 * whole recordsets or handed over row by row to a caller's callbacks. The field-filtered
 * ExecuteSQLText keeps only the asked-for columns while rows stream in. For the embedded store,
 * EachRowOfProcedure can read a procedure through a row form, kept in a registry keyed by the
 * procedure's plain function pointer. A form serves only after registerProcedureRows has been
 * called for that same function.
 */
#include "servers/SQLExcute.h"

#include "db/CallText.h"
#include "db/Connection.h"

QString SQLExcute::progId() const { return QString::fromLatin1(ProgId); }

Recordset SQLExcute::ExecuteSQLText(const QString& sql)
{
    return Database::connection().execute(sql);
}

Recordset SQLExcute::ExecuteSQLText(const QString& sql, const QVariantList& params)
{
    return Database::connection().execute(sql, params);
}

// Fields match the list without regard to case and keep the query's order, not the list's. A
// listed name the query lacks is simply absent, and a query name given twice is kept twice.
Recordset SQLExcute::ExecuteSQLText(const QString& sql, const QVariantList& params, const QStringList& fields)
{
    QStringList names;
    std::vector<int> kept;
    std::vector<std::vector<QVariant>> rows;
    Database::connection().eachRow(
        sql, params,
        [&](const FieldNames& fieldNames) {
            const QStringList& given = fieldNames.names();
            for (int c = 0; c < given.size(); ++c) {
                if (fields.contains(given[c], Qt::CaseInsensitive)) {
                    names.append(given[c]);
                    kept.push_back(c);
                }
            }
        },
        [&](RowCells& cells) {
            // Each row holds only the kept cells, in the order of names, so a cell not kept is
            // never read.
            std::vector<QVariant>& row = rows.emplace_back();
            row.reserve(kept.size());
            for (const int c : kept)
                row.push_back(cells.value(c));
        });
    return Recordset(std::move(names), std::move(rows));
}

void SQLExcute::EachRowOfSQLText(const QString& sql, const QVariantList& params,
                                 const std::function<void(const FieldNames& names)>& fields,
                                 const std::function<void(RowCells& cells)>& row)
{
    Database::connection().eachRow(sql, params, fields, row);
}

namespace {

using PlainProcedure = Recordset (*)(Connection&, const QVariantList&);

// A function-local static, so the registry exists on first use whatever order static
// initialisation takes.
std::vector<std::pair<PlainProcedure, ProcedureRowsFn>>& procedureRows()
{
    static std::vector<std::pair<PlainProcedure, ProcedureRowsFn>> forms;
    return forms;
}

}  // namespace

// There is at most one form per procedure: registering the same function again replaces its form
// rather than adding a second entry.
void registerProcedureRows(PlainProcedure procedure, ProcedureRowsFn rows)
{
    for (auto& [known, form] : procedureRows())
        if (known == procedure) {
            form = std::move(rows);
            return;
        }
    procedureRows().emplace_back(procedure, std::move(rows));
}

void SQLExcute::EachRowOfProcedure(const QString& callText,
                                   const std::function<void(const FieldNames& names)>& fields,
                                   const std::function<void(RowCells& cells)>& row)
{
    const CallText::Call call = CallText::parse(callText);
    Connection& c = Database::connection();
    // Another database runs its own procedures; the embedded store's are
    // the ones registered.
    if (c.backend() == QLatin1String("sqlite")) {
        // The form is used only when the entry registered under the call's name holds a plain
        // function equal to one with a form. A procedure registered in another form falls through
        // to the query below.
        if (const ProcedureFn* registered = findProcedure(call.name)) {
            if (const PlainProcedure* plain = registered->target<PlainProcedure>()) {
                for (const auto& [procedure, form] : procedureRows())
                    if (procedure == *plain) {
                        form(c, call.args, fields, row);
                        return;
                    }
            }
        }
    }
    // Reached on another backend, for an unregistered name, or for a procedure without a row form.
    c.eachRow(callText, {}, fields, row);
}

Recordset SQLExcute::ExecuteProcedure(const QString& callText)
{
    // Parsing first means the arguments travel as values: a quote or a
    // semicolon inside one stays part of that argument.
    const CallText::Call call = CallText::parse(callText);
    return Database::connection().callProcedure(call.name, call.args);
}

Recordset SQLExcute::ExecuteProcedure(const QString& qualifiedName, const QVariantList& args)
{
    return Database::connection().callProcedure(qualifiedName, args);
}
