#pragma once

#include "db/DateText.h"
#include "platform/Currency.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class InpBillDetails;

// A visit's bill lines (RambletVC.InpBillDetails Finds), read once into
// records for the lists that show them: the fee detail query and the charge
// sheet's details. Amounts stay Currency, the quantity as stored; the
// class's and the departments' names are the lines' BillNames, one entry a
// code, so that a long stay's lines do not carry them each.
struct BillLine
{
    QString classCode;
    QString itemName;
    QString itemSpec;
    QString units;
    double quantity = 0;
    Currency price;          // the unit price the line was billed at (billedUnitPrice)
    Currency costs;          // 应收
    Currency charges;        // 实收
    QString performedBy;
    QString orderedBy;
    QString operatorName;
    // The billing time as stored: the lists only show it, so no local
    // date-time is made of each line's.
    DateText::DateAndTime time;
    qint32 itemNo = 0;
    QString itemCode;
    QString inpClass;
    QString rcptNo;
    qint32 redNo = 0;
    // The amounts whose stored values did not convert (read as 0, see
    // platform/StoredValues.h): a list shows them blank.
    enum Amount : quint8 { Price = 1, Costs = 2, Charges = 4 };
    quint8 unread = 0;
    bool isUnread(Amount amount) const { return (unread & amount) != 0; }
};
// Qt value types and numbers (Currency among them) only, so that a QList of lines grows by moving
// its memory (see BillLines).
Q_DECLARE_TYPEINFO(BillLine, Q_RELOCATABLE_TYPE);

// The names of the codes the lines carry: every price-item class and
// department the dictionaries hold, named once for all the lines read
// rather than line by line (a hundred thousand lines of a long stay).
struct BillNames
{
    QHash<QString, QString> classes;      // price-item class code -> name, as GetPriceClassName names it
    QHash<QString, QString> departments;  // department code in capitals -> name (deptNamesByCode)

    static BillNames ofDictionaries();

    QString className(const BillLine& line) const { return classes.value(line.classCode); }
    QString performedName(const BillLine& line) const { return departmentName(line.performedBy); }
    QString orderedName(const BillLine& line) const { return departmentName(line.orderedBy); }

private:
    // As GetDeptName names the code.
    QString departmentName(const QString& code) const;
};

// The lines read and their codes' names. The lines stream in without a
// count; a QList grows them by moving its memory, where a std::vector moves
// every line at each doubling (about 0.1 s of a long stay's 100,000 lines).
struct BillLines
{
    QList<BillLine> lines;
    BillNames names;
    // Where the lines' charges are stored, for a sum of them that would
    // leave the money's range (see storedSum in platform/StoredValues.h).
    QString chargesPlace;
};

// The quantity to the four places the account keeps, no trailing zeros.
QString billQuantityText(const BillLine& line);
// An amount of the line as its plain decimals; blank where the store's
// value did not convert.
QString billAmountText(const BillLine& line, BillLine::Amount amount);
// The billing time as stored, "YYYY-MM-DD HH:MM:SS", the store's none too.
QString billTimeText(const BillLine& line);

// The lines billed to the visit from start to end (both included), in
// billing order; with a class code, that price-item class's only. Failures
// of the server or of a line raise, and nothing is returned.
BillLines readBillLines(InpBillDetails& server, const QString& patientId, qint16 visitId,
                                    const QDateTime& start, const QDateTime& end,
                                    const std::optional<QString>& classCode);
