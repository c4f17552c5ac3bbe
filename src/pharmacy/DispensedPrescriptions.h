#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

// The dispensed-prescription list and its print-out, apart from the window:
// the statement that lists a patient's dispensed drug lines and the table
// bodies the print-out draws from the list's rows.
namespace DispensedPrescriptions {

// The list's columns, which the print-out reads by position.
enum Col {
    Doctor = 0, PrescNo, PrescDate, DrugName, Size, Unit, Quantity, Charges, Doses, Dosage, Frequency,
    MainSymptom, Usage, Cols
};

// The call of the dispensing procedure: the patient's lines of one kind
// (Chinese medicine or western) dispensed from the first day to the end of
// the last.
QString statement(const QString& patientId, const QDate& first, const QDate& last, bool chinese);

using Rows = std::vector<QStringList>;  // each row the list's Cols cells

// The Chinese-medicine print-out: one body per prescription, in list order.
// Lines belong to one prescription while their number stays the same (by
// the date where a line has no number): a heading row (main symptom, doses,
// doctor, date), the drugs three to a line (name, then quantity and unit),
// then the usage row. drugRows holds the drug lines only, not the totals.
std::vector<Rows> chineseBodies(const Rows& drugRows);

// The western print-out's body: one row per list row (totals included),
// nine columns from date to frequency.
Rows westernBody(const Rows& rows);

constexpr const char* ChineseFormat = "+0.8>in|+1.5<in|+0.7>in|+0.4<in|+1.8>in|+1.2<in;";
constexpr const char* WesternFormat = "+0.8in|+0.65in|+1.8in|+1.0in|+0.4in|+0.4in|+0.7in|+0.6in|+1.05>in";
constexpr const char* WesternHeader = "处方日期|开单医生|药品名称|规格|单位|数量|金额|用量|用法";

// The preview's running head: patient id, name and department.
QString pageHead(const QString& patientId, const QString& name, const QString& dept);

} // namespace DispensedPrescriptions
