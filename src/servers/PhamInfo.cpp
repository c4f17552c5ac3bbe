/*
 * Reads a drug's 规格 rows from the drug dictionary and returns them as a nested QVariantList of 规格
 * and unit pairs.
 */
#include "servers/PhamInfo.h"

#include "db/Connection.h"

QString PhamInfo::progId() const { return QString::fromLatin1(ProgId); }

QVariant PhamInfo::GetPhamSpec(const QString& phamCode)
{
    Recordset rs = Database::connection().execute(
        QStringLiteral("select pham_spec, pham_unit from phamstorenew.dbo.pham_basic_info"
                       " where pham_code = ? order by pham_spec"),
        {phamCode});
    // No matching row gives an invalid QVariant, not an empty list.
    if (rs.Eof())
        return QVariant();
    QVariantList rows;
    for (; !rs.Eof(); rs.MoveNext())
        rows.append(QVariant(QVariantList{rs["pham_spec"].toString(), rs["pham_unit"].toString()}));
    rs.Close();
    return rows;
}
