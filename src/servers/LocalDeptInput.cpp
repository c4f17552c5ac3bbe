#include "servers/LocalDeptInput.h"

#include "servers/TarvelloDicts.h"

QString LocalDeptInput::progId() const { return QString::fromLatin1(ProgId); }

bool LocalDeptInput::FindByPym(const QString& inputCode, const QString& folder)
{
    Q_UNUSED(folder);
    ItemName.clear();
    ItemCode.clear();
    // Exact matches come first, then the rest in code order.
    Recordset rs = Depts().FindByInputcode(inputCode);
    if (rs.Eof())
        return false;
    ItemName = rs.Fields("dept_name").Text();
    ItemCode = rs.Fields("Dept_Code").Text();
    return true;
}
