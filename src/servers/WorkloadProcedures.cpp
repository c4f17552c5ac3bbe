// The workload statistics' stored procedures: what each department's doctors
// billed in a period, per class of one class family, and how many receipts
// their settled lines went out on.

#include "servers/WorkloadProcedures.h"

#include "db/Connection.h"
#include "db/DateText.h"
#include "db/HisText.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/StoredValues.h"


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

    // The amounts are summed here as money, line by line, the lines of a
    // department, doctor and class coming one after another: a line's amount
    // that does not convert, or that would take its row's sum past the
    // money's range, is noted naming where it is stored (told by the
    // caller's load) and left out of the sum, not read as a figure that
    // stops the table.
    QString sql = QStringLiteral("select %1 as dept_code, coalesce(o.doctor, '') as doctor,"
                                 " coalesce(%2, '') as class_code, b.costs as costs, b.charges as charges"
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
    sql += QStringLiteral(" order by 1, 2, 3");

    enum { Dept, Doctor, Class, Costs, Charges };
    std::vector<std::vector<QVariant>> rows;
    struct Sums
    {
        Currency costs;
        Currency charges;
    };
    std::vector<Sums> sums;
    c.eachRow(sql, params, [](const FieldNames&) {}, [&](RowCells& line) {
        const QString dept = line.textOrEmpty(Dept);
        const QString doctor = line.textOrEmpty(Doctor);
        const QString cls = line.textOrEmpty(Class);
        // The department is grouped as the store compares its codes (case and
        // trailing blanks aside), the doctor and the class as they are.
        if (rows.empty() || HisText::compare(rows.back()[Dept].toString(), dept) != 0
            || rows.back()[Doctor].toString() != doctor || rows.back()[Class].toString() != cls) {
            rows.push_back({dept, doctor, cls, QVariant(), QVariant()});
            sums.emplace_back();
        }
        const auto add = [&](int field, Currency& total) {
            const Currency amount = line.moneyOrZero(field);
            if (const std::optional<Currency> added = storedSum([&] { return line.origin(field); }, total, amount))
                total = *added;
        };
        add(Costs, sums.back().costs);
        add(Charges, sums.back().charges);
    });
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i][Costs] = QVariant::fromValue(sums[i].costs);
        rows[i][Charges] = QVariant::fromValue(sums[i].charges);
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
