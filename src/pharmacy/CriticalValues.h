#pragma once

#include "pharmacy/RowFields.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class Recordset;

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

// Columns 1 … of the record the set stands on, for line number 1 … in
// column 0 (the caller's); ages as of today. One reader serves the rows of
// one set.
class ExamLines
{
public:
    explicit ExamLines(const QDate& today);
    QStringList next(const Recordset& rs);

private:
    QDate today_;
    RowFields fields_;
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
};

} // namespace CriticalValues
