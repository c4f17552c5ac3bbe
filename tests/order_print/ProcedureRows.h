#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/SqliteConnection.h"
#include "order_print/FeeList.h"
#include "order_print/OrderSheetRules.h"
#include "servers/SQLExcute.h"

#include <exception>
#include <vector>

// Rows as a procedure gives them, read by `read(sql, callText)` as a window
// reads the procedure's rows, on the store installed or, without one, on an
// empty store of the test's own.
template <class Read>
auto readAsProcedure(const Recordset& rows, Read read)
{
    const QString name = QStringLiteral("ordadm.dbo.up_test_procedure_rows");
    registerProcedure(name, [rows](Connection&, const QVariantList&) { return rows; });
    const bool own = !Database::isOpen();
    if (own)
        Database::install(SqliteConnection::openInMemory());
    struct Dropped
    {
        bool own;
        ~Dropped()
        {
            if (own)
                Database::install(nullptr);
        }
    } dropped{own};
    SQLExcute sql;
    return read(sql, name + QStringLiteral("()"));
}

// The item lines of rows as a detail procedure gives them (readItemLines).
inline FeeList::ItemLines itemLinesOf(const Recordset& rows)
{
    return readAsProcedure(rows, &FeeList::readItemLines);
}

// The class sums of rows as a summary procedure gives them (readClassSums).
inline FeeList::ClassSums classSumsOf(const Recordset& rows)
{
    return readAsProcedure(rows, &FeeList::readClassSums);
}

// The order-sheet lines of rows as an order procedure gives them
// (readLines); a row that cannot be read raises once the lines are read.
inline std::vector<OrderSheet::SheetLine> sheetLinesOf(const Recordset& rows)
{
    std::exception_ptr failed;
    std::vector<OrderSheet::SheetLine> lines = readAsProcedure(
        rows, [&failed](SQLExcute& sql, const QString& callText) { return OrderSheet::readLines(sql, callText, failed); });
    if (failed)
        std::rethrow_exception(failed);
    return lines;
}
