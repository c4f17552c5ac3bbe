/*
 * Checks the rules that turn order records into a printed order sheet. Store rows become grid
 * lines through sheetLinesOf and cellText. spreadTick spreads the nurse's ticks, and handOff turns
 * grid lines into printer rows under the sheet kind and the print switches. Other tests cover the
 * export worksheet, the procedure call texts, the lines-per-page limits and the stored print
 * switches. The row helpers start from one base order and apply named changes in OrderFields
 * order, so each case reads as a change from that order. Most tests need no store. The
 * OrderSheetStoreTest fixture runs against the demo store with a temporary settings folder and
 * restores gSysParam afterwards.
 */
#include "support/DemoStoreTest.h"

#include "ProcedureRows.h"

#include "core/OrderSheetPaper.h"
#include "core/SharedRecords.h"
#include "db/CallText.h"
#include "db/Recordset.h"
#include "order_print/OrderSheetRules.h"
#include "platform/Currency.h"
#include "platform/SettingsStore.h"
#include "platform/Workbook.h"
#include "servers/SQLExcute.h"

#include <QTemporaryDir>

#include <limits>

namespace {

using namespace OrderSheet;

// The field names of every row built here, in the order the values are placed. The Recordset is
// built with these names, so a value's position in a row must match its name's position here.
const QStringList OrderFields{"order_status", "stop_time", "Doctor", "Order_CLass", "Repeat_Indicator", "Duration",
                              "Duration_Units", "freq_detail", "order_text", "Dosage", "dosage_unit", "order_no",
                              "start_time", "Administration", "Frequency", "nurse", "stop_doctor", "stop_nurse",
                              "order_sub_no"};

// Parses minute-precision text. Text not in this form gives an invalid QDateTime rather than
// failing the test here.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm"));
}

// An order row as the order procedures give it; the changes name fields.
std::vector<QVariant> orderRow(const std::map<QString, QVariant>& changes = {})
{
    // The base order is running (status 2), and its stop time is the store's date zero. It is a
    // repeating drug, order 7 sub 1, with padded text so that trimming shows in the results.
    std::map<QString, QVariant> v{
        {"order_status", 2}, {"stop_time", at("1899-12-30 00:00")}, {"Doctor", QStringLiteral("张建国")},
        {"Order_CLass", QStringLiteral("药品")}, {"Repeat_Indicator", 1}, {"Duration", 1},
        {"Duration_Units", QStringLiteral("天")}, {"freq_detail", QString()},
        {"order_text", QStringLiteral(" 头孢曲松钠 1g ")}, {"Dosage", 2}, {"dosage_unit", QStringLiteral("g")},
        {"order_no", 7}, {"start_time", at("2024-03-05 08:05")}, {"Administration", QStringLiteral("静脉滴注")},
        {"Frequency", QStringLiteral("bid")}, {"nurse", QStringLiteral("周敏")}, {"stop_doctor", QStringLiteral("李明")},
        {"stop_nurse", QStringLiteral("刘娟")}, {"order_sub_no", 1}};
    // Changes overwrite the defaults by name. Each field read below already has a default, so no
    // field reaches the row unset.
    for (const auto& [k, value] : changes)
        v[k] = value;
    std::vector<QVariant> row;
    // The row follows OrderFields, whatever order the map keeps its keys in.
    for (const QString& f : OrderFields)
        row.push_back(v[f]);
    return row;
}

// Gives one SheetLine per row. The line-by-line test below relies on that count.
std::vector<SheetLine> linesOf(const std::vector<std::vector<QVariant>>& rows)
{
    return sheetLinesOf(Recordset(OrderFields, rows));
}

// The list index is the column number, so the Col constants index it directly.
QStringList textsOf(const SheetLine& line)
{
    QStringList texts;
    for (int c = 0; c < GridColumns; ++c)
        texts << cellText(line, c);
    return texts;
}

// The grid texts of the last of these rows, read as one result.
QStringList lineOf(const std::vector<std::vector<QVariant>>& rows)
{
    // Only the last line is returned. Earlier rows matter only through what they change in it,
    // such as whether it starts its order.
    return textsOf(linesOf(rows).back());
}
QStringList lineOf(const std::vector<QVariant>& row)
{
    return lineOf(std::vector<std::vector<QVariant>>{row});
}

TEST(OrderGridLine, FillsTheColumnsTheHandOffReads)
{
    // The base row traced: 2024-03-05 08:05 shows as "05/03" and "08:05". The text loses its
    // padding, Dosage 2 joins its unit as "2g", and the frequency is put in parentheses.
    const QStringList first = lineOf(orderRow());
    EXPECT_EQ(first[ColTick], Ticked);
    EXPECT_EQ(first[ColDate], QStringLiteral("05/03"));
    EXPECT_EQ(first[ColTime], QStringLiteral("08:05"));
    EXPECT_EQ(first[ColText], QStringLiteral("头孢曲松钠 1g"));
    EXPECT_EQ(first[ColDose], QStringLiteral("2g"));
    EXPECT_EQ(first[ColRoute], QStringLiteral("静脉滴注"));
    EXPECT_EQ(first[ColFrequency], QStringLiteral("(bid)"));
    EXPECT_EQ(first[ColDoctor], QStringLiteral("张建国"));
    EXPECT_EQ(first[ColNurse], QStringLiteral("周敏"));
    EXPECT_EQ(first[ColStopDate], QString());
    EXPECT_EQ(first[ColOrderNo], QStringLiteral("7"));
    EXPECT_EQ(first[ColSubNo], QStringLiteral("1"));
    // An order not stopped has no stop time: the store's date zero shows as nothing.
    EXPECT_EQ(first[ColStopAt], QString());

    // A later line of the same order carries no date, time, route or frequency.
    const QStringList second = lineOf({orderRow(), orderRow({{"order_sub_no", 2}})});
    // Order 7 sub 2 follows order 7 sub 1, so its start columns stay blank, while the doctor is
    // still shown.
    for (int c : {ColDate, ColTime, ColRoute, ColFrequency})
        EXPECT_TRUE(second[c].isEmpty()) << c;
    EXPECT_EQ(second[ColDoctor], QStringLiteral("张建国"));
    // The next order starts again.
    EXPECT_EQ(lineOf({orderRow(), orderRow({{"order_no", 8}})})[ColDate], QStringLiteral("05/03"));
}

// Each case changes the base order and reads one column.
TEST(OrderGridLine, TextDoseAndStopColumnsFollowTheOrder)
{
    struct Case {
        const char* name;
        std::map<QString, QVariant> changes;
        int col;
        QString expected;
    };
    // A cancelled order (status 4) has its text prefixed with the stop day and the doctor. The
    // "(3天)" duration suffix needs a repeating order whose class is the drug class or "A". The
    // trimmed frequency detail follows the suffix in 【】. A zero or Null dose shows nothing. The
    // long unit case shows 13 characters, the dose "2" and the unit's first 12. Only the stop date
    // decides "no stop time", so the date zero at 10:15 still shows nothing.
    const std::vector<Case> cases{
        {"cancelled", {{"order_status", 4}, {"stop_time", at("2024-03-06 15:00")}}, ColText,
         QStringLiteral("(取消 06/03 张建国)头孢曲松钠 1g")},
        {"repeating drug for days", {{"Duration", 3}}, ColText, QStringLiteral("头孢曲松钠 1g(3天)")},
        {"class letter counts as drug", {{"Duration", 3}, {"Order_CLass", QStringLiteral("A")}}, ColText,
         QStringLiteral("头孢曲松钠 1g(3天)")},
        {"not a drug", {{"Duration", 3}, {"Order_CLass", QStringLiteral("处置")}}, ColText,
         QStringLiteral("头孢曲松钠 1g")},
        {"temporary drug", {{"Duration", 3}, {"Repeat_Indicator", 0}}, ColText, QStringLiteral("头孢曲松钠 1g")},
        {"frequency detail after the duration", {{"Duration", 3}, {"freq_detail", QStringLiteral(" 8-16 ")}}, ColText,
         QStringLiteral("头孢曲松钠 1g(3天)【8-16】")},
        {"cancelled drug for days with a detail",
         {{"order_status", 4}, {"stop_time", at("2024-03-06 15:00")}, {"Duration", 3},
          {"freq_detail", QStringLiteral(" 8-16 ")}},
         ColText, QStringLiteral("(取消 06/03 张建国)头孢曲松钠 1g(3天)【8-16】")},
        {"blank frequency detail", {{"freq_detail", QStringLiteral("  ")}}, ColText, QStringLiteral("头孢曲松钠 1g")},
        {"dose below 1", {{"Dosage", 0.25}, {"dosage_unit", QStringLiteral("mg")}}, ColDose, QStringLiteral("0.25mg")},
        {"no dose", {{"Dosage", 0}}, ColDose, QString()},
        {"null dose", {{"Dosage", QVariant()}}, ColDose, QString()},
        {"long unit cut", {{"dosage_unit", QStringLiteral("1234567890abcdef")}}, ColDose,
         QStringLiteral("21234567890ab")},
        {"stopped: stop date", {{"order_status", 3}, {"stop_time", at("2024-03-06 07:30")}}, ColStopDate,
         QStringLiteral("06/03")},
        {"stopped: stop time", {{"order_status", 3}, {"stop_time", at("2024-03-06 07:30")}}, ColStopTime,
         QStringLiteral("07:30")},
        {"stopped: stop nurse", {{"order_status", 3}}, ColStopNurse, QStringLiteral("刘娟")},
        // Column 17 carries the stop time of every line; none where the
        // store holds none (Null or its date zero, at any time of day).
        {"stop time as text", {{"stop_time", at("2024-03-06 07:30")}}, ColStopAt, QStringLiteral("06/03 07:30")},
        {"stop time zero", {{"stop_time", at("1899-12-30 00:00")}}, ColStopAt, QString()},
        {"stop time zero with a time", {{"stop_time", at("1899-12-30 10:15")}}, ColStopAt, QString()},
        {"stop time null", {{"stop_time", QVariant()}}, ColStopAt, QString()},
        {"stop time blank text", {{"stop_time", QStringLiteral(" ")}}, ColStopAt, QString()},
        {"stopped without a stop time", {{"order_status", 3}, {"stop_time", QVariant()}}, ColStopDate, QString()},
        {"stopped without a stop time: no hour", {{"order_status", 3}, {"stop_time", QVariant()}}, ColStopTime,
         QString()},
        {"start time null", {{"start_time", QVariant()}}, ColDate, QString()},
        {"running: no stop doctor", {}, ColStopDoctor, QString()},
        // Sub numbers and statuses as the store hands them over, the
        // common ones and those past them.
        {"sub number", {{"order_sub_no", qlonglong(63)}}, ColSubNo, QStringLiteral("63")},
        {"large sub number", {{"order_sub_no", qlonglong(64)}}, ColSubNo, QStringLiteral("64")},
        {"larger sub number", {{"order_sub_no", qlonglong(300)}}, ColSubNo, QStringLiteral("300")},
        {"negative sub number", {{"order_sub_no", qlonglong(-1)}}, ColSubNo, QStringLiteral("-1")},
        {"status", {{"order_status", qlonglong(2)}}, ColStatus, QStringLiteral("2")},
        {"unknown status", {{"order_status", qlonglong(70)}}, ColStatus, QStringLiteral("70")},
        // The other numbers as the store hands them over.
        {"store's numbers: repeating drug for days", {{"Duration", qlonglong(3)}, {"Repeat_Indicator", qlonglong(1)}},
         ColText, QStringLiteral("头孢曲松钠 1g(3天)")},
        {"store's numbers: stopped", {{"order_status", qlonglong(3)}}, ColStopDoctor, QStringLiteral("李明")},
        {"store's numbers: whole dose", {{"Dosage", 2.0}, {"dosage_unit", QStringLiteral("ml")}}, ColDose,
         QStringLiteral("2ml")},
    };
    // The case name is printed with any failure, so a failing row can be found in the table.
    for (const Case& c : cases)
        EXPECT_EQ(lineOf(orderRow(c.changes))[c.col], c.expected) << c.name;
}

// A result's lines: each order's first line, and only it, shows its date,
// time, route and frequency, whatever the order numbers' form and whatever
// the line before showed.
TEST(OrderGridLine, OnlyEachOrdersFirstLineShowsItsStart)
{
    // Numbers in the qlonglong form the store hands over.
    auto number = [](qlonglong n) { return QVariant(n); };
    // Row 4 gives order 8 as text and must still count as the same order as the number 8 above.
    // The route "2.50" and the double 2.5 both show as "2.5". The last row's start text is no date
    // and may be read only if that line starts its order.
    const std::vector<std::vector<QVariant>> rows{
        orderRow({{"order_no", number(7)}, {"order_status", number(3)}, {"stop_time", at("2024-03-06 07:30")}}),
        orderRow({{"order_no", number(7)}, {"order_sub_no", number(2)}, {"dosage_unit", QStringLiteral("mg")}}),
        orderRow({{"order_no", number(8)}, {"start_time", at("2024-03-07 09:10")},
                  {"Administration", QStringLiteral("2.50")}, {"Frequency", QString()}}),
        // The same order, its number given as text.
        orderRow({{"order_no", QStringLiteral("8")}, {"order_sub_no", number(2)}, {"stop_time", QVariant()}}),
        orderRow({{"order_no", number(9)}, {"order_status", number(4)}, {"stop_time", at("2024-03-06 07:30")},
                  {"start_time", at("2024-12-31 23:59")}, {"Administration", 2.5}}),
        // A later line whose start is no date: only a first line reads it.
        orderRow({{"order_no", number(9)}, {"order_sub_no", number(2)}, {"start_time", QStringLiteral("明天")}}),
    };
    // Built in one pass, so each line's first-of-order decision sees the line before it.
    const std::vector<SheetLine> lines = linesOf(rows);
    // Every later index assumes one line per row.
    ASSERT_EQ(lines.size(), rows.size());
    struct Shown {
        const char* date;
        const char* time;
        const char* route;
        const char* frequency;
        const char* dose;
    };
    const Shown expected[] = {
        {"05/03", "08:05", "静脉滴注", "(bid)", "2g"}, {"", "", "", "", "2mg"}, {"07/03", "09:10", "2.5", "", "2g"},
        {"", "", "", "", "2g"},  {"31/12", "23:59", "2.5", "(bid)", "2g"}, {"", "", "", "", "2g"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList t = textsOf(lines[i]);
        EXPECT_EQ(t[ColDate], QString::fromUtf8(expected[i].date));
        EXPECT_EQ(t[ColTime], QString::fromUtf8(expected[i].time));
        EXPECT_EQ(t[ColRoute], QString::fromUtf8(expected[i].route));
        EXPECT_EQ(t[ColFrequency], QString::fromUtf8(expected[i].frequency));
        EXPECT_EQ(t[ColDose], QString::fromUtf8(expected[i].dose));
        // Whatever came before, a line shows the texts of its own row.
        if (lines[i].firstOfOrder) {
            EXPECT_EQ(t, lineOf(rows[i]));
        }
    }
    // Order 9 is cancelled. Its prefix uses the stop day 06/03, not its later start 31/12.
    EXPECT_EQ(textsOf(lines[4])[ColText], QStringLiteral("(取消 06/03 张建国)头孢曲松钠 1g"));
    EXPECT_EQ(textsOf(lines[0])[ColStopDate], QStringLiteral("06/03"));
    EXPECT_EQ(textsOf(lines[1])[ColStopDate], QString());
    EXPECT_EQ(textsOf(lines[3])[ColStopAt], QString());
}

// A field the result gives twice is read where a set reads it by name: the
// first of the name, in any case.
TEST(OrderGridLine, AFieldGivenTwiceIsReadAsTheSetReadsIt)
{
    // Adds a second text field whose name differs only in case. The original order_text comes
    // first, so its value must win.
    QStringList names = OrderFields;
    // The upper-case name must match order_text regardless of case.
    names << QStringLiteral("ORDER_TEXT");
    std::vector<QVariant> row = orderRow();
    row.push_back(QStringLiteral("另一医嘱"));
    // The duplicate field's value is placed last in the row, after every OrderFields value.
    EXPECT_EQ(cellText(sheetLinesOf(Recordset(names, {row})).at(0), ColText), QStringLiteral("头孢曲松钠 1g"));
}

// An order number shows its digits, however many: at and around each power
// of ten a number is written by, signs and the ends of the range.
TEST(OrderGridLine, OrderNumbersShowTheirDigits)
{
    // Numbers around each power of ten up to a hundred million, negative numbers and both ends of
    // qint64. Each must come out exactly as QString::number writes it.
    const qint64 numbers[] = {0,         1,         9,         10,        11,       99,        100,
                              101,       999,       1000,      9999,      10000,    99999,     100000,
                              999999,    1000000,   9999999,   10000000,  12345678, 99999999,  100000000,
                              100000001, -1,        -10,       -99999999, std::numeric_limits<qint64>::max(),
                              std::numeric_limits<qint64>::min()};
    for (const qint64 n : numbers)
        EXPECT_EQ(lineOf(orderRow({{"order_no", qlonglong(n)}}))[ColOrderNo], QString::number(n)) << n;
}

TEST(OrderSheetHeader, MoneyIsRoundedOnItsOwnDigits)
{
    // Cases to trace: raw 557779000 is 55,777.9 yuan and shows as "55,777.90". Raw 50 is 0.005 and
    // rounds away from zero to "0.01". Raw 1234567890123449 is 123456789012.3449, which is first
    // rounded to fifteen digits, 123456789012.345, and then to cents, giving .35 rather than .34.
    const struct {
        qint64 raw;   // ten-thousandths of a yuan
        const char* expected;
    } cases[] = {
        {0, "0.00"},
        {586000000, "58,600.00"},
        {557779000, "55,777.90"},
        {-99990000, "-9,999.00"},
        // Halves away from zero, on the decimal digits (0.015 is no exact double).
        {50, "0.01"},
        {150, "0.02"},
        {-50, "-0.01"},
        {49, "0.00"},
        // What rounds to zero has no sign.
        {-49, "0.00"},
        {12345678901234, "1,234,567,890.12"},
        {999999999999995, "100,000,000,000.00"},
        // Past fifteen digits, rounded to them first.
        {1234567890123449, "123,456,789,012.35"},
        {-1234567890123449, "-123,456,789,012.35"},
    };
    // Currency::fromRaw takes the raw ten-thousandths, so each case's money value is exact.
    for (const auto& c : cases)
        EXPECT_EQ(moneyText(Currency::fromRaw(c.raw)), QString::fromLatin1(c.expected)) << c.raw;
}

// Ticked lines must form one unbroken run ending at the last line, and both lines of one order
// share a tick.
TEST(OrderGridTicks, TickedLinesAlwaysRunToTheEnd)
{
    struct Case {
        const char* name;
        QString ticks;     // one letter per line: t ticked, u unticked
        int edited;        // the line whose tick the nurse changed (already changed in ticks)
        QString expected;
    };
    // Orders of the lines: 1, 2, 2, 3, 4.
    const qint64 orders[] = {1, 2, 2, 3, 4};
    const std::vector<Case> cases{
        {"untick in the middle unticks above", QStringLiteral("ttttu"), 4, QStringLiteral("uuuuu")},
        {"untick the third", QStringLiteral("ttutt"), 2, QStringLiteral("uuutt")},
        {"untick a second line unticks its first", QStringLiteral("ttutt"), 2, QStringLiteral("uuutt")},
        {"tick ticks below", QStringLiteral("uuutu"), 3, QStringLiteral("uuutt")},
        {"tick a second line ticks its first", QStringLiteral("uuttu"), 2, QStringLiteral("utttt")},
    };
    for (const Case& c : cases) {
        // Only the order number and the tick are set; the rest of each line stays default.
        std::vector<SheetLine> lines(std::size(orders));
        for (size_t i = 0; i < lines.size(); ++i) {
            lines[i].orderNo = orders[i];
            lines[i].ticked = c.ticks[qsizetype(i)] == u't';
        }
        QString got;
        // spreadTick returns one tick per line, in line order.
        for (const bool t : spreadTick(lines, c.edited))
            got += t ? u't' : u'u';
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Lines whose shown texts the nurse typed over, each "c" and its column:
// what is printed is what the grid shows.
SheetLine gridOf(bool ticked, qint64 subNo)
{
    // Every column gets "c" followed by its own number as its typed-over text. An entry such as
    // "c5c6" therefore shows which columns were joined to make it.
    SheetLine line;
    line.orderNo = 13;
    line.subNo = subNo;
    line.ticked = ticked;
    for (int c = ColDate; c <= ColStopNurse; ++c)
        line.corrected[c] = QStringLiteral("c%1").arg(c);
    line.corrected[ColStopAt] = QStringLiteral("c17");
    // The padded text shows that corrected text is trimmed in the hand-off too.
    line.corrected[ColText] = QStringLiteral(" 医嘱 ");
    return line;
}

TEST(OrderSheetHandOff, EntriesFollowTheSheetAndTheSwitches)
{
    // The lines are an unticked sub 1, a ticked sub 1 and a ticked sub 2, all of order 13.
    const std::vector<SheetLine> lines{gridOf(false, 1), gridOf(true, 1), gridOf(true, 2)};
    SysParam none;
    {
        const HandOff h = handOff(lines, Sheet::LongTerm, none);
        // firstTicked counts from 1. The first ticked line is at index 1, so the result is 2, and
        // a sheet with no ticked line gives 0, as checked at the end.
        EXPECT_EQ(h.firstTicked, 2);
        ASSERT_EQ(h.rows.size(), 3u);
        // Thirteen entries: order, sub, date, time, text, then column entries. On the long-term
        // sheet columns 5 and 6 are joined without a space.
        const QStringList main{"13", "1", "c1", "c2", "医嘱", "c4", "c5c6", "c7", "c8", "", "", "c11", "c12"};
        EXPECT_EQ(h.rows[1], main);
        // The line on paper comes with its texts, by which the preview places
        // the lines after it (it prints from the first ticked one).
        EXPECT_EQ(h.rows[0], main);
        // A sub-order line carries the first six entries only.
        EXPECT_EQ(h.rows[2], QStringList({"13", "2", "c1", "c2", "医嘱", "c4", "", "", "", "", "", "", ""}));
    }
    // Sets every time switch and every no-signature switch at once. The single-switch settings
    // below isolate one switch each.
    SysParam all;
    all.LongExecTime = all.TempExecTime = all.CopyExecTime = 1;
    all.NoDoctorSign = all.NoNurseSign = all.NoCopyNurse = 1;
    SysParam copyTime, copyColumn, execTime;
    copyTime.CopyExecTime = 1;
    copyColumn.PrintCopyColumn = 1;
    execTime.TempExecTime = 1;
    struct Case {
        const char* name;
        Sheet sheet;
        // Held by reference; the SysParam objects above outlive the cases.
        const SysParam& settings;
        QStringList main, sub;
    };
    // On the temporary sheet columns 4 and 5 are joined with a space, and column 8 fills entries 8
    // and 10. With the time switches, the signature entries give way to the joined "c9 c10" time.
    const std::vector<Case> cases{
        {"long-term with times, no signatures", Sheet::LongTerm, all,
         {"13", "1", "c1", "c2", "医嘱", "c4", "c5c6", "", "", "c9", "c10", "", ""}, {}},
        {"temporary", Sheet::Temporary, none,
         {"13", "1", "c1", "c2", "医嘱", "c4 c5", "c7", "", "c8", "", "c8", "", ""},
         {"13", "2", "c1", "c2", "医嘱", "c4 c5", "", "", "", "", "", "", ""}},
        {"temporary with times, no signatures", Sheet::Temporary, all,
         {"13", "1", "c1", "c2", "医嘱", "c4 c5", "", "c17", "", "c9 c10", "", "", ""}, {}},
        // Entry 7 (the transcription time, column 17) answers to
        // 转抄医嘱打印执行时间 alone: neither 打印转抄栏, which only gives the
        // A4 sheet room for it, nor 临时医嘱打印执行时间 puts it there.
        {"temporary, transcription time alone", Sheet::Temporary, copyTime,
         {"13", "1", "c1", "c2", "医嘱", "c4 c5", "c7", "c17", "c8", "", "c8", "", ""}, {}},
        {"temporary, transcription column alone", Sheet::Temporary, copyColumn,
         {"13", "1", "c1", "c2", "医嘱", "c4 c5", "c7", "", "c8", "", "c8", "", ""}, {}},
        {"temporary, execution time alone", Sheet::Temporary, execTime,
         {"13", "1", "c1", "c2", "医嘱", "c4 c5", "c7", "", "c8", "c9 c10", "c8", "", ""}, {}},
        {"surgery ignores sub-orders", Sheet::Surgery, none,
         {"13", "1", "c1", "c2", "医嘱", "c4 c5", "c7", "", "c8", "", "", "", ""},
         {"13", "2", "c1", "c2", "医嘱", "c4 c5", "c7", "", "c8", "", "", "", ""}},
        {"surgery with times", Sheet::Surgery, all,
         {"13", "1", "c1", "c2", "医嘱", "c4 c5", "", "c9 c10", "", "c9 c10", "", "", ""}, {}},
    };
    // A case with an empty sub list leaves the sub row unchecked.
    for (const Case& c : cases) {
        const HandOff h = handOff(lines, c.sheet, c.settings);
        EXPECT_EQ(h.rows[1], c.main) << c.name;
        if (!c.sub.isEmpty()) {
            EXPECT_EQ(h.rows[2], c.sub) << c.name;
        }
    }
    EXPECT_EQ(handOff(std::vector<SheetLine>{gridOf(false, 1)}, Sheet::LongTerm, none).firstTicked, 0);
}

// A cancelled order's line is counted by its own text on every sheet: the
// mark it prints with shares that text's sheet lines. A text the nurse typed
// over is counted as typed.
TEST(OrderSheetHandOff, CancelledLinesAreCountedByTheirOwnText)
{
    // The stop day and doctor set here feed the cancel prefix. The frequency detail is trimmed
    // into 【】 after the text.
    SheetLine active;
    active.orderNo = 7;
    active.subNo = 1;
    active.status = 2;
    active.text = QStringLiteral("硝苯地平片 10mg");
    active.freqDetail = QStringLiteral(" 饭后 ");
    active.doctor = QStringLiteral("张建国");
    active.stop = QDateTime(QDate(2024, 3, 6), QTime(10, 0));
    SheetLine cancelled = active;
    cancelled.status = 4;
    SheetLine typedOver = cancelled;
    typedOver.corrected[ColText] = QStringLiteral("硝苯地平片(已取消)");
    const std::vector<SheetLine> lines{active, cancelled, typedOver};
    // The counting rule is checked on all three sheet kinds.
    for (const Sheet sheet : {Sheet::LongTerm, Sheet::Temporary, Sheet::Surgery}) {
        const HandOff h = handOff(lines, sheet, SysParam{});
        ASSERT_EQ(h.linesCountedBy.size(), 3u);
        EXPECT_EQ(h.rows[0][4], QStringLiteral("硝苯地平片 10mg【饭后】"));
        // An active line has no separate counting text; an empty entry means it is counted by its
        // printed text.
        EXPECT_EQ(h.linesCountedBy[0], QString());
        EXPECT_EQ(h.rows[1][4], QStringLiteral("(取消 06/03 张建国)硝苯地平片 10mg【饭后】"));
        // The cancelled line is counted by its text without the prefix, so the prefix does not add
        // sheet lines.
        EXPECT_EQ(h.linesCountedBy[1], QStringLiteral("硝苯地平片 10mg【饭后】"));
        EXPECT_EQ(h.rows[2][4], QStringLiteral("硝苯地平片(已取消)"));
        // A typed-over text is counted as printed, so its counting entry is empty too.
        EXPECT_EQ(h.linesCountedBy[2], QString());
    }
}

// The export's order rows: the stop columns of the long-term sheet, the
// stop time of the temporary sheet, each with a stop time, without one (the
// store's date zero, Null) and stopped at a known time.
TEST(OrderSheetExport, StopColumnsOfBothSheets)
{
    // Every row gives these thirteen fields in this order.
    const QStringList fields{"order_sub_no", "start_time", "order_text", "freq_detail", "Administration", "Frequency",
                             "Dosage", "dosage_unit", "Doctor", "nurse", "stop_time", "stop_doctor", "stop_nurse"};
    // Only the stop time, stop doctor and stop nurse vary between cases.
    auto row = [](QVariant stop, QVariant stopDoctor, QVariant stopNurse) {
        return std::vector<QVariant>{1, at("2024-03-05 08:05"), QStringLiteral("头孢曲松钠 1g"), QString(),
                                     QStringLiteral("静滴"), QStringLiteral("bid"), 2, QStringLiteral("g"),
                                     QStringLiteral("张建国"), QStringLiteral("周敏"), stop, stopDoctor, stopNurse};
    };
    struct Case
    {
        const char* name;
        int type;
        std::vector<QVariant> row;
        // Only the listed cells are checked; other cells may hold anything.
        std::map<int, QString> cells;  // column of worksheet row 7: text
    };
    // A Null value, standing for a missing store value.
    const QVariant none;
    // Type 0 is the long-term sheet, whose stop parts go in columns 8 to 11. Type 1 is the
    // temporary sheet, which writes "dd/MM  HH:mm" with two spaces in column 7 and the stop doctor
    // in column 8.
    const std::vector<Case> cases{
        {"long-term stopped", 0, row(at("2024-03-06 07:30"), QStringLiteral("李明"), QStringLiteral("刘娟")),
         {{8, "06/03"}, {9, "07:30"}, {10, "李明"}, {11, "刘娟"}}},
        {"long-term running", 0, row(at("1899-12-30 00:00"), none, none), {{8, ""}, {9, ""}, {10, ""}, {11, ""}}},
        {"long-term stop nurse alone", 0, row(at("2024-03-06 07:30"), QStringLiteral("李明"), QStringLiteral("王芳")),
         {{10, "李明"}, {11, "王芳"}}},
        {"long-term null start", 0, [&] { auto r = row(none, none, none); r[1] = none; return r; }(),
         {{1, ""}, {2, ""}}},
        {"temporary done", 1, row(at("2024-03-05 10:40"), QStringLiteral("李明"), none),
         {{1, "05/03"}, {2, "08:05"}, {7, "05/03  10:40"}, {8, "李明"}}},
        {"temporary without a stop time", 1, row(at("1899-12-30 00:00"), none, none), {{7, ""}, {8, ""}}},
        {"temporary with a null stop time", 1, row(none, none, none), {{7, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recordset rs(fields, {c.row});
        WorkbookSheet sheet;
        // The one-row set must give 1. Its data lands on worksheet row 7.
        ASSERT_EQ(fillExportSheet(sheet, rs, c.type, ExportPatient{}, QString()), 1);
        for (const auto& [col, text] : c.cells) {
            const auto cell = sheet.cells().find({7, col});
            // An absent cell counts as empty text, so a case passes whether nothing or an empty
            // string was written. std::get throws if the cell holds a non-text value.
            const QString written = cell == sheet.cells().end() ? QString() : std::get<QString>(cell->second);
            EXPECT_EQ(written, text) << col;
        }
    }
}

TEST(OrderSheetCalls, TextsOfTheProcedures)
{
    // Text arguments are trimmed and single-quoted, so " 2 " is sent as '2'.
    EXPECT_EQ(ordersCall(QStringLiteral("P0001"), 3, 0, 9, 1, QStringLiteral(" 2 ")),
              QStringLiteral("ordadm.dbo.up_order_PFinds('P0001',3,0,9,1,'2')"));
    EXPECT_EQ(printedLinesCall(QStringLiteral("P0001"), 3, 1, 2, QString()),
              QStringLiteral("ordadm.dbo.up_order_PrMax_Finds('P0001',3,1,2,'')"));
    EXPECT_EQ(surgeryCall(QStringLiteral("P0001"), 3, QStringLiteral("1"), 9, QStringLiteral("4")),
              QStringLiteral("ordadm.dbo.Up_Order_SMPFinds('P0001',3,'1',9,'4')"));
    // The export form has no parentheses: two spaces after the procedure name, then
    // comma-separated arguments.
    EXPECT_EQ(exportOrdersCall(QStringLiteral(" P0001 "), 3, 0, 9),
              QStringLiteral("ordadm.dbo.up_order_PFinds  'P0001',3,0,9"));
}

// A stored patient id (and the other texts) with a quote in it reaches the
// procedure as the same value: the quote neither ends its argument nor makes
// the call unreadable.
TEST(OrderSheetCalls, TextsWithQuotesReachTheProcedureWhole)
{
    // Each text holds single quotes placed to end an argument early. The id also carries extra
    // statement text after its quote.
    const QString id = QStringLiteral("P'01'); drop table ordadm.dbo.orders; --");
    const QString child = QStringLiteral("1'");
    const QString visit = QStringLiteral("'4");
    const struct {
        const char* name;
        QString call;
        QVariantList args;
    } cases[] = {
        {"orders", ordersCall(id, 3, 0, 9, 1, child), {id, 3, 0, 9, 1, child}},
        {"printed lines", printedLinesCall(id, 3, 1, 2, child), {id, 3, 1, 2, child}},
        {"surgery", surgeryCall(id, 3, child, 9, visit), {id, 3, child, 9, visit}},
        {"export", exportOrdersCall(id, 3, 0, 9), {id, 3, 0, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsing each built call back must give the same number of arguments, each with the text
        // it was built from.
        const std::optional<CallText::Call> call = CallText::recognise(c.call);
        ASSERT_TRUE(call.has_value()) << c.call.toStdString();
        ASSERT_EQ(call->args.size(), c.args.size()) << c.call.toStdString();
        for (qsizetype i = 0; i < c.args.size(); ++i)
            EXPECT_EQ(call->args[i].toString(), c.args[i].toString()) << i;
    }
}

TEST(OrderSheetSettings, LinesPerPageWithinWhatThePaperHolds)
{
    // Mode 1 (A4) holds 28 lines and mode 2 fewer. Mode 0 is treated as mode 2.
    const qint16 a4 = orderSheetLineCapacity(1), k16 = orderSheetLineCapacity(2);
    EXPECT_EQ(a4, 28);
    EXPECT_LT(k16, a4);
    EXPECT_EQ(orderSheetLineCapacity(0), k16);
    struct Case {
        const char* text;
        qint16 mode;
        std::optional<qint16> lines;
    };
    // Text is trimmed and rounded, with halves going to the even number: 20.5 gives 20 and 21.5
    // gives 22. Empty text, non-numbers, zero, negatives and counts above the mode's capacity (29
    // on A4, 28 on mode 2) give nullopt.
    const std::vector<Case> cases{
        {"28", 1, 28}, {" 20 ", 2, 20}, {"20.5", 1, 20}, {"21.5", 1, 22}, {"1", 2, 1},
        {"", 1, std::nullopt}, {"abc", 1, std::nullopt}, {"0", 1, std::nullopt}, {"-3", 1, std::nullopt},
        {"29", 1, std::nullopt}, {"28", 2, std::nullopt}, {"40000", 1, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(linesPerPage(QString::fromLatin1(c.text), c.mode), c.lines) << c.text << " mode " << c.mode;
    // The refusal text for a mode names that mode's capacity.
    EXPECT_TRUE(linesPerPageRefusal(2).contains(QString::number(k16)));
}

class OrderSheetStoreTest : public DemoStoreTest
{
protected:
    // Settings go to a fresh temporary folder. gSysParam is saved because storing a setting also
    // writes it.
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        ASSERT_TRUE(settings.isValid());
        setSettingsFolderForTests(settings.path());
        saved = gSysParam;
    }
    void TearDown() override
    {
        // Restored before the settings folder is cleared, so later tests see the saved switches.
        gSysParam = saved;
        setSettingsFolderForTests(QString());
        DemoStoreTest::TearDown();
    }
    QTemporaryDir settings;
    SysParam saved;
};

TEST_F(OrderSheetStoreTest, SettingsAreStoredAndReadBack)
{
    // Each setting names both its stored key and its gSysParam field, reached through the member
    // pointer.
    for (const Setting& s : printSettings()) {
        const QString key = QString::fromUtf8(s.key);
        // Storing 1 must update the field and the stored text. Reading back uses a default of 5,
        // so a result of 1 proves the value was actually read.
        storeSetting(key, 1);
        EXPECT_EQ(gSysParam.*(s.field), 1) << s.key;
        EXPECT_EQ(storedSetting(key, 5), 1) << s.key;
        EXPECT_EQ(GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("医嘱打印设置"), key), QStringLiteral("1"));
    }
    // There are eleven print switches.
    EXPECT_EQ(printSettings().size(), 11u);
    SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("医嘱打印设置"), QStringLiteral("打印行数"),
                QStringLiteral("很多"));
    // Non-numeric stored text falls back to the caller's default of 28.
    EXPECT_EQ(storedSetting(QStringLiteral("打印行数"), 28), 28);
    SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("医嘱打印设置"), QStringLiteral("打印行数"),
                QStringLiteral("70000"));
    // A count too large to accept also falls back to the default.
    EXPECT_EQ(storedSetting(QStringLiteral("打印行数"), 28), 28);
}

TEST_F(OrderSheetStoreTest, ProceduresGiveTheSheetsOrdersAndThePrintedLines)
{
    SQLExcute sql;
    // Formats each row as "order.sub text", so a result can be checked by contents and by order.
    auto texts = [](Recordset rs) {
        QStringList out;
        for (; !rs.Eof(); rs.MoveNext())
            out << rs.Fields(QStringLiteral("order_no")).Text() + QLatin1Char('.') +
                       rs.Fields(QStringLiteral("order_sub_no")).Text() + QLatin1Char(' ') +
                       rs.Fields(QStringLiteral("order_text")).Text();
        return out;
    };
    const QStringList longTerm =
        texts(sql.ExecuteProcedure(ordersCall(Demo::PatientAllOrders, 1, 0, 9, 1, QString())));
    // The joined list is printed on failure to show what the procedure gave.
    ASSERT_GT(longTerm.size(), 4) << longTerm.join(u'|').toStdString();
    EXPECT_TRUE(longTerm.contains(QStringLiteral("3.2 青霉素 80万U"))) << longTerm.join(u'|').toStdString();
    // Sub-order 3.2 must come directly after 3.1.
    EXPECT_EQ(longTerm.indexOf(QStringLiteral("3.2 青霉素 80万U")),
              longTerm.indexOf(QStringLiteral("3.1 0.9%氯化钠注射液 250ml")) + 1);
    // The third argument 1 selects the temporary sheet here, where 0 gave the long-term one.
    const QStringList temporary =
        texts(sql.ExecuteProcedure(ordersCall(Demo::PatientAllOrders, 1, 1, 9, 1, QString())));
    EXPECT_TRUE(temporary.filter(QStringLiteral("血常规")).size() == 1) << temporary.join(u'|').toStdString();
    EXPECT_TRUE(temporary.filter(QStringLiteral("阿莫西林")).isEmpty());
    // A clean print leaves the cancelled orders out.
    const QStringList clean = texts(sql.ExecuteProcedure(ordersCall(Demo::PatientAllOrders, 1, 1, 9, 0, QString())));
    EXPECT_EQ(clean.filter(QStringLiteral("导尿")).size(), 0);
    EXPECT_EQ(temporary.filter(QStringLiteral("导尿")).size(), 1);
    // The batch form of the export, with four arguments.
    EXPECT_EQ(texts(sql.ExecuteSQLText(exportOrdersCall(Demo::PatientAllOrders, 1, 0, 9))), longTerm);
    // Nothing marks a newborn's orders in this store.
    EXPECT_TRUE(texts(sql.ExecuteProcedure(ordersCall(Demo::PatientAllOrders, 1, 0, 2, 1, QString()))).isEmpty());
    // Surgery orders of the operated patient.
    EXPECT_EQ(texts(sql.ExecuteProcedure(surgeryCall(Demo::PatientYoung, 1, QString(), 9, QString()))).size(), 1);

    // The demo patient's long-term sheet has four lines on paper.
    const Recordset printed = sql.ExecuteProcedure(printedLinesCall(Demo::PatientAllOrders, 1, 0, 9, QString()));
    // The second argument caps the count, so a limit of 3 gives 3 of the 4 lines.
    EXPECT_EQ(printedLineCount(printed, 100), 4);
    EXPECT_EQ(printedLineCount(printed, 3), 3);
    const Recordset none = sql.ExecuteProcedure(printedLinesCall(Demo::PatientAllOrders, 1, 1, 9, QString()));
    // The temporary sheet has no printed lines.
    EXPECT_EQ(printedLineCount(none, 100), 0);
}

// Every place a line shows a date shows its day, month, hour and minute,
// for the first and last of each part and the digits around each ten; the
// store's date zero shows as nothing.
TEST(OrderGridLine, DatesShowTheirDayMonthAndTime)
{
    // Covers the date zero, a leap day, each two-digit boundary and both ends of the year range.
    const char* const dates[] = {"1899-12-30 00:00:00", "2024-01-01 00:00:00", "2024-02-29 09:09:09",
                                 "2024-03-10 10:10:10", "2024-09-19 19:19:59", "2024-10-20 20:20:00",
                                 "2024-11-30 23:59:58", "2024-12-31 23:59:59", "9999-12-31 23:59:59",
                                 "0001-01-01 00:00:00"};
    const auto dateOf = [](const char* text) {
        // Seconds are parsed here, unlike at(); an unparsed date fails the test rather than
        // passing as Null.
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        EXPECT_TRUE(t.isValid()) << text;
        return QVariant(t);
    };
    // Only the date part marks the date zero, whatever the time.
    const auto none = [](const char* text) { return QLatin1String(text).startsWith(QLatin1String("1899-12-30")); };
    const auto dayMonth = [&](const char* text) {
        // Reads day and month from fixed offsets in "yyyy-MM-dd", producing "dd/MM".
        return none(text) ? QString() : QString::fromLatin1(text + 8, 2) + u'/' + QString::fromLatin1(text + 5, 2);
    };
    // The "HH:mm" part starts at offset 11.
    const auto hourMinute = [&](const char* text) { return none(text) ? QString() : QString::fromLatin1(text + 11, 5); };
    for (const char* start : dates) {
        // Each start is paired with the date zero, a late fixed stop and a stop equal to the
        // start.
        for (const char* stop : {dates[0], dates[7], start}) {
            SCOPED_TRACE(std::string(start) + " to " + stop);
            const QStringList stopped =
                lineOf(orderRow({{"order_status", 3}, {"start_time", dateOf(start)}, {"stop_time", dateOf(stop)}}));
            EXPECT_EQ(stopped[ColDate], dayMonth(start));
            EXPECT_EQ(stopped[ColTime], hourMinute(start));
            EXPECT_EQ(stopped[ColStopDate], dayMonth(stop));
            EXPECT_EQ(stopped[ColStopTime], hourMinute(stop));
            EXPECT_EQ(stopped[ColStopAt], none(stop) ? QString() : dayMonth(stop) + u' ' + hourMinute(stop));
            const QStringList cancelled =
                lineOf(orderRow({{"order_status", 4}, {"start_time", dateOf(start)}, {"stop_time", dateOf(stop)}}));
            // With the date zero as stop, dayMonth is empty and the prefix reads "(取消  张建国)" with
            // two spaces.
            EXPECT_EQ(cancelled[ColText],
                      QStringLiteral("(取消 ") + dayMonth(stop) + QStringLiteral(" 张建国)头孢曲松钠 1g"));
        }
    }
}

}  // namespace
