#pragma once

#include "pharmacy/RowFields.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QHash>
#include <QVariantList>

#include <memory>
#include <optional>
#include <vector>

class FieldNames;
class Recordset;
class RowCells;

// The critical-value query apart from its window: the two statements
// (examination reports of the ward in states D and E; laboratory results
// inside a configured warning range), their values, and the grid lines made
// from their rows. Every value travels bound; a field without a value gives
// an empty cell and the list goes on.
namespace CriticalValues {

struct Statement
{
    QString sql;
    QVariantList params;
};

// first 00:00:00 to last 23:59:59; deptCode empty for every department.
Statement examStatement(const QDate& first, const QDate& last, const QString& deptCode);
Statement labStatement(const QDate& first, const QDate& last, const QString& deptCode);

// The department code of a list entry "code|name"; empty for the empty
// entry. An entry without "|" is refused (error 5).
QString deptCodeOf(const QString& entry);

QStringList examHeadings();  // 16 columns
// The fields of the examination statement that its lines read: the rest of
// its many are left unread.
const QStringList& examFields();
QStringList labHeadings();   // 22 columns

// One examination report as the list shows it; ages as of the year the
// query ran.
struct ExamReport
{
    int number = 0;        // the line's number, from 1
    QDateTime reportDate;
    QString patientId;
    QString bed;
    QString name;
    QString sex;
    std::optional<int> age;
    QString subClass;
    QString para;
    QString reporter;
    QString receiver;
    QString memo;
};

// The reports of the examination statement, read as its rows are handed
// over (SQLExcute::EachRowOfSQLText). A field without a value gives an
// empty cell and the list goes on.
class ExamLines
{
public:
    explicit ExamLines(const QDate& today);
    // The statement's field names, before the first row: a field the lines
    // read that is missing raises what reading it by name raises.
    void fieldsOf(const FieldNames& names);
    void add(RowCells& cells);

    std::vector<ExamReport> takeRows() { return std::move(rows_); }
    // Column 0 is the line's number.
    static QString cellText(const ExamReport& report, int col);

private:
    int year_;  // today's
    std::vector<int> at_;  // where each field read sits in the row
    std::vector<ExamReport> rows_;
};

// One laboratory result inside its warning range as the list shows it.
struct LabResult
{
    int number = 0;
    QVariant testDate;     // the laboratory's dates as its database gives them
    bool emergency = false;  // 住院急诊 rather than 住院
    QString patient;
    QString name;
    QString age;
    bool male = false;
    QString deptName;
    QString bed;
    QString doctor;
    QVariant reported;
    QString item;
    QString itemName;
    QString value;
    QString again;
    QString range;
    QString unit;
    QVariant low;          // the warning range's ends, as stored
    QVariant high;
    QString reporter;
    QString reader;
    QVariant readTime;
};

class LabLines
{
public:
    // The result of the row the set stands on.
    void add(const Recordset& rs);

    std::vector<LabResult> takeRows() { return std::move(rows_); }
    // Column 0 is the line's number.
    static QString cellText(const LabResult& result, int col);

private:
    std::unique_ptr<RowFields> fields_;
    std::vector<LabResult> rows_;
    // A ward's results come from a handful of departments: each name is
    // asked of the dictionary once a query.
    QHash<QString, QString> deptNames_;
};

} // namespace CriticalValues
