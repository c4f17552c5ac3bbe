#include "pharmacy/RowFields.h"

#include "db/Recordset.h"
#include "platform/VbValue.h"

void RowFields::read(const Recordset& rs)
{
    if (columns_.empty()) {
        for (const char* name : names_) {
            const int at = rs.columnIndex(QString::fromLatin1(name));
            if (at < 0)
                rs.Fields(QString::fromLatin1(name));  // raises the missing field's error
            columns_.push_back(at);
        }
    }
    row_ = &rs.currentRowValues();
}

QString RowFields::text(int field) const
{
    return textOrEmpty(value(field));
}
