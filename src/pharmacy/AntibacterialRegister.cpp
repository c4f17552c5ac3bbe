#include "pharmacy/AntibacterialRegister.h"

#include "db/Connection.h"
#include "db/DateText.h"
#include "db/ReadLock.h"
#include "pharmacy/StockLines.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrderStates.h"
#include "servers/SQLExcute.h"

#include <algorithm>

namespace AntibacterialRegister {

namespace {

const QString kSource = QStringLiteral("抗菌药物登记");

// The columns the window writes, in the order of the statements below.
constexpr Col kWritten[] = {Name, BedNo, Operation, Start, Stop, DrugName, Dose, Frequency, SutureTime,
                            SuturePerson, Healing, Remark, DrugCode};

// A suture time left empty is the database's base date, as the hospital's
// other programs store it; it reads back as an empty cell. Made at first
// use: a local date-time looks up the time zone, which every start of the
// program would pay for as it loads.
const QDateTime& baseDate()
{
    static const QDateTime base(QDate(1900, 1, 1), QTime(0, 0));
    return base;
}

QVariant valueOf(const Row& row, int col)
{
    const QString text = row.value(col);
    if (!isDateColumn(col))
        return text;
    if (Trim(text).isEmpty())
        return baseDate();
    return *DateText::parse(text);
}

// The row's written columns as they read back: dates in the grid's form.
Row normalised(const Row& row)
{
    Row out = row;
    for (int col : {Start, Stop, SutureTime}) {
        const QString text = Trim(row.value(col));
        if (!text.isEmpty())
            if (const auto parsed = DateText::parse(text))
                out[col] = dateTimeText(*parsed);
    }
    return out;
}

bool sameWritten(const Row& a, const Row& b)
{
    for (Col col : kWritten)
        if (Trim(a.value(col)) != Trim(b.value(col)))
            return false;
    return true;
}

[[noreturn]] void refuse(int rowNumber, const QString& what)
{
    throw AppError(ErrNo::InvalidProcedureCall, kSource, QStringLiteral("第%1行%2").arg(rowNumber).arg(what));
}

QVariantList keyParams(const Row& row, const QString& deptCode)
{
    return {row.value(PatientId), CInt(row.value(VisitId)), CLng(row.value(ItemNo)), deptCode};
}

const QString kKeyWhere = QStringLiteral(" where PatientID = ? and VisitID = ? and ItemNO = ? and DeptCode = ?");

// The entry as stored now, as a grid row; nullopt when it is gone or not
// the department's. Read inside the save's transaction and held to its end,
// so that no other workstation changes it between the check and the write.
std::optional<Row> storedNow(SQLExcute& sql, const Row& row, const QString& deptCode)
{
    Recordset rs = sql.ExecuteSQLText(QStringLiteral("select * from ordadm.dbo.SSQYFXKJYW")
                                          + tableHint(ReadLock::UntilCommit) + kKeyWhere,
                                      keyParams(row, deptCode));
    if (rs.Eof())
        return std::nullopt;
    return rowOf(rs, 0);
}

} // namespace

QString dateTimeText(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

bool isDateColumn(int col) { return col == Start || col == Stop || col == SutureTime; }

std::optional<QString> typedDateTime(const QString& text)
{
    const QString typed = Trim(text);
    if (typed.isEmpty())
        return std::nullopt;
    // Digits alone: the date, then the time to the minute.
    const bool digitsOnly = std::all_of(typed.begin(), typed.end(), [](QChar c) { return c.isDigit(); });
    if (digitsOnly && typed.size() == 12) {
        const QDateTime at = QDateTime::fromString(typed, QStringLiteral("yyyyMMddHHmm"));
        if (!at.isValid())
            return std::nullopt;
        return dateTimeText(at);
    }
    const std::optional<QDateTime> at = DateText::parse(typed);
    if (!at)
        return std::nullopt;
    return dateTimeText(*at);
}

bool isNew(const Row& row)
{
    const QString item = row.value(ItemNo);
    return item.isEmpty() || item == QLatin1String("0");
}

bool holdsCourse(const std::vector<Row>& rows, const Row& row)
{
    return std::any_of(rows.begin(), rows.end(), [&row](const Row& held) {
        for (Col col : {PatientId, VisitId, DrugCode, Start, Stop})
            if (Trim(held.value(col)) != Trim(row.value(col)))
                return false;
        return true;
    });
}

QString keyOf(const Row& row)
{
    return row.value(PatientId) + QLatin1Char('\x1f') + row.value(VisitId) + QLatin1Char('\x1f') + row.value(ItemNo);
}

Row rowOf(const Recordset& rs, int number)
{
    auto text = [&](const char* name) { return fieldTextOrEmpty(rs, QString::fromLatin1(name)); };
    auto when = [&](const char* name) {
        const QVariant v = rs.Fields(QString::fromLatin1(name)).Value();
        if (isNoDate(v))
            return QString();
        const QDateTime at = CDate(v);
        return at.date() == baseDate().date() ? QString() : dateTimeText(at);
    };
    Row row(Cols);
    row[No] = QString::number(number);
    row[BedNo] = text("BedNO");
    row[Name] = text("Name");
    row[PatientId] = text("PatientID");
    row[Operation] = text("Surger");
    row[Start] = when("SDate");
    row[Stop] = when("EDate");
    row[DrugName] = text("phamName");
    row[Dose] = text("Dose");
    row[Frequency] = text("Frequency");
    row[SutureTime] = when("CXSJ");
    row[SuturePerson] = text("CXR");
    row[Healing] = text("YHQK");
    row[Remark] = text("BZ");
    row[DrugCode] = text("phamCode");
    row[ItemNo] = text("ItemNO");
    row[VisitId] = text("VisitID");
    return row;
}

std::vector<Row> query(const Filter& filter)
{
    QString sql = QStringLiteral("select * from ordadm.dbo.SSQYFXKJYW where DeptCode = ?");
    QVariantList params{filter.deptCode};
    if (!filter.patientId.isEmpty() && filter.visitId != 0) {
        sql += QStringLiteral(" and PatientID = ? and VisitId = ?");
        params << filter.patientId << filter.visitId;
    }
    if (filter.started) {
        sql += QStringLiteral(" and (SDate between ? and ?)");
        params << QDateTime(filter.started->first, QTime(0, 0)) << QDateTime(filter.started->second, QTime(0, 0));
    }
    sql += QStringLiteral(" order by SDate");
    std::unique_ptr<SQLExcute> server = createOrRaise<SQLExcute>(QStringLiteral("cmdQuery_Click"), kSource);
    Recordset rs = server->ExecuteSQLText(sql, params);
    std::vector<Row> rows;
    for (int n = 1; !rs.Eof(); ++n, rs.MoveNext())
        rows.push_back(rowOf(rs, n));
    return rows;
}

std::optional<Refusal> refusal(const std::vector<Row>& rows)
{
    struct Check {
        int col;
        bool asDate;
        const char* empty;
        const char* invalid;
    };
    // The suture time may stay empty, but what is typed there must be a date
    // the database can store.
    static const Check checks[] = {
        {PatientId, false, "行，请输入病人ID！", nullptr},
        {BedNo, false, "行，请输入病人床号！", nullptr},
        {Name, false, "行，请输入病人姓名！", nullptr},
        {Operation, false, "行，请输入病人手术名称！", nullptr},
        {Start, true, "行，请输入抗菌药物使用时间！", "行，抗菌药物使用时间输入错误！"},
        {Stop, true, "行，请输入抗菌药物停止时间！", "行，抗菌药物停止时间输入错误！"},
        {DrugName, false, "行，请输入抗菌药物名称！", nullptr},
        {SutureTime, true, nullptr, "行，拆线时间输入错误！"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const Check& c : checks) {
            const QString text = Trim(rows[i].value(c.col));
            const char* failed = nullptr;
            if (text.isEmpty())
                failed = c.empty;
            else if (c.asDate && !DateText::parse(text))
                failed = c.invalid;
            if (failed)
                return Refusal{int(i), c.col, QStringLiteral("第%1%2").arg(i + 1).arg(QString::fromUtf8(failed))};
        }
        // A course cannot stop before it starts: the stored entry would
        // say the drug was given for less than no time. The nurse is told in
        // the words of the register's columns; no order is stopped here.
        const QDateTime start = *DateText::parse(Trim(rows[i].value(Start)));
        const QDateTime stop = *DateText::parse(Trim(rows[i].value(Stop)));
        if (OrderStates::stopsBeforeStart(stop, start))
            return Refusal{int(i), Stop,
                           QStringLiteral("第%1行，抗菌药物停止时间%2早于抗菌药物使用时间%3，请重新输入！")
                               .arg(i + 1)
                               .arg(dateTimeText(stop), dateTimeText(start))};
    }
    return std::nullopt;
}

void save(std::vector<Row>& rows, const QString& deptCode, Snapshots& snapshots)
{
    if (const auto refused = refusal(rows))
        throw AppError(ErrNo::InvalidProcedureCall, kSource, refused->text);
    std::unique_ptr<SQLExcute> sql = createOrRaise<SQLExcute>(QStringLiteral("cmdSave_Click"), kSource);
    std::vector<Row> saved = rows;
    Snapshots after = snapshots;
    Transaction tx(Database::connection());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        Row& row = saved[i];
        const int number = int(i) + 1;
        QVariantList values;
        for (Col col : kWritten)
            values << valueOf(row, col);
        if (isNew(row)) {
            // The number is taken in the statement that stores it, with the
            // visit's rows held to the commit: two workstations adding to one
            // visit queue up rather than both take the same number.
            const QVariantList visit{row.value(PatientId), CInt(row.value(VisitId))};
            sql->ExecuteSQLText(
                QStringLiteral("insert into ordadm.dbo.SSQYFXKJYW (ItemNO, PatientID, VisitID, Name, BedNO, Surger,"
                               " SDate, EDate, PhamName, Dose, Frequency, CXSJ, CXR, YHQK, BZ, PhamCode, DeptCode)"
                               " select isnull(max(ItemNO), 0) + 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?"
                               " from ordadm.dbo.SSQYFXKJYW")
                    + tableHint(ReadLock::UntilCommit) + QStringLiteral(" where PatientID = ? and VisitID = ?"),
                visit + values + QVariantList{deptCode} + visit);
            Recordset rs = sql->ExecuteSQLText(
                QStringLiteral("select max(ItemNO) as ItemNO from ordadm.dbo.SSQYFXKJYW where PatientID = ? and VisitID = ?"),
                visit);
            row[ItemNo] = rs.Fields(QStringLiteral("ItemNO")).Text();
        } else {
            const std::optional<Row> now = storedNow(*sql, row, deptCode);
            if (!now)
                refuse(number, QStringLiteral("的登记已被删除或不是本科室的登记，请重新查询"));
            const auto read = snapshots.constFind(keyOf(row));
            if (read != snapshots.constEnd() && !sameWritten(*now, *read))
                refuse(number, QStringLiteral("的登记已被其他工作站修改，请重新查询后再保存"));
            sql->ExecuteSQLText(QStringLiteral("update ordadm.dbo.SSQYFXKJYW set Name = ?, BedNO = ?, Surger = ?,"
                                               " SDate = ?, EDate = ?, PhamName = ?, Dose = ?, Frequency = ?, CXSJ = ?,"
                                               " CXR = ?, YHQK = ?, BZ = ?, PhamCode = ?")
                                    + kKeyWhere,
                                values + keyParams(row, deptCode));
        }
        after.insert(keyOf(row), normalised(row));
    }
    tx.commit();
    rows = std::move(saved);
    snapshots = std::move(after);
}

void remove(const Row& row, const QString& deptCode, Snapshots& snapshots)
{
    if (isNew(row))
        return;
    std::unique_ptr<SQLExcute> sql = createOrRaise<SQLExcute>(QStringLiteral("cmdDelete_Click"), kSource);
    Transaction tx(Database::connection());
    if (!storedNow(*sql, row, deptCode))
        throw AppError(ErrNo::InvalidProcedureCall, kSource,
                       QStringLiteral("这条登记已被删除或不是本科室的登记，请重新查询"));
    sql->ExecuteSQLText(QStringLiteral("delete from ordadm.dbo.SSQYFXKJYW") + kKeyWhere, keyParams(row, deptCode));
    tx.commit();
    snapshots.remove(keyOf(row));
}

} // namespace AntibacterialRegister
