/*
 * Finds a recordset's named field positions once and then reads each row's values by position
 * through a pointer to the set's current row.
 */
#include "pharmacy/RowFields.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/VbValue.h"

void RowFields::read(const Recordset& rs)
{
    // Positions are found only on the first read. Later sets read through the same object must
    // have the same field order.
    if (columns_.empty())
        columns_ = RowCells::positions(rs.fieldNames(), names_);
    row_ = &rs.currentRowValues();
}

QString RowFields::text(int field) const
{
    // An empty value, with no text, comes back as an empty string.
    return textOrEmpty(value(field));
}
