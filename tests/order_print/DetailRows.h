#pragma once

#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/SqliteConnection.h"
#include "order_print/FeeList.h"
#include "servers/SQLExcute.h"

// The item lines of rows as a detail procedure gives them, read as the
// window reads the procedure's rows (readItemLines), on the store installed
// or, without one, on an empty store of the test's own.
inline FeeList::ItemLines itemLinesOf(const Recordset& rows)
{
    const QString name = QStringLiteral("ordadm.dbo.up_test_detail_rows");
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
    return FeeList::readItemLines(sql, name + QStringLiteral("()"));
}
