/*
 * Turns the rows of the order procedures into order-sheet lines, and those lines into the texts
 * that the sheet, its preview and the workbook export use. readLines passes each row to a
 * LineReader, which finds its columns once by name and keeps only what a line's cells show.
 * cellText derives each column's text from a SheetLine, and a text typed through takeCellText
 * takes precedence over the derived one. handOff arranges those texts into 13-field rows for each
 * sheet kind, following the SysParam switches that storeSetting keeps in step with the stored
 * values. The call builders quote their text arguments through CallText::quoted, and
 * fillExportSheet writes the same fields into a workbook from row 7 down.
 */
#include "order_print/OrderSheetRules.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/SharedRecords.h"
#include "db/CallText.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/SettingsStore.h"
#include "platform/VbValue.h"
#include "platform/Workbook.h"
#include "servers/SQLExcute.h"
#include "core/OrderSheetPaper.h"

#include <algorithm>
#include <array>

namespace OrderSheet {

namespace {

// Both storeSetting and storedSetting use this settings section, so the two must keep the same
// text for saved values to be found again.
const QString Section = QStringLiteral("医嘱打印设置");

// Looks the field up by name on every call, unlike LineReader, which finds its positions once.
// Null comes back as empty text.
QString field(const Recordset& rows, const char* name)
{
    return textOrEmpty(rows.Fields(QString::fromLatin1(name)).Value());
}

// Pads on the left to two digits, so 7 gives "07". A longer number such as 123 stays whole,
// because rightJustified does not truncate by default.
QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// Puts the day before the month, so 5 March gives "05/03". A no-date value gives empty text, so an
// unset time prints blank.
QString dayMonth(const QDateTime& t)
{
    if (isNoDate(t))
        return QString();
    const QDate day = t.date();
    return twoDigits(day.day()) + QStringLiteral("/") + twoDigits(day.month());
}

// Nine past five in the morning gives "05:09"; seconds are dropped.
QString hourMinute(const QDateTime& t)
{
    if (isNoDate(t))
        return QString();
    const QTime time = t.time();
    return twoDigits(time.hour()) + QStringLiteral(":") + twoDigits(time.minute());
}

// Null and no-date values both become dateZero(), so callers test the result with isNoDate, not
// for null.
QDateTime dateField(const Recordset& rows, const char* name)
{
    const QVariant v = rows.Fields(QString::fromLatin1(name)).Value();
    return isNoDate(v) ? dateZero() : CDate(v);
}

// A dose: nothing for none or 0; whole and larger doses as their number,
// doses below 1 with their leading zero; then at most 12 characters of unit.
QString doseText(const std::optional<double>& dosage, const QString& unit)
{
    if (!dosage || *dosage == 0)
        return QString();
    const double d = *dosage;
    QString text;
    // A whole dose below 1e15 prints without a decimal point, so 2.0 gives "2". The bound keeps
    // the qint64 cast in range.
    if (d >= 1 && d < 1e15 && d == double(qint64(d))) {
        text = QString::number(qint64(d));
    } else if (d >= 1) {
        // Any other dose of 1 or more keeps up to 15 significant digits, so 1.5 gives "1.5".
        text = QString::number(d, 'g', 15);
    } else {
        // "0.###": a leading zero and at most three decimals, trailing zeros dropped.
        text = QString::number(d, 'f', 3);
        // Chops the zeros of the three fixed decimals, so 0.250 becomes "0.25" and 0.500 becomes
        // "0.5".
        while (text.endsWith(u'0'))
            text.chop(1);
    }
    // The unit is trimmed, cut to 12 characters and joined without a space, so 2 and " mg" give
    // "2mg".
    const QString u = Trim(unit);
    if (!u.isEmpty())
        text += Left(u, 12);
    return text;
}

// The fields a line reads, in the order of their names (LineReader's constructor).
namespace LineFields {
// These values index LineReader::column_. They must stay in the same order as the names array in
// its constructor, and FieldCount must equal their number.
enum : int { Status, Stop, Doctor, Class, Repeat, Duration, DurationUnits, FreqDetail, Text, Dosage, DosageUnit,
             OrderNo, Start, Route, Frequency, Nurse, StopDoctor, StopNurse, SubNo };
}

// A whole number as the store gives it (a number, or a number's text);
// none for Null.
std::optional<qint64> wholeNumber(const QVariant& v)
{
    // Null and invalid values give none. Two lines without an order number therefore compare equal
    // in LineReader::read and count as one order.
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    // Values that toLongLong cannot read go through CDbl, and the cast to qint64 drops any
    // fraction.
    return ok ? n : qint64(CDbl(v));   // CDbl raises for what is no number
}

QString numberText(const std::optional<qint64>& n)
{
    // None becomes empty text, so a missing number prints as a blank cell, not as 0.
    return n ? QString::number(*n) : QString();
}

// A route given as text is shown as it is; only a number is formatted.
QString shownRoute(RowCells& row, int column)
{
    // Text that is not numeric is returned as it is. Numeric text, or a value that is not text, is
    // formatted with "0.##", so 2.50 shows as "2.5".
    if (QString text; row.text(column, text) && !IsNumeric(text))
        return text;
    return Format(row.value(column), QStringLiteral("0.##"));
}

// The order's own text with the frequency detail (the days of a repeating
// drug are in the text already).
QString ownText(const SheetLine& l)
{
    QString text = l.text;
    // A detail of "q8h" turns the text into "text【q8h】". A detail that is blank after trimming
    // adds nothing.
    const QString detail = Trim(l.freqDetail);
    if (!detail.isEmpty())
        text += QStringLiteral("【") + detail + QStringLiteral("】");
    return text;
}

bool cancelled(const SheetLine& l)
{
    // Status 4 marks a cancelled order. Status 3, tested in cellText and LineReader::read, marks a
    // stopped one.
    return l.status == 4;
}

// The order's text as the sheet shows it: a cancelled order's marked.
QString orderText(const SheetLine& l)
{
    if (!cancelled(l))
        return ownText(l);
    // The mark uses the stop time's day and month and the ordering doctor, so the text reads "(取消
    // 05/03 doctor)text".
    return QStringLiteral("(取消 ") + dayMonth(l.stop) + QStringLiteral(" ") + l.doctor + QStringLiteral(")") +
           ownText(l);
}

}  // namespace

QString cellText(const SheetLine& l, int col)
{
    // A corrected text stored by takeCellText wins over every derived value. ColTick is never
    // stored there, so the tick always comes from line.ticked.
    if (const auto typed = l.corrected.constFind(col); typed != l.corrected.constEnd())
        return *typed;
    // Stop date, time and signatures show only for status 3. A cancelled order shows its stop day
    // inside its text instead.
    const bool stopped = l.status == 3;
    switch (col) {
    case ColTick:
        return l.ticked ? Ticked : Unticked;
    case ColDate:
        // Date, time, route and frequency show on an order's first line only; LineReader leaves
        // them unset on the later lines as well.
        return l.firstOfOrder ? dayMonth(l.start) : QString();
    case ColTime:
        return l.firstOfOrder ? hourMinute(l.start) : QString();
    case ColText:
        return orderText(l);
    case ColDose:
        return doseText(l.dosage, l.unit);
    case ColRoute:
        return l.firstOfOrder ? l.route : QString();
    case ColFrequency:
        // A frequency of "bid" shows as "(bid)". An empty frequency shows nothing, with no
        // brackets.
        return l.firstOfOrder && !l.frequency.isEmpty() ? QStringLiteral("(") + l.frequency + QStringLiteral(")")
                                                         : QString();
    case ColDoctor:
        return l.doctor;
    case ColNurse:
        return l.nurse;
    case ColStopDate:
        return stopped ? dayMonth(l.stop) : QString();
    case ColStopTime:
        return stopped ? hourMinute(l.stop) : QString();
    case ColStopDoctor:
        return stopped ? l.stopDoctor : QString();
    case ColStopNurse:
        return stopped ? l.stopNurse : QString();
    case ColOrderNo:
        return numberText(l.orderNo);
    case ColSubNo:
        return numberText(l.subNo);
    case ColStatus:
        return numberText(l.status);
    case ColFreqDetail:
        return l.freqDetail;
    case ColStopAt:
        // ColStopAt needs only a valid stop time, not status 3, and joins both parts, so it gives
        // "05/03 14:30".
        return l.stop.isValid() ? dayMonth(l.stop) + QStringLiteral(" ") + hourMinute(l.stop) : QString();
    default:
        return QString();
    }
}

bool takeCellText(SheetLine& line, int col, const QString& text)
{
    // The tick column counts any text except empty text and Unticked as ticked. Every other column
    // stores the text as a correction, which cellText returns from then on.
    if (col == ColTick)
        line.ticked = !text.isEmpty() && text != Unticked;
    else
        line.corrected[col] = text;
    // Every edit is accepted.
    return true;
}

namespace {

// Reads lines from the rows of an order procedure's result, its fields found
// by name once.
class LineReader
{
public:
    // A field missing raises what reading it by name raises (3265).
    explicit LineReader(const FieldNames& fieldNames);
    // The line of one row, its cells in the result's field order; previous
    // is the line before (none for the first). A line keeps only what its
    // cells show: a later line of an order no start, route or frequency, a
    // line not stopped no stop signatures, a line without a dose no unit.
    SheetLine read(RowCells& row, const SheetLine* previous) const;

private:
    // This must equal the number of names in the constructor; the static_assert there checks it.
    static constexpr int FieldCount = 19;
    int column(int field) const { return column_[size_t(field)]; }
    QString text(RowCells& row, int field) const;
    std::optional<qint64> wholeNumber(RowCells& row, int field) const;
    double number(RowCells& row, int field) const;

    // Holds each field's position in the row, indexed by its LineFields value. The constructor
    // fills it.
    std::array<int, FieldCount> column_{};
};

}  // namespace

LineReader::LineReader(const FieldNames& fieldNames)
{
    static const char* const names[] = {"order_status", "stop_time",  "Doctor",     "Order_CLass",    "Repeat_Indicator",
                                        "Duration",     "Duration_Units", "freq_detail", "order_text", "Dosage",
                                        "dosage_unit",  "order_no",   "start_time", "Administration", "Frequency",
                                        "nurse",        "stop_doctor", "stop_nurse", "order_sub_no"};
    static_assert(std::size(names) == FieldCount);
    // Each name is looked up once here. A missing one raises during construction, so no row is
    // read with a bad position.
    const std::vector<int> at = RowCells::positions(fieldNames, names);
    std::copy(at.begin(), at.end(), column_.begin());
}

QString LineReader::text(RowCells& row, int field) const
{
    // A Null cell reads as empty text.
    return row.textOrEmpty(column(field));
}

std::optional<qint64> LineReader::wholeNumber(RowCells& row, int field) const
{
    // The cell is tried as an integer first. Any other value goes through the value path, which
    // also reads numeric text and gives none for Null.
    if (qlonglong n = 0; row.integer(column(field), n))
        return n;
    return OrderSheet::wholeNumber(row.value(column(field)));
}

double LineReader::number(RowCells& row, int field) const
{
    // A cell without a leading number counts as 0, so a blank Repeat or Duration turns the
    // duration suffix off.
    return row.leadingNumber(column(field)).value_or(0);
}

SheetLine LineReader::read(RowCells& row, const SheetLine* previous) const
{
    using namespace LineFields;
    SheetLine l;
    l.orderNo = wholeNumber(row, OrderNo);
    l.subNo = wholeNumber(row, SubNo);
    l.status = wholeNumber(row, Status);
    // A line starts a new order when its order number differs from the previous line's. The rows
    // must therefore come grouped by order, or one order is marked as first more than once.
    l.firstOfOrder = !previous || previous->orderNo != l.orderNo;
    // The stop time is read for every line, because cellText uses it for stopped and cancelled
    // lines and for ColStopAt.
    l.stop = row.time(column(Stop));
    // Only an order's first line shows its start, route and frequency.
    if (l.firstOfOrder) {
        l.start = row.time(column(Start));
        l.route = shownRoute(row, column(Route));
        l.frequency = text(row, Frequency);
    }
    l.text = Trim(text(row, Text));
    // A repeating drug (indicator 1) lasting more than one unit gets its duration appended as
    // read: a duration of 3 with units "天" gives "text(3天)".
    if (number(row, Repeat) == 1 && number(row, Duration) > 1) {
        const QString orderClass = text(row, Class);
        if (orderClass == QStringLiteral("药品") || orderClass == QLatin1String("A"))
            l.text += QStringLiteral("(") + text(row, Duration) + text(row, DurationUnits) + QStringLiteral(")");
    }
    // The unit is kept only for a nonzero dose, which matches doseText printing nothing for none
    // or 0.
    l.dosage = row.number(column(Dosage));
    if (l.dosage && *l.dosage != 0)
        l.unit = text(row, DosageUnit);
    l.doctor = text(row, Doctor);
    l.nurse = text(row, Nurse);
    // Stop signatures are kept for status 3 only.
    if (l.status == 3) {
        l.stopDoctor = text(row, StopDoctor);
        l.stopNurse = text(row, StopNurse);
    }
    l.freqDetail = text(row, FreqDetail);
    return l;
}

std::vector<SheetLine> readLines(SQLExcute& sql, const QString& callText, std::exception_ptr& failed)
{
    // The reader is built from the first callback's field names, before any row arrives.
    std::optional<LineReader> reader;
    std::vector<SheetLine> lines;
    sql.EachRowOfProcedure(
        callText,
        [&](const FieldNames& names) {
            try {
                reader.emplace(names);
            } catch (...) {
                // Exceptions are caught inside the callbacks so that they do not unwind through
                // sql. The caller must check failed and gets only the lines read before the
                // failure.
                failed = std::current_exception();
            }
        },
        [&](RowCells& cells) {
            // Without a reader (the field names failed, or no field names arrived) and after any
            // failure, the remaining rows are dropped.
            if (failed || !reader)
                return;
            try {
                // The previous line is passed by pointer, and read finishes before push_back runs,
                // so a reallocation cannot leave that pointer dangling.
                lines.push_back(reader->read(cells, lines.empty() ? nullptr : &lines.back()));
            } catch (...) {
                failed = std::current_exception();
            }
        });
    return lines;
}

std::vector<bool> spreadTick(const std::vector<SheetLine>& lines, int edited)
{
    std::vector<bool> ticks;
    for (const SheetLine& l : lines)
        ticks.push_back(l.ticked);
    // An index out of range returns the ticks unchanged.
    if (edited < 0 || edited >= int(lines.size()))
        return ticks;
    const bool value = lines[size_t(edited)].ticked;
    const std::optional<qint64>& order = lines[size_t(edited)].orderNo;
    // Every line of the edited order takes its value first, including lines before the edited one.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].orderNo == order)
            ticks[i] = value;
    if (value) {
        for (size_t i = size_t(edited); i < ticks.size(); ++i)
            ticks[i] = true;
    } else {
        for (int i = 0; i <= edited; ++i)
            ticks[size_t(i)] = false;
    }
    return ticks;
}

HandOff handOff(std::span<const SheetLine> lines, Sheet sheet, const SysParam& s)
{
    HandOff out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const SheetLine& line = lines[i];
        const auto g = [&line](int col) { return cellText(line, col); };
        QStringList e;
        // Each row has 13 fields, numbered 0 to 12. Fields 0 and 1 carry the order and sub number
        // on every sheet.
        for (int c = 0; c <= 12; ++c)
            e << QString();
        e[0] = g(ColOrderNo);
        e[1] = g(ColSubNo);
        // firstTicked is 1-based, and 0 means no line is ticked.
        if (line.ticked && out.firstTicked == 0)
            out.firstTicked = int(i) + 1;
        // The lines on paper (those before the first ticked one) carry their
        // texts too: the preview prints none of them, but places the rest
        // after the sheet lines they took.
        const bool first = line.subNo == 1;
        // Gives "05/03 14:30" for a stopped line, or a single space for any other line.
        const QString both = g(ColStopDate) + QStringLiteral(" ") + g(ColStopTime);
        e[2] = g(ColDate);
        e[3] = g(ColTime);
        e[4] = Trim(g(ColText));
        // An order is often cancelled after its lines went onto the paper:
        // its mark must not give it another line, or every line after it
        // would print one lower than the paper has it.
        out.linesCountedBy.push_back(cancelled(line) && !line.corrected.contains(ColText) ? Trim(ownText(line))
                                                                                        : QString());
        // The long-term sheet puts the dose in field 5, route plus frequency in 6, the doctors in
        // 7 and 11, the nurses in 8 and 12 and the stop time in 9 and 10. The temporary and
        // surgery sheets put dose and route together in field 5.
        switch (sheet) {
        case Sheet::LongTerm:
            e[5] = Trim(g(ColDose));
            if (first) {
                e[6] = Trim(g(ColRoute)) + Trim(g(ColFrequency));
                // A setting value of 0 means the signature prints; any other value leaves the
                // field empty.
                if (s.NoDoctorSign == 0) {
                    e[7] = g(ColDoctor);
                    e[11] = g(ColStopDoctor);
                }
                if (s.NoNurseSign == 0) {
                    e[8] = g(ColNurse);
                    e[12] = g(ColStopNurse);
                }
                if (s.LongExecTime == 1) {
                    e[9] = g(ColStopDate);
                    e[10] = g(ColStopTime);
                }
            }
            break;
        case Sheet::Temporary:
            e[5] = Trim(g(ColDose)) + QStringLiteral(" ") + Trim(g(ColRoute));
            if (first) {
                if (s.NoDoctorSign == 0)
                    e[6] = g(ColDoctor);
                if (s.CopyExecTime == 1)
                    e[7] = g(ColStopAt);
                if (s.NoCopyNurse == 0)
                    e[8] = g(ColNurse);
                if (s.TempExecTime == 1)
                    e[9] = both;
                // Field 10 repeats the nurse under NoNurseSign, independently of field 8, which
                // follows NoCopyNurse.
                if (s.NoNurseSign == 0)
                    e[10] = g(ColNurse);
            }
            break;
        // Surgery rows ignore the sub-number test, so every line gets its signatures and times.
        case Sheet::Surgery:
            e[5] = Trim(g(ColDose)) + QStringLiteral(" ") + Trim(g(ColRoute));
            if (s.NoDoctorSign == 0)
                e[6] = g(ColDoctor);
            if (s.TempExecTime == 1)
                e[7] = both;
            if (s.NoCopyNurse == 0)
                e[8] = g(ColNurse);
            if (s.CopyExecTime == 1)
                e[9] = both;
            break;
        }
        out.rows.push_back(e);
    }
    return out;
}

// The texts go into the calls quoted: a patient id is the store's data, and
// a quote in it must not end its argument.
QString ordersCall(const QString& patientId, qint16 visitId, int type, int whose, int notClean, const QString& child)
{
    // The patient id is quoted as given, while child is trimmed before quoting. The whole call is
    // trimmed afterwards.
    return (QStringLiteral("ordadm.dbo.up_order_PFinds(") + CallText::quoted(patientId) + QStringLiteral(",") +
            QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
            QString::number(whose) + QStringLiteral(",") + QString::number(notClean) + QStringLiteral(",") +
            CallText::quoted(Trim(child)) + QStringLiteral(")"))
        .trimmed();
}

QString printedLinesCall(const QString& patientId, qint16 visitId, int type, int whose, const QString& child)
{
    // Uses the same argument handling as ordersCall, without the notClean argument.
    return (QStringLiteral("ordadm.dbo.up_order_PrMax_Finds(") + CallText::quoted(patientId) + QStringLiteral(",") +
            QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
            QString::number(whose) + QStringLiteral(",") + CallText::quoted(Trim(child)) + QStringLiteral(")"))
        .trimmed();
}

QString surgeryCall(const QString& patientId, qint16 visitId, const QString& child, int whose,
                    const QString& printVisit)
{
    // printVisit is quoted untrimmed; child is trimmed first.
    return (QStringLiteral("ordadm.dbo.Up_Order_SMPFinds(") + CallText::quoted(patientId) + QStringLiteral(",") +
            QString::number(visitId) + QStringLiteral(",") + CallText::quoted(Trim(child)) + QStringLiteral(",") +
            QString::number(whose) + QStringLiteral(",") + CallText::quoted(printVisit) + QStringLiteral(")"))
        .trimmed();
}

QString exportOrdersCall(const QString& patientId, qint16 visitId, int type, int whose)
{
    // Unlike the other calls, this one has no parentheses: the name, two spaces, then four
    // arguments. Here the patient id is trimmed before quoting.
    return QStringLiteral("ordadm.dbo.up_order_PFinds  ") + CallText::quoted(Trim(patientId)) + QStringLiteral(",") +
           QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
           QString::number(whose);
}

QString moneyText(const Currency& amount)
{
    // Rounded on the amount's own digits, with no double in between. An
    // amount of more than fifteen digits is shown rounded to a double's
    // fifteen.
    constexpr qint64 exactDigits = 1'000'000'000'000'000;
    if (amount.raw() > -exactDigits && amount.raw() < exactDigits)
        return Format(QVariant::fromValue(amount), QStringLiteral("###,###,##0.00"));
    return Format(amount.toDouble(), QStringLiteral("###,###,##0.00"));
}

int printedLineCount(const Recordset& rows, int gridLines)
{
    // No row, or a Null maxline, gives 0. Otherwise the count is capped at gridLines, so 40
    // printed lines on a 30-line grid give 30.
    if (rows.Eof())
        return 0;
    const QVariant v = rows.Fields(QStringLiteral("maxline")).Value();
    if (v.isNull() || !v.isValid())
        return 0;
    return std::min(CLng(v), gridLines);
}

// ---- patient lookup ------------------------------------------------------------

std::optional<LoadedPatient> lookUpPatient(PatientBy by, const QString& text, const QString& noServer,
                                           bool tellEmptyBed, bool& cancel)
{
    std::optional<LoadedPatient> found;
    // cancel is set only when findWardPatient returns nobody inside guarded. It is never cleared
    // here, so the caller must reset it.
    guarded([&] {
        found = findWardPatient(by, text, tellEmptyBed,
                                AppError(ErrNo::NotCreatable, QStringLiteral("病人明细费用查询"), noServer));
        if (!found)
            cancel = true;
    });
    return found;
}

// ---- settings ------------------------------------------------------------------

const std::vector<Setting>& printSettings()
{
    // Each key names the SysParam member it fills. storeSetting applies values through this table,
    // so a key missing from it is saved but never reaches gSysParam.
    static const std::vector<Setting> settings{
        {"打印方式", &SysParam::PrintMode},
        {"打印行数", &SysParam::PrintLines},
        {"临时医嘱打横线", &SysParam::TempRule},
        {"长期医嘱打横线", &SysParam::LongRule},
        {"长期医嘱打印执行时间", &SysParam::LongExecTime},
        {"临时医嘱打印执行时间", &SysParam::TempExecTime},
        {"不打印护士签名", &SysParam::NoNurseSign},
        {"不打印医生签名", &SysParam::NoDoctorSign},
        {"不打印转抄护士", &SysParam::NoCopyNurse},
        {"打印转抄栏", &SysParam::PrintCopyColumn},
        {"转抄医嘱打印执行时间", &SysParam::CopyExecTime},
    };
    return settings;
}

void storeSetting(const QString& key, qint16 value)
{
    // The value is saved first; then every member whose key matches is updated, with the table's
    // literals decoded as UTF-8 for the comparison.
    SaveSetting(programTitle(), Section, key, QString::number(value));
    for (const Setting& s : printSettings())
        if (QString::fromUtf8(s.key) == key)
            gSysParam.*(s.field) = value;
}

qint16 storedSetting(const QString& key, qint16 defaultValue)
{
    const QString text = GetSetting(programTitle(), Section, key, QString::number(defaultValue));
    // Missing or non-numeric text gives the default.
    if (!IsNumeric(text))
        return defaultValue;
    const double v = Val(text);
    // The bounds lie half a unit beyond qint16's range because CInt rounds: 32767.4 passes and
    // gives 32767, while 32767.6 gives the default.
    if (v < -32768.5 || v > 32767.5)
        return defaultValue;
    return CInt(text);
}

std::optional<qint16> linesPerPage(const QString& text, qint16 printMode)
{
    // Text that is not numeric after trimming is refused.
    if (!IsNumeric(Trim(text)))
        return std::nullopt;
    const double v = Val(Trim(text));
    // The unrounded value must lie between 0.5 and the paper's capacity plus 0.5. With a capacity
    // of 40, "40.4" passes and "0.4" is refused.
    if (v < 0.5 || v > orderSheetLineCapacity(printMode) + 0.5)
        return std::nullopt;
    const qint16 lines = CInt(Trim(text));
    // The rounded value must then lie between 1 and the capacity, which refuses "0.5" whenever
    // CInt rounds it to 0.
    if (lines < 1 || lines > orderSheetLineCapacity(printMode))
        return std::nullopt;
    return lines;
}

QString linesPerPageRefusal(qint16 printMode)
{
    // The message names the capacity for printMode and the paper: A4 for mode 1, 16开 for any other
    // mode.
    return QStringLiteral("打印行数必须是 1 到 %1 之间的整数（%2纸每页最多打印 %1 行）。")
        .arg(orderSheetLineCapacity(printMode))
        .arg(printMode == 1 ? QStringLiteral("A4") : QStringLiteral("16开"));
}

// ---- export ----------------------------------------------------------------------

int fillExportSheet(WorkbookSheet& sheet, Recordset& rows, int type, const ExportPatient& p, const QString& hospital)
{
    sheet.setText(1, 1, hospital);
    // Type 0 spreads the header fields over the columns of row 4. Any other type joins them in row
    // 4, column 1, with four spaces between them.
    if (type == 0) {
        sheet.setText(4, 1, QStringLiteral("病区:") + p.ward);
        sheet.setText(4, 4, QStringLiteral("床号:") + p.bedNo);
        sheet.setText(4, 5, QStringLiteral("姓名:") + p.name);
        sheet.setText(4, 7, QStringLiteral("性别:") + p.sex);
        sheet.setText(4, 8, QStringLiteral("年龄:") + p.age);
        sheet.setText(4, 10, QStringLiteral("病人ID:") + p.patientId);
    } else {
        const QString gap = Space(4);
        sheet.setText(4, 1,
                      QStringLiteral("病区:") + p.ward + gap + QStringLiteral("床号:") + p.bedNo + gap +
                          QStringLiteral("姓名:") + p.name + gap + QStringLiteral("性别:") + p.sex + gap +
                          QStringLiteral("年龄:") + p.age + gap + QStringLiteral("病人ID:") + p.patientId);
    }
    int n = 0;
    for (; !rows.Eof(); rows.MoveNext()) {
        ++n;
        // The data starts at row 7, so the n-th row goes to sheet row n + 6.
        const int r = n + 6;
        const QDateTime start = dateField(rows, "start_time");
        const QVariant dosage = rows.Fields(QStringLiteral("Dosage")).Value();
        // The dose is empty for Null or 0; otherwise it is the value with the unit in brackets, as
        // in "2(mg)".
        const QString dose = dosage.isNull() || !dosage.isValid() || CDbl(dosage) == 0
                                 ? QString()
                                 : textOrEmpty(dosage) + QStringLiteral("(") + field(rows, "dosage_unit") + QStringLiteral(")");
        sheet.setText(r, 1, dayMonth(start));
        sheet.setText(r, 2, hourMinute(start));
        if (type == 0) {
            // main means sub number 1, read with Val. Only main lines get the frequency detail and
            // the usage column.
            const bool main = Val(field(rows, "order_sub_no")) == 1;
            const QString freqDetail = Trim(field(rows, "freq_detail"));
            QString text = field(rows, "order_text");
            if (main && !freqDetail.isEmpty())
                text += QStringLiteral("【") + freqDetail + QStringLiteral("】");
            sheet.setText(r, 3, text);
            if (main) {
                const QString route = Trim(field(rows, "Administration"));
                QString usage;
                // Usage is the route in brackets followed by the frequency, as in "(po)bid". An
                // empty route leaves the frequency alone.
                if (!route.isEmpty())
                    usage = QStringLiteral("(") + route + QStringLiteral(")");
                usage += field(rows, "Frequency");
                sheet.setText(r, 5, usage);
            }
            sheet.setText(r, 4, dose);
            sheet.setText(r, 6, field(rows, "Doctor"));
            sheet.setText(r, 7, field(rows, "nurse"));
            const QDateTime stop = dateField(rows, "stop_time");
            const bool stopped = !isNoDate(stop);
            sheet.setText(r, 8, stopped ? dayMonth(stop) : QString());
            sheet.setText(r, 9, stopped ? hourMinute(stop) : QString());
            sheet.setText(r, 10, field(rows, "stop_doctor"));
            sheet.setText(r, 11, field(rows, "stop_nurse"));
        } else {
            const QDateTime stop = dateField(rows, "stop_time");
            sheet.setText(r, 3, field(rows, "order_text"));
            sheet.setText(r, 4, dose);
            sheet.setText(r, 5, field(rows, "Administration"));
            sheet.setText(r, 6, field(rows, "Doctor"));
            // Temporary sheets put the stop day and time together in one cell, separated by two
            // spaces.
            sheet.setText(r, 7, isNoDate(stop) ? QString() : dayMonth(stop) + Space(2) + hourMinute(stop));
            sheet.setText(r, 8, field(rows, "stop_doctor"));
        }
    }
    // Returns the number of rows written; the rows are left at their end.
    return n;
}

QString templateFileName(int type)
{
    // Type 0 takes the long-term template; every other type takes the temporary one.
    return type == 0 ? QStringLiteral("长期医嘱单.xlsx") : QStringLiteral("临时医嘱单.xlsx");
}

QString exportFileName(const QString& patientId, int type)
{
    QString safe = patientId;
    // Replaces characters that Windows file names forbid, and control characters, with "_".
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 0x20)
            c = u'_';
    }
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_");
    // An id of "A/1" with type 0 gives "A_1长期医嘱单.xlsx".
    return safe + templateFileName(type);
}

}  // namespace OrderSheet
