/*
 * Reads the two care pick lists, nursing classes and patient statuses, from their dictionary
 * tables. Both go through one helper that orders by serial number and then name, and that renames
 * the single name column to the field name its readers use.
 */
#include "servers/NursingClasses.h"

#include "db/Connection.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString NursingClasses::progId() const { return QString::fromLatin1(ProgId); }
QString PatientStatus::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// The names of one list in its order, under the field its readers read.
Recordset namesInListOrder(const QString& table, const QString& column, const QString& field)
{
    // %1 takes the table and %2 the column; equal serial numbers are ordered by name.
    return project(Database::connection().execute(QStringLiteral("select %2 from %1 order by serial_no, %2")
                                                      .arg(table, column)),
                   {{field, text(column)}});
}

}  // namespace

Recordset NursingClasses::Find()
{
    return namesInListOrder(QStringLiteral("hiscomm.dbo.nursing_class_dict"), QStringLiteral("nursing_class_name"),
                            QStringLiteral("Nursing_class_name"));
}

Recordset PatientStatus::Find()
{
    return namesInListOrder(QStringLiteral("hiscomm.dbo.patient_status_dict"),
                            QStringLiteral("patient_status_name"), QStringLiteral("patient_status_Name"));
}
