/*
 * Builds the insurance service's messages as plain strings and reads its failure answers. Every
 * element is written by elements(), which escapes the value and adds CR LF only where the list
 * asks, so the order and break flags of each Element list fix a part's bytes. envelope() opens a
 * message up to <DETAIL>. staffMessage() completes one around a visit key, while auditRequest()
 * joins an envelope with registrationPart(), diagnosesPart() over diagnosis() elements, and
 * chargeList() over chargeLine() elements. readFailedAnswer() walks an answer with
 * QXmlStreamReader and raises through unreadable() when FLAG or MSG cannot be taken from it.
 */
#include "insurance/AuditMessages.h"

#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/NumericText.h"
#include "platform/VbValue.h"

#include <QXmlStreamReader>

#include <optional>

namespace AuditXml {

namespace {

// Every break in these messages is CR LF, never a lone LF.
const QString kLineBreak = QStringLiteral("\r\n");

QString openTag(const char* tag)
{
    return QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
}

QString closeTag(const char* tag)
{
    return QStringLiteral("</") + QLatin1String(tag) + QLatin1Char('>');
}

// A field of the current row in its default text form; Null is empty.
QString field(const Recordset& row, const char* name)
{
    const QVariant value = row.Fields(QLatin1String(name)).Value();
    // An invalid QVariant counts as Null too, so both give an empty element rather than CStr's
    // text of them.
    return value.isValid() && !value.isNull() ? CStr(value) : QString();
}

QString number(qint64 value)
{
    return QString::number(value);
}

[[noreturn]] void unreadable(const QString& why)
{
    // Every read failure raises the same error number under the program's title: a fixed prefix
    // for the failed staff-message transaction, then why. It never returns, so readFailedAnswer
    // needs no value after a call.
    throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                   QStringLiteral("医护人员消息提示交易失败,应答无法读取:") + why);
}

} // namespace

QString boxTitle()
{
    return QStringLiteral("智能审核");
}

QString escaped(const QString& value)
{
    QString out;
    // With no special characters the result is exactly the input's length; each entity only makes
    // it grow.
    out.reserve(value.size());
    for (const QChar c : value) {
        // Works per UTF-16 unit, so every character other than these five passes through unchanged
        // and in order, surrogate halves included.
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

QString elements(std::initializer_list<Element> list)
{
    QString out;
    for (const Element& e : list) {
        // Only the value is escaped and the tag is written as given, so a value a<b becomes
        // <X>a&lt;b</X>.
        out += openTag(e.tag) + escaped(e.value) + closeTag(e.tag);
        // The break comes after the closing tag, so elements without the flag run together on one
        // line.
        if (e.lineBreak)
            out += kLineBreak;
    }
    return out;
}

QString timeText(const QDateTime& at)
{
    // HH is 24-hour, so 9:05 in the evening gives 21:05:00.
    return at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString envelope(const QString& transaction, const QDateTime& builtAt, const QString& operatorName,
                 const QString& deptCode)
{
    // The declaration and the INPA and COMM openings each end with CR LF before the first header
    // element.
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<INPA>\r\n<COMM>\r\n");
    out += elements({
        {"AKB020", QLatin1String(HospitalCode), true},
        {"H_AAE141", QStringLiteral("1"), true},
        {"YQBZ", QStringLiteral("01|02|0301"), true},
        {"XXLXM", transaction, true},
        {"YWCJBM", QStringLiteral("2"), true},
        {"H_AAE036", timeText(builtAt), true},
        {"H_AAE011", operatorName, true},
        {"H_KSBM", deptCode, true},
    });
    // No break follows <DETAIL>: staffMessage adds one itself, while auditRequest puts the
    // registration part straight after it.
    return out + QStringLiteral("</COMM><DETAIL>");
}

QString staffMessage(const QString& visitKey, const QDateTime& builtAt, const QString& operatorName,
                     const QString& deptCode)
{
    // The detail holds the hospital code and the visit key on one line with nothing between them,
    // and the closing tags follow directly.
    return envelope(QLatin1String(StaffTransaction), builtAt, operatorName, deptCode) + kLineBreak
           + elements({{"AKB020", QLatin1String(HospitalCode)}, {"AKC190", visitKey}})
           + QStringLiteral("</DETAIL></INPA>");
}

QString registrationPart(const QString& visitKey, const Recordset& row)
{
    const QString empty;
    const QString zero = QStringLiteral("0");
    // The visit key goes into AKC190 from the argument, not from the row; registrationVisitKey
    // later reads it back from there. The other fields come from the row or are fixed values.
    return openTag("HOSPITALMAIN")
           + elements({
               {"AKB020", QLatin1String(HospitalCode), true},
               {"AKC190", visitKey},
               {"AKC191", field(row, "AKC191"), true},
               {"YKE099", QStringLiteral("999999999")},
               {"AAC003", field(row, "AAC003"), true},
               {"AAC004", field(row, "AAC004")},
               {"AAC006", field(row, "AAC006"), true},
               {"AAC017", field(row, "AAC017")},
               {"AAC002", field(row, "AAC002"), true},
               {"AAA028", field(row, "AAA028")},
               {"AAE141", field(row, "AAE141"), true},
               {"AAE140", field(row, "AAE140")},
               {"AKC021", field(row, "AKC021"), true},
               {"AAC031", QStringLiteral("1")},
               {"AKC194", field(row, "AKC194"), true},
               {"AAE030", field(row, "AAE030")},
               {"AAE031", field(row, "AAE031"), true},
               {"APE991", zero},
               {"AKA130", field(row, "AKA130"), true},
               {"AAZ532", field(row, "AAZ532")},
               {"AAE376", field(row, "AAE376"), true},
               {"AAZ307", field(row, "AAZ307")},
               {"AAE386", field(row, "AAE386"), true},
               {"AAZ263", field(row, "AAZ263")},
               {"AAZ570", field(row, "AAZ570"), true},
               {"AKA122", QStringLiteral("疾病大类")},
               {"AAE100", zero},
               {"APE712", empty},
               {"APE145", empty, true},
               {"APE146", empty},
               {"APE147", zero},
               {"APE148", zero},
               {"APE149", empty, true},
               {"APE150", field(row, "APE150")},
               {"APE151", zero},
           })
           + closeTag("HOSPITALMAIN");
}

QString diagnosis(const Recordset& row)
{
    // One element per diagnosis row; diagnosesPart counts and joins them.
    return openTag("DIAGNOSE")
           + elements({
               {"AKA174", field(row, "AKA174")},
               {"AKA015", field(row, "AKA015"), true},
               {"AKA120", field(row, "AKA120")},
               {"AKA121", field(row, "AKA121"), true},
               {"AAZ263", field(row, "AAZ263")},
               {"AAC003", field(row, "AAC003"), true},
               {"AKA016", field(row, "AKA016")},
               {"AKA019", field(row, "AKA019")},
           })
           + closeTag("DIAGNOSE");
}

QString diagnosesPart(const QStringList& diagnoses)
{
    // The count is the list's size, so an empty list gives DIAGNOSESNUM 0 and an empty body;
    // elements are joined with no separator.
    return QStringLiteral("<DIAGNOSES><DIAGNOSESNUM>") + number(diagnoses.size())
           + QStringLiteral("</DIAGNOSESNUM>") + diagnoses.join(QString()) + QStringLiteral("</DIAGNOSES>");
}

QString registrationVisitKey(const QString& registrationPart)
{
    const QString open = openTag("AKC190");
    // The text between the first AKC190 tags is the visit key in escaped form, so callers compare
    // it with escaped(visitKey): a key a&b is read back as a&amp;b.
    const qsizetype start = registrationPart.indexOf(open);
    // A part with no AKC190, such as an empty or cleared one, gives empty.
    if (start < 0)
        return QString();
    const qsizetype from = start + open.size();
    // The closing tag is searched only after the opening one; an unclosed tag also gives empty.
    const qsizetype end = registrationPart.indexOf(closeTag("AKC190"), from);
    return end < 0 ? QString() : registrationPart.mid(from, end - from);
}

QString classLetter(const QString& orderClass)
{
    static const struct {
        const char* name;
        const char* letter;
    } table[] = {{"药品", "A"}, {"化验", "C"}, {"检查", "D"}, {"手术", "F"}, {"护理", "K"}};
    // Exact match against each name in turn, with no trimming, so a class name with spaces around
    // it falls through to Z.
    for (const auto& entry : table) {
        if (orderClass == QString::fromUtf8(entry.name))
            return QLatin1String(entry.letter);
    }
    return QStringLiteral("Z");
}

QString leadingNumber(const QString& cellText)
{
    const DecimalNumber value = parseLeadingNumber(cellText);
    // A zero value is written as plain 0, with no sign or fraction digits.
    if (value.isZero())
        return QStringLiteral("0");
    // Asks for exactly -exponent fraction digits, or none when the exponent is zero or positive.
    // HalfEven rounding then has no digits to drop.
    const FixedDigits digits = toFixed(value, value.exponent < 0 ? -value.exponent : 0, Rounding::HalfEven);
    QString text = digits.negative ? QStringLiteral("-") : QString();
    // An empty integer part is written as 0, so a value below one reads 0.25 rather than .25.
    text += digits.intPart.empty() ? QStringLiteral("0") : QString::fromStdString(digits.intPart);
    if (!digits.fracPart.empty())
        text += QLatin1Char('.') + QString::fromStdString(digits.fracPart);
    return text;
}

QString chargeLine(const AuditChargeLine& line)
{
    const QString empty;
    const QString one = QStringLiteral("1");
    const QString zero = QStringLiteral("0");
    // Unlike the other parts, HOSPITALDETAILS has CR LF right after its opening tag.
    return openTag("HOSPITALDETAILS") + kLineBreak
           + elements({
               {"AKC190", line.visitKey},
               {"AAE428", one, true},
               {"AAE429", one},
               {"AKA017", line.classLetter, true},
               {"AKC220", number(line.orderNo)},
               {"AAE037", timeText(line.builtAt), true},
               {"AKC310", number(line.orderSubNo)},
               {"YKC610", number(line.lineNumber), true},
               {"AAZ603", one},
               {"APE896", empty},
               {"AKE003", line.insuranceClass, true},
               {"AKE001", line.insuranceCode},
               {"AKE002", line.insuranceName, true},
               {"AKE006", line.itemName, true},
               {"AKA063", empty},
               {"AKC226", leadingNumber(line.quantity), true},
               {"AKE130", line.unit},
               {"AKC225", leadingNumber(line.unitPrice), true},
               {"AKB065", zero},
               {"AKA074", line.itemSpec, true},
               {"AKA207", zero},
               {"AKA208", zero, true},
               {"AKE135", empty},
               {"AKE025", empty, true},
               {"AKC229", empty},
               {"AKA072", empty, true},
               {"AKA504", empty},
               {"AKA181", empty, true},
               {"AKA503", empty},
               {"AKA071", zero, true},
               {"AKE131", empty},
               {"APE712", empty, true},
               {"AAZ263", line.empNo},
               {"AAC003", line.operatorName, true},
               {"AAZ307", Trim(line.deptCode)},
               {"AAE386", line.deptName},
           })
           + closeTag("HOSPITALDETAILS");
}

QString chargeList(const QStringList& lines)
{
    // Same layout as diagnosesPart: the count, then the lines joined with nothing between.
    return QStringLiteral("<HOSPITALLIST><HOSPITALLISTNUM>") + number(lines.size())
           + QStringLiteral("</HOSPITALLISTNUM>") + lines.join(QString()) + QStringLiteral("</HOSPITALLIST>");
}

QString auditRequest(const QString& envelope, const QString& registrationPart, const QString& diagnosesPart,
                     const QString& chargeList)
{
    // The parts are joined as they are, so their own tags and breaks fix the layout; only the
    // closing DETAIL gets CR LF before </INPA>.
    return envelope + registrationPart + diagnosesPart + chargeList + QStringLiteral("</DETAIL>\r\n</INPA>");
}

FailedAnswer readFailedAnswer(const QString& answer)
{
    // The first FLAG and MSG directly under the root RESULT, each with the
    // text of everything inside it, as a path /RESULT/FLAG selects them.
    std::optional<QString> flag;
    std::optional<QString> message;
    // A parse error makes atEnd() true and ends the loop; it is checked after the loop.
    QXmlStreamReader reader(answer);
    bool rootIsResult = false;
    // depth counts open elements: 1 is the root, 2 its direct children.
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            if (depth == 1)
                rootIsResult = reader.name() == QLatin1String("RESULT");
            if (depth == 2 && rootIsResult) {
                std::optional<QString>* slot = reader.name() == QLatin1String("FLAG")  ? &flag
                                               : reader.name() == QLatin1String("MSG") ? &message
                                                                                       : nullptr;
                if (slot) {
                    // IncludeChildElements keeps the text of nested elements, so
                    // <MSG>a<B>b</B></MSG> gives ab; spaces at both ends are then trimmed.
                    const QString text =
                        reader.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
                    --depth;  // the reader now stands on the element's end
                    // Only the first FLAG and the first MSG are kept; later ones are read past.
                    if (!*slot)
                        *slot = text;
                }
            }
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    // A malformed document raises even when FLAG and MSG were read before the error.
    if (reader.hasError())
        unreadable(QStringLiteral("不是格式正确的XML(%1)。").arg(reader.errorString()));
    if (!flag)
        unreadable(QStringLiteral("缺少 /RESULT/FLAG。"));
    if (!message)
        unreadable(QStringLiteral("缺少 /RESULT/MSG。"));
    // Text such as abc is named as not a number here. CLng's own AppError for a number outside its
    // range is turned into the range message below.
    if (!IsNumeric(*flag))
        unreadable(QStringLiteral("FLAG 不是数字:") + *flag);
    FailedAnswer failed;
    try {
        failed.flag = CLng(*flag);
    } catch (const AppError&) {
        unreadable(QStringLiteral("FLAG 超出整数范围:") + *flag);
    }
    failed.message = *message;
    return failed;
}

} // namespace AuditXml
