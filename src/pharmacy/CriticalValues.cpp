/*
 * Builds the SQL for two lists of critical results, examination reports and laboratory warning
 * results, over a date range and optionally one department; supplies their column headings; and
 * turns the fetched records into numbered grid lines. examStatement and labStatement return the
 * text together with its parameters, in the order of its placeholders. ExamLines and LabLines take
 * one record at a time and number their rows from 1 in the order the records arrive. Their
 * cellText maps a column index to the text shown under the heading at that index. ExamLines needs
 * fieldsOf before any add, while LabLines finds its fields on the first record; deptCodeOf turns a
 * picked department entry into the code the statements filter by, where empty means no department
 * filter.
 */
#include "pharmacy/CriticalValues.h"

#include "core/Dictionaries.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"

#include <QDateTime>

namespace CriticalValues {

namespace {

// Covers whole days from midnight of the first day to 23:59:59 of the last, so with first equal to
// last the range holds that one day; both statements put these two values first, ahead of any
// department code.
QVariantList rangeOf(const QDate& first, const QDate& last)
{
    return {QDateTime(first, QTime(0, 0, 0)), QDateTime(last, QTime(23, 59, 59))};
}

// The text value of a result, or its number when the text is missing.
QString resultValue(const char* table)
{
    const QString t = QString::fromLatin1(table);
    // The table name is given with its dot only when one is passed; resultValue("") yields bare
    // column names, which the recheck subquery uses against its own table. The number is cast to
    // char(20) so that both branches of the case are text.
    return QStringLiteral("(case when isnull(%1test_value2,'') = '' then cast(%1test_value as char(20))"
                          " else %1test_value2 end)")
        .arg(t.isEmpty() ? QString() : t + QLatin1Char('.'));
}

} // namespace

// Lists ward-sourced appointments that were performed and whose result status is D or E, with a
// report date in the range, ordered by the report's result date.
Statement examStatement(const QDate& first, const QDate& last, const QString& deptCode)
{
    // An appointment whose patient has left is still listed, without a bed.
    Statement s{QStringLiteral(
                    "select a.* ,b.* ,c.bed_no from exam.dbo.exam_appoints a"
                    " inner join EXAM.dbo.exam_report b on a.exam_no=b.exam_no"
                    " left join inpadm.dbo.pats_in_hospital c on a.patient_id=c.patient_id and a.visit_id=c.visit_id"
                    " where PerForm_flag='1' and (Result_Status='D' Or Result_Status='E') and patient_source='病房'"
                    " and (a.report_date between ? And ?)"),
                rangeOf(first, last)};
    // An empty code adds no filter, so every requesting department is listed; the code's parameter
    // follows the two range values, matching the placeholder order.
    if (!deptCode.isEmpty()) {
        s.sql += QStringLiteral(" and req_dept = ?");
        s.params << deptCode;
    }
    s.sql += QStringLiteral(" order by b.result_date");
    return s;
}

// Keeps results whose value lies between the configured bounds of a warning rule for the item and
// the sample number's two-letter prefix. The rule applies either to the patient's kind or, when
// its kind is empty, to every kind. Only rows with a level-2 message and a patient kind other than
// 1 are kept, and the test date must fall in the range.
Statement labStatement(const QDate& first, const QDate& last, const QString& deptCode)
{
    Statement s{
        QStringLiteral("SELECT UT_Check_Result.Test_Date,UT_Check_Result.YBH,UT_Check_Result.Item_Code,UT_DICT_Items.item_name,")
            + resultValue("UT_Check_Result") + QStringLiteral(" as testvalue,(select ") + resultValue("")
            + QStringLiteral(
                " from ut_check_result_again where test_date = UT_Check_Result.Test_Date and ybh = UT_Check_Result.YBH"
                " and item_code = UT_Check_Result.Item_Code and again_times = 1) as fcjg,"
                "UT_Check_Result.Text_range,UT_Check_Result.Text_Danwei,UT_Check_Result.Text_Note,"
                "UT_Check_Result.Code_Standart,UT_Check_Result.Out_Order,"
                "UT_System_config_info.Number_1,UT_System_config_info.Number_2,UT_Check_Patient.Patient_Code,"
                "UT_Check_Patient.Name,UT_Check_Patient.sex,"
                "(Case When UT_Check_Patient.age Is Null Then '' Else RTrim ( Convert ( char, ut_check_patient.age ) ) End )"
                " + ( Case When UT_Check_Patient.age Is Null Or ut_check_patient.age_flag Is Null Then ''"
                " Else LTrim ( RTrim ( ut_check_patient.age_flag)) End) As age,"
                "UT_Check_Patient.clinic_zd,UT_Check_Patient.Patient_Kind,UT_Check_Patient.date_report,"
                "UT_Check_patient.require_doctor,UT_Check_patient.require_bm,UT_Check_patient.require_bq,"
                "UT_Check_patient.bed_no,UT_Check_patient.reporter,UT_Check_patient.checker,ut_check_patient.remark_info,"
                "(select value2 from ut_check_result_other where test_date = UT_Check_Result.Test_Date"
                " and ybh = UT_Check_Result.YBH and item_code = UT_Check_Result.Item_Code) as jsr,"
                "(select rq from ut_check_result_other where test_date = UT_Check_Result.Test_Date"
                " and ybh = UT_Check_Result.YBH and item_code = UT_Check_Result.Item_Code) as jssj,"
                "(select value4 from ut_check_result_other where test_date = UT_Check_Result.Test_Date"
                " and ybh = UT_Check_Result.YBH and item_code = UT_Check_Result.Item_Code) as jyr,"
                "(select value5 from ut_check_result_other where test_date = UT_Check_Result.Test_Date"
                " and ybh = UT_Check_Result.YBH and item_code = UT_Check_Result.Item_Code) as tel_bgr,"
                "ut_system_message.reader , ut_system_message.read_time, ut_system_message.read_jsj"
                " FROM UT_Check_Result,UT_DICT_Items,UT_System_config_info,UT_Check_Patient left outer join ut_system_message"
                // The message table is the connection's own: named without a
                // database, the statement runs whatever the laboratory
                // database is called.
                " on ut_system_message.date_send = UT_Check_Patient.date_test and ut_system_message.ybh = UT_Check_Patient.ybh"
                " Where (UT_Check_Result.Item_Code = UT_DICT_Items.Item_Code)"
                " And (UT_Check_Result.Item_Code = UT_System_config_info.String_2)"
                " And (UT_Check_Result.ybh = UT_Check_Patient.ybh)"
                " and (UT_Check_Result.Test_Date = UT_Check_Patient.Date_test)"
                " and ((UT_System_config_info.Kind = 'comm_result_warn') AND (UT_Check_Result.Test_Value is not null)"
                " AND (UT_Check_Result.Test_Value >= ut_system_config_info.number_1"
                " AND UT_Check_Result.Test_Value <= ut_system_config_info.number_2)"
                " AND left ( UT_Check_Result.YBH,2) = ut_system_config_info.string_1)"
                " And (ut_system_config_info.String_3 = ut_check_patient.kind or isnull (ut_system_config_info.String_3,'' ) = '')"
                " and ut_system_message.flag_level = '2' and UT_Check_Patient.Patient_Kind<>1"
                " and (UT_Check_Result.test_date between ? And ?)"),
        rangeOf(first, last)};
    // The filter is on the requesting department of the lab patient record; as with exams, an
    // empty code lists all departments.
    if (!deptCode.isEmpty()) {
        s.sql += QStringLiteral(" and UT_Check_patient.require_bm = ?");
        s.params << deptCode;
    }
    s.sql += QStringLiteral(" order by UT_Check_Result.test_date");
    return s;
}

// An entry is expected as "code|name", so "0101|内科" gives "0101". Blank or whitespace gives an
// empty code, meaning all departments. Text without a bar is refused with an AppError under the
// program title, which happens when something was typed rather than picked.
QString deptCodeOf(const QString& entry)
{
    const QString text = Trim(entry);
    if (text.isEmpty())
        return QString();
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    if (bar < 0)
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                       QStringLiteral("科室\"%1\"不在科室列表中，请从列表中选择").arg(text));
    return text.left(bar);
}

// These sixteen headings line up with ExamLines::cellText, which fills only the first twelve
// columns.
QStringList examHeadings()
{
    return {"序号", "报告日期", "病人ID", "床号", "姓名", "性别", "年龄", "项目名称", "检查结果", "医技科室报告人",
            "接收人姓名", "通知医师时间", "被通知医师签名", "处理时间", "处理结果", "备注"};
}

// These 22 headings match LabLines::cellText's cases 0 to 21: the row number followed by one
// column per lab field.
QStringList labHeadings()
{
    // Number_1 is the lower end of the warning range, Number_2 the upper.
    return {"序号", "处理日期", "病人种类", "病人ID", "姓名", "年龄", "性别", "科室", "床号", "申请医生", "审核时间",
            "项目", "项目名称", "检查结果", "复查结果", "参考值", "单位", "下限", "上限", "审核人", "查看人",
            "阅读时间"};
}

namespace {

// Each enumerator indexes the field name at the same position in kExamFields, so the two must be
// kept in the same order and the same count, eleven each.
enum ExamField { eReportDate, ePatientId, eBed, eName, eSex, eBirth, eSubClass, ePara, eReporter, eReceiver, eMemo };
const char* const kExamFields[] = {"report_date", "Patient_Id", "bed_no", "Name", "sex", "birth_date",
                                   "exam_sub_class", "exam_para", "reporter", "JSRName", "Memo"};

// Each enumerator likewise indexes kLabFields, 21 names in the same order; a mismatch would read
// the wrong column into a result.
enum LabField {
    lTestDate, lKind, lPatient, lName, lAge, lSex, lDept, lBed, lDoctor, lReported, lItem, lItemName, lValue,
    lAgain, lRange, lUnit, lLow, lHigh, lReporter, lReader, lReadTime
};
const char* const kLabFields[] = {"Test_Date", "Patient_Kind", "Patient_Code", "Name", "Age", "sex", "require_bm",
                                  "bed_no", "require_doctor", "date_report", "Item_Code", "Item_Name", "testvalue",
                                  "fcjg", "text_range", "text_danwei", "number_1", "number_2", "reporter", "reader",
                                  "read_time"};

} // namespace

// The list is built once, on the first call, and the same list is returned from then on.
const QStringList& examFields()
{
    static const QStringList fields = [] {
        QStringList names;
        for (const char* name : kExamFields)
            names << QString::fromLatin1(name);
        return names;
    }();
    return fields;
}

// The year is fixed when the object is made, so every age in one batch is taken against the same
// year.
ExamLines::ExamLines(const QDate& today) : year_(today.year()) {}

// The positions of kExamFields within the record's field names are indexed by ExamField; add reads
// them, so this must be called before the first add.
void ExamLines::fieldsOf(const FieldNames& names)
{
    at_ = RowCells::positions(names, kExamFields);
}

void ExamLines::add(RowCells& cells)
{
    auto value = [&](ExamField f) { return cells.value(at_[size_t(f)]); };
    auto text = [&](ExamField f) { return cells.textOrEmpty(at_[size_t(f)]); };
    ExamReport report;
    // Numbering follows the order of arrival, which is the statement's order by result date.
    report.number = int(rows_.size()) + 1;
    report.reportDate = recordTime(value(eReportDate));
    report.patientId = text(ePatientId);
    report.bed = text(eBed);
    report.name = text(eName);
    report.sex = text(eSex);
    // Ages by calendar year, as of this year.
    const QVariant birth = value(eBirth);
    // Only the years are subtracted: a patient born in December of last year counts as 1 in
    // January. A missing or zero birth date leaves the age empty.
    if (!birth.isNull() && !isNoDate(birth))
        report.age = year_ - CDate(birth).date().year();
    report.subClass = text(eSubClass);
    report.para = text(ePara);
    report.reporter = text(eReporter);
    report.receiver = text(eReceiver);
    report.memo = text(eMemo);
    rows_.push_back(std::move(report));
}

QString ExamLines::cellText(const ExamReport& report, int col)
{
    switch (col) {
    case 0: return QString::number(report.number);
    case 1: return shownTimeText(report.reportDate);
    case 2: return report.patientId;
    case 3: return report.bed;
    case 4: return report.name;
    case 5: return report.sex;
    case 6: return report.age ? QString::number(*report.age) : QString();
    case 7: return report.subClass;
    case 8: return report.para;
    case 9: return report.reporter;
    case 10: return report.receiver;
    // The memo stands under 通知医师时间; the columns after are left to
    // be written on the printed list.
    case 11: return report.memo;
    default: return QString();
    }
}

void LabLines::add(const Recordset& rs)
{
    // The field set is made on the first record, and the same one is reused for every later
    // record.
    if (!fields_)
        fields_ = std::make_unique<RowFields>(kLabFields);
    fields_->read(rs);
    auto value = [&](LabField f) { return fields_->value(f); };
    auto text = [&](LabField f) { return Trim(fields_->text(f)); };
    LabResult r;
    r.number = int(rows_.size()) + 1;
    r.testDate = value(lTestDate);
    // Kind "8" shows as 住院急诊 and any other kind as 住院; a sex other than "1", empty included, shows
    // as 女.
    r.emergency = text(lKind) == QLatin1String("8");
    r.patient = text(lPatient);
    r.name = text(lName);
    r.age = text(lAge);
    r.male = text(lSex) == QLatin1String("1");
    const QString dept = text(lDept);
    // Department names are cached by code, so GetDeptName is called once for each distinct code in
    // a batch.
    auto name = deptNames_.constFind(dept);
    if (name == deptNames_.cend())
        name = deptNames_.insert(dept, GetDeptName(dept));
    r.deptName = *name;
    r.bed = text(lBed);
    r.doctor = text(lDoctor);
    r.reported = value(lReported);
    r.item = text(lItem);
    r.itemName = text(lItemName);
    r.value = text(lValue);
    r.again = text(lAgain);
    r.range = text(lRange);
    r.unit = text(lUnit);
    r.low = value(lLow);
    r.high = value(lHigh);
    r.reporter = text(lReporter);
    r.reader = text(lReader);
    r.readTime = value(lReadTime);
    rows_.push_back(std::move(r));
}

// Columns outside 0 to 21 come back empty.
QString LabLines::cellText(const LabResult& r, int col)
{
    // A date the store holds none of (the zero date) shows as nothing.
    auto date = [](const QVariant& v) { return isNoDate(v) ? QString() : Trim(textOrEmpty(v)); };
    // Bounds show with two decimals, so 3.5 becomes "3.50"; a null bound shows as nothing.
    auto limit = [](const QVariant& v) { return v.isNull() ? QString() : Format(v, QStringLiteral("#0.00")); };
    switch (col) {
    case 0: return QString::number(r.number);
    case 1: return date(r.testDate);
    case 2: return r.emergency ? QStringLiteral("住院急诊") : QStringLiteral("住院");
    case 3: return r.patient;
    case 4: return r.name;
    case 5: return r.age;
    case 6: return r.male ? QStringLiteral("男") : QStringLiteral("女");
    case 7: return r.deptName;
    case 8: return r.bed;
    case 9: return r.doctor;
    case 10: return date(r.reported);
    case 11: return r.item;
    case 12: return r.itemName;
    case 13: return r.value;
    case 14: return r.again;
    case 15: return r.range;
    case 16: return r.unit;
    case 17: return limit(r.low);
    case 18: return limit(r.high);
    case 19: return r.reporter;
    case 20: return r.reader;
    case 21: return date(r.readTime);
    default: return QString();
    }
}

} // namespace CriticalValues
