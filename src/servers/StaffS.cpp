/*
 * Reads the whole staff dictionary ordered by emp_no and shapes it into five text columns, with
 * Null read as "". It then hands the set to rowsByInputCode for the input-code match.
 */
#include "servers/StaffS.h"

#include "db/Connection.h"
#include "servers/RowShape.h"
#include "servers/TarvelloDicts.h"

using namespace RowShape;

QString StaffS::progId() const { return QString::fromLatin1(ProgId); }

Recordset StaffS::FindByInputcode(const QString& inputCode)
{
    Recordset all = project(
        Database::connection().execute(QStringLiteral(
            "select emp_no, name, dept_code, input_code, job from hiscomm.dbo.staff_dict order by emp_no")),
        {
            {"input_Code", text("input_code")},
            {"Name", text("name")},
            {"Job", text("job")},
            {"Dept_Code", text("dept_code")},
            {"emp_no", text("emp_no")},
        });
    // The column name must be written as in the shape above, "input_Code".
    return rowsByInputCode(std::move(all), QStringLiteral("input_Code"), inputCode);
}
