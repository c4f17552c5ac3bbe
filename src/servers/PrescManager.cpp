/*
 * Serves a patient's prescriptions from the pharmacy tables in two ways: FindPrescByPat runs one
 * query on the shared connection, and registerPrescProcedures installs dispensedLines as a named
 * stored procedure of the embedded store. Both reshape their result with RowShape's project, which
 * maps each output field name to a source column read as text, date-time, integer, number or
 * money. The procedure checks its arguments before its query runs, so a wrong count or an
 * unreadable date raises an AppError instead of reaching the database.
 */
#include "servers/PrescManager.h"

#include "db/Connection.h"
#include "db/DateText.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"

using namespace RowShape;

QString PrescManager::progId() const { return QString::fromLatin1(ProgId); }

// The patient id is trimmed before it is bound, so blanks around it do not stop the rows from
// matching. Ordering by date and then by number keeps prescriptions of the same date in a stable
// order.
Recordset PrescManager::FindPrescByPat(const QString& patientId)
{
    return project(Database::connection().execute(
                       QStringLiteral("select presc_no, presc_date, presc_kind, order_doctor, visit_id"
                                      " from phamstorenew.dbo.presc_master where patient_id = ?"
                                      " order by presc_date, presc_no"),
                       {patientId.trimmed()}),
                   {
                       {"Presc_No", text("presc_no")},
                       {"Presc_Date", dateTime("presc_date")},
                       {"Presc_Kind", text("presc_kind")},
                       {"Order_Doctor", text("order_doctor")},
                       {"Visit_Id", integer("visit_id")},
                   });
}

namespace {

// A date argument as the callers send it ("2024-05-01", "2024-05-09
// 23:59:59"); anything else is refused rather than compared as text.
QDateTime dateArgument(const QVariant& value, const char* what)
{
    // The argument is turned into text with CStr and handed to DateText::parse. An empty result
    // raises TypeMismatch, with the argument's label and its text in the message.
    const std::optional<QDateTime> parsed = DateText::parse(CStr(value));
    if (!parsed)
        throw AppError(ErrNo::TypeMismatch, QStringLiteral("up_QryFindPrescDoctor"),
                       QStringLiteral("%1不是日期: %2").arg(QString::fromUtf8(what), CStr(value)));
    return *parsed;
}

// The arguments come in order: patient id, first date, last date, kind. Both dates are inclusive
// bounds of the between below.
Recordset dispensedLines(Connection& c, const QVariantList& args)
{
    // The count is checked first, so that args[0] to args[3] below are always in range.
    if (args.size() != 4)
        throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("up_QryFindPrescDoctor"),
                       QStringLiteral("过程需要 4 个参数"));
    // The join gives one row per detail line. Ordering by item_no keeps the lines of one
    // prescription in their order. Both date arguments are converted while the parameter list is
    // built, so a bad date raises before execute runs.
    return project(
        c.execute(QStringLiteral(
                      "select m.order_doctor, m.presc_no, m.presc_date, d.pham_name, d.package_spec,"
                      " d.package_unit, d.quantity, d.charges, m.repetition, d.dosage, d.frequency,"
                      " m.zyzz, m.zyyf"
                      " from phamstorenew.dbo.presc_master m join phamstorenew.dbo.presc_detail d"
                      " on d.presc_no = m.presc_no"
                      " where m.patient_id = ? and m.presc_date between ? and ? and m.presc_kind = ?"
                      " order by m.presc_date, m.presc_no, d.item_no"),
                  {CStr(args[0]), dateArgument(args[1], "开始日期"), dateArgument(args[2], "结束日期"),
                   CStr(args[3])}),
        {
            {"Order_Doctor", text("order_doctor")},
            {"PrescNo", text("presc_no")},
            {"PrescDate", dateTime("presc_date")},
            {"phamName", text("pham_name")},
            {"packagespec", text("package_spec")},
            {"PackageUint", text("package_unit")},
            {"Quantity", number("quantity")},
            {"Charges", money("charges")},
            {"Reprtition", integer("repetition")},
            {"Dosage", text("dosage")},
            {"Frequency", text("frequency")},
            {"ZYZZ", text("zyzz")},
            {"ZYYF", text("zyyf")},
        });
}

} // namespace

void registerPrescProcedures()
{
    // This is called from registerAllProcedures. It makes dispensedLines callable by the qualified
    // procedure name.
    registerProcedure(QStringLiteral("phamstorenew.up_QryFindPrescDoctor"), dispensedLines);
}
