/*
 * Fills a name box and its code from a lookup recordset, either straight from a single qualifying
 * row or through the code picker, and words the message shown when a lookup by typed text finds
 * nothing. pickableRows decides how many rows qualify and rewinds the set, which PickCodeInto
 * relies on before it reads rows or hands the set to the picker.
 */
#include "core/PickCode.h"

#include "core/ErrorReporter.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/PickerServices.h"

namespace {

bool isDoctor(const Recordset& rs)
{
    const QVariant job = rs.Fields(QStringLiteral("Job")).Value();
    return job.isValid() && !job.isNull() && CStr(job) == QStringLiteral("医生");
}

} // namespace

bool PickCodeInto(const CodeBoxFill& fill, std::optional<Recordset>& rs, const QString& kind)
{
    bool result = false;
    try {
        // A missing recordset is raised as error 91, so it is reported like any other failure and
        // returns false.
        if (!rs)
            throw AppError(91, programTitle(), QStringLiteral("对象变量或 With 块变量未设置"));
        Recordset& set = *rs;
        if (set.Eof()) {
            fill(QString(), QString());
            return true;
        }

        const bool doctors = kind == QLatin1String("DOCTORS");
        const qint64 count = pickableRows(set, kind);

        // A "DOCTORS" count of 1 may sit behind rows that are not doctors, so the set is scanned
        // for it; the other kinds read the current row, the first.
        if (count == 1) {
            if (doctors) {
                for (set.MoveFirst(); !set.Eof(); set.MoveNext())
                    if (isDoctor(set))
                        fill(set.Fields(QStringLiteral("Name")).Text(), set.Fields(QStringLiteral("Dept_Code")).Text());
            } else if (kind == QLatin1String("mise")) {
                fill(set.Fields(QStringLiteral("MiseOrdTemName")).Text(),
                     set.Fields(QStringLiteral("MiseOrdTempNo")).Text());
            } else if (kind == QLatin1String("DEPTNAME")) {
                fill(set.Fields(QStringLiteral("dept_name")).Text(), set.Fields(QStringLiteral("Dept_Code")).Text());
            }
        } else if (count > 1) {
            set.MoveFirst();
            if (const std::optional<CodeChoice> choice = PickerServices::instance().chooseCode(set, kind, count)) {
                fill(choice->ItemName, choice->ItemCode);
            } else {
                fill(QString(), QString());
                result = true;
            }
        }

        closeIfOpen(rs);
        rs.reset();
        return result;
    } catch (...) {
        const AppError error = currentError();
        closeIfOpen(rs);
        ShowError(error);
        return false;
    }
}

qint64 pickableRows(Recordset& rs, const QString& kind)
{
    if (kind != QLatin1String("DOCTORS"))
        return rs.RecordCount();
    qint64 count = 0;
    if (rs.RecordCount() == 0)
        return count;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        if (isDoctor(rs))
            ++count;
    rs.MoveFirst();
    return count;
}

QString notFoundText(const QString& what, const QString& typed)
{
    const QString text = typed.trimmed();
    // With what 科室 and typed " xyz " this gives 没有找到科室“xyz”，请重新输入; blank typed text asks for the
    // item instead.
    return text.isEmpty() ? QStringLiteral("请输入%1").arg(what)
                          : QStringLiteral("没有找到%1“%2”，请重新输入").arg(what, text);
}

void reportNotFound(const QString& what, const QString& typed)
{
    MsgBox(notFoundText(what, typed), vbExclamation, QStringLiteral("提示"));
}
