#pragma once

#include "pharmacy/RowFields.h"
#include "platform/SharedTexts.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class GridLines;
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

// Columns 1 … of a record (the row a set stands on, or one handed over as
// it is read), for line number 1 … in column 0 (the caller's); ages as of
// today. One reader serves the rows of one statement.
class ExamLines
{
public:
    explicit ExamLines(const QDate& today);
    // The statement's field names, before the first row: a field the lines
    // read that is missing raises what reading it by name raises.
    void fieldsOf(const QStringList& names);
    // The cells of a row handed over as it is read (SQLExcute::
    // EachRowOfSQLText), added to the line being written in `lines`.
    void next(RowCells& cells, GridLines& lines);

private:
    int year_;  // today's
    std::vector<int> at_;  // where each field read sits in the row
};

class LabLines
{
public:
    LabLines();
    QStringList next(const Recordset& rs);

private:
    RowFields fields_;
    std::optional<QString> lastDept_;  // a department's samples often follow each other
    QString lastDeptName_;
    // A month's results meet a handful of warning ranges: the text of each
    // limit is made once, by the bits of its number.
    SharedTexts<quint64> limits_;
};

} // namespace CriticalValues
