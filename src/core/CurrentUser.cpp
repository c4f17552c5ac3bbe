/*
 * Looks up the operator named on the command line in the staff dictionary and stores the match in
 * gUser and gUserInfo, which hasRight reads. LoadCurrentUser empties both globals first, so any
 * lookup that finds no one leaves the user without rights. LoadCommandLineUser wraps it for
 * start-up and tells an unknown operator once, in the log and a box.
 */
#include "core/CurrentUser.h"

#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "db/Connection.h"
#include "platform/ShownText.h"
#include "platform/UiServices.h"

UserLookup LoadCurrentUser(const QString& operatorName, const QString& deptCode)
{
    // Cleared before any return, so NoName, NotInStaff and Failed all leave empty rights.
    gUser = UserInfo{};
    gUserInfo = UserInfo{};
    const QString name = operatorName.trimmed();
    if (name.isEmpty())
        return UserLookup::NoName;
    try {
        // The staff member of the login department first; a namesake of
        // another department only when the department has none.
        Recordset rs = Database::connection().execute(
            QStringLiteral("select s.emp_no, s.name, s.dept_code, d.dept_name, s.job, s.input_code,"
                           " s.rights, s.login_name from hiscomm.dbo.staff_dict s"
                           " left join hiscomm.dbo.dept_dict d on d.dept_code = s.dept_code"
                           " where s.name = ? order by case when s.dept_code = ? then 0 else 1 end, s.emp_no"),
            {name, deptCode.trimmed()});
        // Only the first row is read: the order puts the login department's match first, then the
        // lowest emp_no.
        if (rs.Eof())
            return UserLookup::NotInStaff;
        auto text = [&rs](const char* field) {
            const QVariant v = rs[QString::fromLatin1(field)];
            // A missing or invalid field reads as empty text.
            return v.isValid() ? v.toString() : QString();
        };
        UserInfo user;
        user.UserId = text("login_name");
        user.UserName = text("name");
        user.EmpNo = text("emp_no");
        user.DeptCode = text("dept_code");
        user.DeptName = text("dept_name");
        user.Job = text("job");
        user.InputCode = text("input_code");
        user.Rights = text("rights");
        gUser = user;
        gUserInfo = user;
        return UserLookup::Found;
    } catch (...) {
        // Reported here, so callers need not tell it again.
        ShowError(currentError());
        return UserLookup::Failed;
    }
}

void LoadCommandLineUser(const QString& operatorName, const QString& deptCode)
{
    // NoName and Failed end silently; Failed was shown already.
    if (LoadCurrentUser(operatorName, deptCode) != UserLookup::NotInStaff)
        return;
    const QString text = QStringLiteral("操作员“%1”不在本院职工名单中，本次打开的窗口没有任何操作权限。"
                                        "请从医院主程序以职工名单中的姓名登录，或请信息科把该操作员加入职工名单。")
                             .arg(shownText(operatorName.trimmed(), 40));
    WriteLog(text);
    MsgBox(text, vbExclamation, programTitle());
}

bool hasRight(QChar letter)
{
    // With empty Rights, as after a failed lookup, no letter matches.
    return gUser.Rights.contains(letter, Qt::CaseSensitive);
}
