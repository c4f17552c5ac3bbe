#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <initializer_list>

class Recordset;

// The texts of the insurance messages: the shared envelope, the staff message
// (4001), the parts of the order audit request (2001), and the reading of a
// failed answer. Plain functions of their inputs, so each layout is tested
// byte for byte without the library.
//
// Layout rules the service's parser relies on: lines end with CR LF; an
// element is its opening tag, the value and its closing tag with nothing in
// between; elements carry no attributes. Values are escaped as XML requires
// (&, <, >, quotes), so that no name or text can change the message's
// structure; nothing else is changed in a value unless said.

namespace AuditXml {

// The hospital's code in the insurance network.
inline constexpr const char* HospitalCode = "0413728";
inline constexpr const char* AuditTransaction = "2001";
inline constexpr const char* StaffTransaction = "4001";

// Title of the insurance messages' own boxes.
QString boxTitle();

// The value with &, <, >, " and ' written as entities.
QString escaped(const QString& value);

// One element: its tag, its value (escaped here) and whether a line break
// follows it.
struct Element
{
    const char* tag;
    QString value;
    bool lineBreak = false;
};
QString elements(std::initializer_list<Element> list);

// Date and time as the service reads them: 2024-03-07 09:05:03.
QString timeText(const QDateTime& at);

// The envelope up to and including "</COMM><DETAIL>": the XML declaration,
// INPA, the COMM header with the transaction code, the time the request is
// built, the operator's name and the department code (not trimmed).
QString envelope(const QString& transaction, const QDateTime& builtAt, const QString& operatorName,
                 const QString& deptCode);

// The whole staff message for a visit key.
QString staffMessage(const QString& visitKey, const QDateTime& builtAt, const QString& operatorName,
                     const QString& deptCode);

// The registration part (HOSPITALMAIN) from the current row of the insurance
// registration table. A Null field gives an empty element; a field missing
// from the row raises (3265).
QString registrationPart(const QString& visitKey, const Recordset& row);
// One DIAGNOSE element from the current row of the diagnosis table.
QString diagnosis(const Recordset& row);
// The diagnosis part: the count and the elements, back to back.
QString diagnosesPart(const QStringList& diagnoses);
// The visit key the registration part was built for; empty for an empty part.
QString registrationVisitKey(const QString& registrationPart);

// The class letter of a charge line, from the order's class name: 药品 A,
// 化验 C, 检查 D, 手术 F, 护理 K, any other name Z.
QString classLetter(const QString& orderClass);

// The number a cell text starts with, written plainly (2, 2.5, 0.25); 0 when
// the text does not start with a number. Digits are kept exactly: the text
// is read as decimal digits, never through a float.
QString leadingNumber(const QString& cellText);

// What one charge line of the audit request says.
struct AuditChargeLine
{
    QString visitKey;
    QString classLetter;
    qint16 orderNo = 0;
    qint16 orderSubNo = 0;
    QDateTime builtAt;
    int lineNumber = 1;  // 1 for the first charge line
    // The insurance catalogue's mapping of the line's item; empty when none.
    QString insuranceClass;
    QString insuranceCode;
    QString insuranceName;
    QString itemName;
    QString quantity;  // as the editor shows it
    QString unit;
    QString unitPrice; // as the editor shows it
    QString itemSpec;
    // The operator: staff number, name, department code and name.
    QString empNo;
    QString operatorName;
    QString deptCode;
    QString deptName;
};
QString chargeLine(const AuditChargeLine& line);
// The charge list: the count and the HOSPITALDETAILS elements back to back.
QString chargeList(const QStringList& lines);

// The audit request: the envelope, both patient parts and the charge list.
QString auditRequest(const QString& envelope, const QString& registrationPart, const QString& diagnosesPart,
                     const QString& chargeList);

// A failed staff message's answer: the root RESULT's FLAG and MSG.
struct FailedAnswer
{
    qint32 flag = 0;
    QString message;
};
// Raises AppError with a description that says what is wrong when the answer
// is not well-formed XML, lacks either element, or its FLAG is no number.
FailedAnswer readFailedAnswer(const QString& answer);

} // namespace AuditXml
