/*
 * Reads one field of the current row and converts it VB-style; an invalid or Null value gives
 * empty text, 0 or 0.0 instead of being converted.
 */
#include "orders/StoredFields.h"

#include "platform/VbValue.h"

namespace {

bool present(const QVariant& v)
{
    return v.isValid() && !v.isNull();
}

}  // namespace

QString storedText(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    return present(v) ? CStr(v) : QString();
}

qint32 storedNumber(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    return present(v) ? CLng(v) : 0;
}

double storedDouble(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    return present(v) ? CDbl(v) : 0.0;
}
