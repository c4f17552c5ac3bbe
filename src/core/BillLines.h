#pragma once

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class InpBillDetails;

// A visit's bill lines (RambletVC.InpBillDetails Finds), read once into
// records for the lists that show them: the fee detail query and the charge
// sheet's details. Amounts stay Currency, the quantity as stored, and the
// class's and the departments' names shared by every line of a code.
struct BillLine
{
    QString classCode;
    QString className;
    QString itemName;
    QString itemSpec;
    QString units;
    double quantity = 0;
    Currency price;          // the unit price the line was billed at (billedUnitPrice)
    Currency costs;          // 应收
    Currency charges;        // 实收
    QString performedBy;
    QString performedName;
    QString orderedBy;
    QString orderedName;
    QString operatorName;
    QDateTime time;
    qint32 itemNo = 0;
    QString itemCode;
    QString inpClass;
    QString rcptNo;
    qint32 redNo = 0;
};

// "YYYY-MM-DD HH:MM:SS" of the line's billing time.
QString billTimeText(const BillLine& line);
// The quantity to the four places the account keeps, no trailing zeros.
QString billQuantityText(const BillLine& line);

// The lines billed to the visit from start to end (both included), in
// billing order; with a class code, that price-item class's only. Failures
// of the server or of a line raise, and nothing is returned.
std::vector<BillLine> readBillLines(InpBillDetails& server, const QString& patientId, qint16 visitId,
                                    const QDateTime& start, const QDateTime& end,
                                    const std::optional<QString>& classCode);
