// The workload statistics' stored procedures: what each department's doctors
// billed in a period, per class of one class family, and how many receipts
// their settled lines went out on.

#include "servers/WorkloadProcedures.h"

#include "db/Connection.h"
#include "db/DateText.h"
#include "platform/AppError.h"
#include "platform/Currency.h"


namespace {

const QString kSource = QStringLiteral("inpbill");

// Where a bill line's class of each family is kept.
struct Family
{
    const char* procedure;
    const char* classColumn;
};

const Family kFamilies[] = {
    {"inpbill.Up_QueryOrderDoctorJobRK", "p.class_on_reckoning"},
    {"inpbill.Up_QueryOrderDoctorJobTY", "p.subj_code"},
    {"inpbill.Up_QueryOrderDoctorJobIR", "b.inp_class"},
    {"inpbill.Up_QueryOrderDoctorJobMF", "p.class_on_mr"},
    {"inpbill.Up_QueryOrderDoctorJobIC", "b.item_class"},
};

[[noreturn]] void refuse(const QString& procedure, const QString& what)
{
    throw AppError(ErrNo::SqlError, kSource, QStringLiteral("过程 %1: %2").arg(procedure, what));
}

QString argText(const QVariantList& args, int i)
{
    return i < args.size() && args[i].isValid() && !args[i].isNull() ? args[i].toString().trimmed() : QString();
}

// A period bound as the stored form of its time; a text that is no time is
// refused rather than compared as text.
QString periodBound(const QString& procedure, const QVariantList& args, int i)
{
    const std::optional<QString> stored = DateText::normalise(argText(args, i));
    if (!stored || argText(args, i).isEmpty())
        refuse(procedure, QStringLiteral("时间参数无效: '%1'").arg(argText(args, i)));
    return *stored;
}

void requireArgs(const QString& procedure, const QVariantList& args, int count)
{
    if (args.size() != count)
        refuse(procedure, QStringLiteral("需要 %1 个参数，实际 %2 个").arg(count).arg(args.size()));
}

// The filters both procedures share: the period, the department ("%" every
// department) on the chosen side and the patient's charge type ("%" every
// one). Values are bound; only column names chosen here go into the text.
void addCommonFilters(QString& sql, QVariantList& params, const QString& procedure, const QVariantList& args,
                      int deptArg, int chargeTypeArg, const QString& deptColumn)
{
    sql += QStringLiteral(" where b.billing_time >= ? and b.billing_time <= ?");
    params << periodBound(procedure, args, 0) << periodBound(procedure, args, 1);
    const QString dept = argText(args, deptArg);
    if (dept != QLatin1String("%")) {
        sql += QStringLiteral(" and %1 = ?").arg(deptColumn);
        params << dept;
    }
    const QString chargeType = argText(args, chargeTypeArg);
    if (chargeType != QLatin1String("%")) {
        sql += QStringLiteral(" and exists (select 1 from inpadm.dbo.pats_in_hospital h where h.patient_id = b.patient_id"
                              " and h.visit_id = b.visit_id and h.charge_type = ?)");
        params << chargeType;
    }
}

const char* kOrderJoin =
    " left join ordadm.dbo.orders o on o.patient_id = b.patient_id and o.visit_id = b.visit_id"
    " and o.order_no = b.order_no and o.order_sub_no = b.order_sub_no";

// start, end, side (0 ordering, 1 performing department), department, kind
// ("Self" settled, "Ready" discharge ordered and not settled, "All"), charge
// type. One row per department, doctor and class, amounts summed exactly.
Recordset doctorJob(const Family& family, Connection& c, const QVariantList& args)
{
    const QString name = QString::fromLatin1(family.procedure);
    requireArgs(name, args, 6);
    bool sideOk = false;
    const int side = args[2].toInt(&sideOk);
    if (!sideOk || (side != 0 && side != 1))
        refuse(name, QStringLiteral("科室方式须为 0 或 1"));
    const QString deptColumn = side == 1 ? QStringLiteral("b.performed_by") : QStringLiteral("b.ordered_by");
    const QString kind = argText(args, 4);

    // The amounts are summed by the database as whole ten-thousandths, which
    // is exact, and become money again here: one row per department, doctor
    // and class leaves the database, however many lines the period holds.
    QString sql = QStringLiteral("select %1 as dept_code, coalesce(o.doctor, '') as doctor,"
                                 " coalesce(%2, '') as class_code,"
                                 " sum(cast(round(coalesce(b.costs, 0) * 10000, 0) as bigint)) as costs,"
                                 " sum(cast(round(coalesce(b.charges, 0) * 10000, 0) as bigint)) as charges"
                                 " from inpbill.dbo.inp_bill_detail b%3"
                                 " left join hiscomm.dbo.price_list p on p.item_class = b.item_class"
                                 " and p.item_code = b.item_code and p.item_spec = b.item_spec and p.units = b.unit")
                      .arg(deptColumn, QString::fromLatin1(family.classColumn), QString::fromLatin1(kOrderJoin));
    QVariantList params;
    addCommonFilters(sql, params, name, args, 3, 5, deptColumn);
    if (kind.compare(QLatin1String("Self"), Qt::CaseInsensitive) == 0) {
        sql += QStringLiteral(" and coalesce(b.rcpt_no, '') <> ''");
    } else if (kind.compare(QLatin1String("Ready"), Qt::CaseInsensitive) == 0) {
        sql += QStringLiteral(" and coalesce(b.rcpt_no, '') = '' and exists (select 1 from ordadm.dbo.pre_discharged_pats d"
                              " where d.patient_id = b.patient_id and d.visit_id = b.visit_id)");
    } else if (kind.compare(QLatin1String("All"), Qt::CaseInsensitive) != 0) {
        refuse(name, QStringLiteral("统计内容须为 Self、Ready 或 All: '%1'").arg(kind));
    }
    sql += QStringLiteral(" group by %1, coalesce(o.doctor, ''), coalesce(%2, '') order by 1, 2, 3")
               .arg(deptColumn, QString::fromLatin1(family.classColumn));

    std::vector<std::vector<QVariant>> rows;
    Recordset raw = c.execute(sql, params);
    rows.reserve(size_t(raw.RecordCount()));
    for (; !raw.Eof(); raw.MoveNext()) {
        auto textOf = [&](int i) {
            const Field f = raw.Fields(i);
            return f.IsNull() ? QString() : f.Text();
        };
        rows.push_back({textOf(0), textOf(1), textOf(2),
                        QVariant::fromValue(Currency::fromRaw(raw.Fields(3).Value().toLongLong())),
                        QVariant::fromValue(Currency::fromRaw(raw.Fields(4).Value().toLongLong()))});
    }
    return Recordset({QStringLiteral("dept_code"), QStringLiteral("doctor"), QStringLiteral("class_code"),
                      QStringLiteral("Costs"), QStringLiteral("Charges")},
                     std::move(rows));
}

// start, end, department (ordering side), charge type: the receipts each
// doctor's settled lines of the period went out on.
Recordset doctorReceipts(Connection& c, const QVariantList& args)
{
    const QString name = QStringLiteral("inpbill.Up_QueryOrderDoctorJobForNum");
    requireArgs(name, args, 4);
    QString sql = QStringLiteral("select coalesce(o.doctor, '') as Doctor, b.ordered_by as dept_code,"
                                 " count(distinct b.rcpt_no) as NUM from inpbill.dbo.inp_bill_detail b%1")
                      .arg(QString::fromLatin1(kOrderJoin));
    QVariantList params;
    addCommonFilters(sql, params, name, args, 2, 3, QStringLiteral("b.ordered_by"));
    sql += QStringLiteral(" and coalesce(b.rcpt_no, '') <> ''"
                          " group by coalesce(o.doctor, ''), b.ordered_by order by b.ordered_by, Doctor");
    return c.execute(sql, params);
}

}  // namespace

void registerWorkloadProcedures()
{
    for (const Family& family : kFamilies)
        registerProcedure(QString::fromLatin1(family.procedure),
                          [&family](Connection& c, const QVariantList& args) { return doctorJob(family, c, args); });
    registerProcedure(QStringLiteral("inpbill.Up_QueryOrderDoctorJobForNum"), doctorReceipts);
}
