#pragma once

#include "db/Connection.h"

// The first value of the first row as a number: what a COUNT(*) statement
// finds.
inline qint64 count(Connection& c, const QString& sql, const QVariantList& params = {})
{
    return c.execute(sql, params).Fields(0).Lng();
}
