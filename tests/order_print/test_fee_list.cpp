// The fee list's rules: which patients a nurse's choice selects, the texts
// sent to the fee procedures and what those give on the demo store, and the
// amounts and measures of the class summary.

#include "ProcedureRows.h"
#include "FeeListPrintSupport.h"
#include "core/BedPatients.h"
#include "db/Recordset.h"
#include "order_print/FeeList.h"
#include "platform/AppError.h"
#include "platform/StoredValues.h"
#include "platform/VbValue.h"
#include "servers/FeeListProcedures.h"
#include "servers/SQLExcute.h"
#include "support/DemoStoreTest.h"

#include <gtest/gtest.h>

#include <set>

using namespace FeeList;

namespace {

// Builds a ward entry from its bed number, patient id and name. The name defaults to empty, as the
// blank first entry and the empty beds use it; any other field keeps its default.
BedPatient bed(const char* bedNo, const char* patientId, const char* name = "")
{
    BedPatient b;
    b.BedNo = QString::fromUtf8(bedNo);
    b.PatId = QString::fromUtf8(patientId);
    b.Name = QString::fromUtf8(name);
    return b;
}

// The ward as start-up loads it: the blank first entry, an empty bed 2.
const BedList Ward = {bed("", ""), bed("1", "A", "甲"), bed("2", ""), bed("3", "B ", "乙"),
                                      bed("6", "C", "丙")};

// Lists the selection's patients in order and writes "-" for a blank entry. This lets an expected
// list show the place where a typed bed found nobody.
QStringList names(const Selection& s)
{
    QStringList out;
    for (const FeeListPatient& p : s.patients)
        out << (p.blank ? QStringLiteral("-") : p.Name);
    return out;
}

// The cases split at the ASCII comma and at the full-width one alike. A comma at the very start of
// the text, or right after the comma that split, stays inside the entry: ",3" is one entry and
// "3,,6" gives "3" and ",6". A trailing comma gives an empty last entry, and blanks around a
// number are kept for the selection to deal with.
TEST(FeeListSelection, TypedEntriesSplitAtEitherComma)
{
    const struct { const char* typed; QStringList entries; } cases[] = {
        {"3，6", {"3", "6"}},
        {"3,6", {"3", "6"}},
        {"3,", {"3", ""}},
        {"3,,6", {"3", ",6"}},
        {",3", {",3"}},
        {"", {""}},
        {" 3 , 6", {" 3 ", " 6"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitEntries(QString::fromUtf8(c.typed)), c.entries) << c.typed;
}

// The id list quotes each id and then quotes the whole as one SQL literal, doubling every quote. A
// and B give 'A','B', which is sent as '''A'',''B'''. The id "B " reaches the list as B.
TEST(FeeListSelection, WardAndBedsPickPatientsInOrderAndKeepBlanksWhereNobodyWasFound)
{
    const struct {
        const char* name;
        bool all;
        const char* typed;
        QStringList patients;   // "-" a blank entry
        QString idList;
    } cases[] = {
        {"whole ward skips empty beds", true, "", {"甲", "乙", "丙"}, "'''A'',''B'',''C'''"},
        {"full-width comma", false, "3，6", {"乙", "丙"}, "'''B'',''C'''"},
        {"nobody in the middle bed", false, "3,99,6", {"乙", "-", "丙"}, "'''B'',''C'''"},
        {"nobody in the last bed", false, "3,6,99", {"乙", "丙"}, "'''B'',''C'''"},
        {"the same bed twice", false, "1,1", {"甲", "甲"}, "'''A'',''A'''"},
        {"blanks around a bed", false, " 3 ", {"乙"}, "'''B'''"},
        {"an empty bed finds nobody", false, "2", {}, ""},
        {"nothing typed", false, "", {}, ""},
    };
    // empty() is checked against the id list and not against the patients, so a selection whose
    // only entries are blanks would count as empty.
    for (const auto& c : cases) {
        const Selection s = c.all ? selectAll(Ward) : selectByBeds(Ward, QString::fromUtf8(c.typed));
        EXPECT_EQ(names(s), c.patients) << c.name;
        EXPECT_EQ(s.idList(), c.idList) << c.name;
        EXPECT_EQ(s.empty(), c.idList.isEmpty()) << c.name;
    }
    // A ward that holds only the blank first entry selects nobody at all.
    EXPECT_TRUE(selectAll({bed("", "")}).empty());
}

// A bed is found as a nurse types it: a ward that writes its beds with
// leading zeros finds "3" as bed "03", and one that does not finds "03" as
// bed "3"; a number two beds could be is none of them.
TEST(FeeListSelection, ABedIsFoundWithOrWithoutItsLeadingZeros)
{
    // A ward written with leading zeros, plus a bed "3A" that is not a plain number and a bed
    // "10". Typed "1" does not find "10", "3a" does not find "3A", and "010" finds "10" once its
    // zeros are dropped.
    const BedList padded = {bed("", ""), bed("03", "B", "乙"), bed("06", "C", "丙"), bed("3A", "D", "丁"),
                            bed("10", "E", "戊")};
    // This ward spells bed 3 both ways. An exact spelling finds its own bed, but "003" matches
    // both once the zeros go and so finds neither.
    const BedList both = {bed("", ""), bed("3", "A", "甲"), bed("03", "B", "乙")};
    const struct {
        const BedList& ward;
        const char* typed;
        QStringList patients;
    } cases[] = {
        {padded, "3，6", {"乙", "丙"}},
        {padded, " 003 ", {"乙"}},
        {padded, "010", {"戊"}},
        {padded, "1", {}},
        {padded, "3a", {}},
        {Ward, "03，006", {"乙", "丙"}},
        {both, "3", {"甲"}},
        {both, "03", {"乙"}},
        {both, "003", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(selectByBeds(c.ward, QString::fromUtf8(c.typed))), c.patients) << c.typed;
}

// A quote inside an id is doubled twice, once as the id is quoted and once as the list becomes a
// literal. A'B becomes 'A''B' and then ''A''''B'' inside the literal. splitQuotedIdList undoes
// only the inner layer.
TEST(FeeListSelection, IdListKeepsAQuoteInsideAnIdInsideTheLiteral)
{
    Selection s;
    s.ids = {QStringLiteral("A'B"), QStringLiteral("C")};
    EXPECT_EQ(s.idList(), QStringLiteral("'''A''''B'',''C'''"));
    EXPECT_EQ(splitQuotedIdList(QStringLiteral("'A''B','C'")), (QStringList{QStringLiteral("A'B"), QStringLiteral("C")}));
}

// What the fee procedures read out of their first argument: each id once,
// in order; anything but a list of quoted ids is refused, never guessed.
TEST(FeeListSelection, ProceduresReadTheQuotedIdsOrRefuseTheList)
{
    // Blanks between quoted ids are skipped, and a blank inside the quotes ('B ') is trimmed. An
    // id that comes twice is kept once, and an empty list gives no ids.
    const struct { const char* list; QStringList ids; } good[] = {
        {"'A'", {"A"}},
        {"'A','B'", {"A", "B"}},
        {" 'A' , 'B ' ", {"A", "B"}},
        {"'A','A'", {"A"}},
        {"", {}},
    };
    for (const auto& c : good)
        EXPECT_EQ(splitQuotedIdList(QString::fromUtf8(c.list)), c.ids) << c.list;
    // Each bad list fails in one place: no quotes, an unclosed quote, a trailing comma, a missing
    // comma, or text after the closing quote. Each one must raise AppError, not yield a partial
    // list.
    for (const char* bad : {"A", "'A", "'A',", "'A' 'B'", "'A');drop table x;--"})
        EXPECT_THROW(splitQuotedIdList(QString::fromUtf8(bad)), AppError) << bad;
}

// The call text is the procedure name followed by the id list literal and both days as quoted
// yyyy-MM-dd texts, in that order.
TEST(FeeListTexts, CallTextAndDetailProcedure)
{
    Selection s;
    s.ids = {QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(callText(SummaryProcedure, s.idList(), QDate(2024, 3, 5), QDate(2024, 3, 5)),
              QStringLiteral("ordadm.dbo.up_totalPatDay('''A'',''B''','2024-03-05','2024-03-05')"));
    // With the first field false, the range keeps its days as chosen, even when the last comes
    // before the first. With it true, last() gives the first day, so 2024-03-09 is ignored in
    // favour of 2024-03-05.
    const FeeDays range{false, QDate(2024, 3, 5), QDate(2024, 3, 1)};
    EXPECT_EQ(range.last(), QDate(2024, 3, 1));   // sent as chosen, even reversed
    EXPECT_EQ(range.text(), QStringLiteral("2024-03-05 至 2024-03-01"));
    EXPECT_EQ((FeeDays{true, QDate(2024, 3, 5), QDate(2024, 3, 9)}.last()), QDate(2024, 3, 5));

    const QString base = QStringLiteral("ordadm.dbo.up_totalPatDaydetail");
    // The setting picks the detail procedure. The number 1, the text "1" and the blank-padded text
    // " 1.0 " pick the "New" variant. Any other number, null, empty or non-numeric text, or a
    // missing setting row picks the base name. The second argument then appends "Chk".
    const struct { const char* name; std::optional<QVariant> value; QString clear; } cases[] = {
        {"number 1", QVariant(1), base + "New"},
        {"text 1", QVariant(QStringLiteral("1")), base + "New"},
        {"text 1.0", QVariant(QStringLiteral(" 1.0 ")), base + "New"},
        {"another number", QVariant(2), base},
        {"null", QVariant(), base},
        {"empty text", QVariant(QString()), base},
        {"not a number", QVariant(QStringLiteral("是")), base},
        {"no setting row", std::nullopt, base},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detailProcedure(c.value, false), c.clear) << c.name;
        EXPECT_EQ(detailProcedure(c.value, true), c.clear + "Chk") << c.name;
    }
}

TEST(FeeListSummary, GeometryOfBothLayouts)
{
    // The expected H for the narrow layout with 1 to 14 classes, where index n-1 holds n classes.
    const int narrowH[] = {0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 5, 6, 6, 6};
    for (int n = 1; n <= 14; ++n)
        EXPECT_EQ(summaryGeometry(4, n, false).H, narrowH[n - 1]) << n;
    // With 14 classes the column step C is 745, and column i starts at 2300 + i*745, so x(10) is
    // 2300 + 7450.
    const SummaryGeometry narrow = summaryGeometry(4, 14, false);
    EXPECT_EQ(narrow.W, 1800);
    EXPECT_EQ(narrow.C, 745);   // 8200 / 11 = 745.45
    EXPECT_EQ(narrow.x(0), 2300);
    EXPECT_EQ(narrow.x(10), 2300 + 7450);
    const SummaryGeometry wide = summaryGeometry(4, 15, true);
    EXPECT_EQ(wide.H, 5);
    EXPECT_EQ(wide.C, 820);
    // wideBlockLines rises in steps. From 15 to 21 classes it gives 9 lines, from 22 to 31 it
    // gives 12, and at 32 it gives 15.
    const struct { int n, lines; } rows[] = {{15, 9}, {21, 9}, {22, 12}, {31, 12}, {32, 15}};
    for (const auto& r : rows)
        EXPECT_EQ(wideBlockLines(r.n), r.lines) << r.n;
}

// The cells follow the order of the class list, each written with two decimals. A zero amount
// leaves its cell empty. When a code comes twice, only the first is written and the second goes to
// the remainder (grand 3, remainder 2). A class outside the list goes to the remainder as well
// (4.25).
TEST(FeeListSummary, CellsAndTotalsAddUpToTheCentAsPrinted)
{
    const QStringList classes = {"01", "02", "03"};
    const struct {
        const char* name;
        std::vector<ClassSum> sums;
        QStringList cells;
        const char* grand;
        const char* remainder;
    } cases[] = {
        {"plain", {{"01", cur("12.5")}, {"03", cur("1")}}, {"12.50", "", "1.00"}, "13.5", "0"},
        {"zero amount leaves the cell empty", {{"01", cur("0")}, {"02", cur("3")}}, {"", "3.00", ""}, "3", "0"},
        {"a code twice: the first is written", {{"02", cur("1")}, {"02", cur("2")}}, {"", "1.00", ""}, "3", "2"},
        {"a class not in the list", {{"01", cur("1")}, {"99", cur("4.25")}}, {"1.00", "", ""}, "5.25", "4.25"},
        {"halves round as printed", {{"01", cur("0.005")}, {"02", cur("1.235")}, {"03", cur("2.3449")}},
         {"0.01", "1.24", "2.34"}, "3.59", "0"},
        {"nothing for the patient", {ClassSum{}}, {"", "", ""}, "0", "0"},
    };
    for (const auto& c : cases) {
        const SummaryAmounts a = summaryAmounts(classes, c.sums);
        EXPECT_EQ(QStringList(a.cells.begin(), a.cells.end()), c.cells) << c.name;
        EXPECT_EQ(a.grand, cur(c.grand)) << c.name;
        EXPECT_EQ(a.remainder(), cur(c.remainder)) << c.name;
        // The printed figures must account for the grand total. Starting from the remainder and
        // adding each non-empty cell has to land exactly on grand.
        Currency printed = a.remainder();
        for (const QString& cell : a.cells)
            if (!cell.isEmpty())
                printed += Currency::fromString(cell);
        EXPECT_EQ(printed, a.grand) << c.name;
    }
}

// An amount counts in a total as its printed text reads, halves and signs
// included, or a page's figures would not add up.
TEST(FeeListSummary, AmountsCountAsTheirPrintedText)
{
    // For each amount, the cents figure must equal the value read back from its plain text and
    // from its grouped text with the commas removed. A total built from toCents then matches what
    // the page shows.
    for (const char* amount : {"0.005", "-0.005", "1.235", "-2.675", "0.0049", "-0.0051", "99999.995", "12", "-7.5"}) {
        const Currency a = cur(amount);
        EXPECT_EQ(toCents(a), Currency::fromString(plainMoney(a))) << amount;
        QString grouped = money(a);
        EXPECT_EQ(toCents(a), Currency::fromString(grouped.remove(QLatin1Char(',')))) << amount;
    }
}

// The printed amounts are the very texts of their patterns: halves, signs,
// amounts that round to nothing, the thousands' commas at each length, the
// largest amounts.
TEST(FeeListSummary, AmountTextsAreThoseOfTheirPatterns)
{
    // The amounts reach up to fifteen integer digits, so every grouping of thousands' commas
    // appears. The extremes may round past what can be held.
    for (const char* amount :
         {"0", "0.004", "-0.004", "-0.005", "0.005", "-0.0049", "1.235", "-2.675", "12", "-7.5", "999.995",
          "-999.995", "1000", "-1000", "12345.6789", "123456", "-1234567.891", "99999999.995", "123456789012.3449",
          "-98765432109876.5432", "99999999999999.9999", "123456789012345.6789", "-922337203685477.5807",
          "922337203685477.5807"}) {
        const Currency a = cur(amount);
        // Where the pattern's text cannot be made, neither can the amount's.
        const auto printed = [&a](const char* pattern, QString (*made)(const Currency&)) {
            try {
                const QString want = Format(QVariant::fromValue(a), QString::fromLatin1(pattern));
                EXPECT_EQ(made(a), want);
            } catch (const AppError&) {
                EXPECT_THROW(made(a), AppError);
            }
        };
        SCOPED_TRACE(amount);
        printed("#,##0.00", money);
        printed("#0.00", plainMoney);
    }
}

// Summary rows are grouped by patient in row order. The id "B " is found as "B". A patient with no
// rows gets one sum whose code is empty.
TEST(FeeListRows, EachPatientGetsHisRowsOrOneBlankEntry)
{
    Recordset sums({"Patient_Id", "inp_class", "Charges"},
                   {{"A", "01", QVariant::fromValue(cur("2"))}, {"B ", "01", QVariant::fromValue(cur("3"))},
                    {"A", "03", QVariant::fromValue(cur("4.5"))}});
    const ClassSums bySum = classSumsOf(sums);
    ASSERT_EQ(GetClassSums(bySum, "A").size(), 2u);
    EXPECT_EQ(GetClassSums(bySum, "A")[1].code, "03");
    EXPECT_EQ(GetClassSums(bySum, "B").at(0).amount, cur("3"));
    const std::vector<ClassSum> none = GetClassSums(bySum, "C");
    ASSERT_EQ(none.size(), 1u);
    EXPECT_TRUE(none[0].code.isEmpty());

    // The quantity 2.5 is kept as the text "2.5", while charges of 2.755 are held as the printed
    // 2.76. A patient with no item rows gets one blank line.
    Recordset items({"Patient_Id", "inp_class", "Name", "Amount", "Unit", "Price", "Charges"},
                    {{"A", "01", "青霉素", 2.5, "支", QVariant::fromValue(cur("1.1")), QVariant::fromValue(cur("2.755"))}});
    const ItemLines byItem = itemLinesOf(items);
    const std::vector<ItemLine> a = GetDetailItems(byItem, "A");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].Amount, "2.5");
    EXPECT_EQ(a[0].Charges, cur("2.76"));   // counted as it prints
    EXPECT_TRUE(GetDetailItems(byItem, "B").at(0).blank);
}

// A class sum whose amount does not convert is told as the other readers of
// stored values tell it: noted and counted as nothing where a load notes
// faults, the other sums read; else a failure naming the value.
TEST(FeeListRows, ClassSumThatIsNoAmountIsToldAsAStoredValue)
{
    // While a StoredValueFaults collector is alive, the unreadable "abc" becomes a zero amount and
    // is noted once, and the next sum of 3 is still read. Once the collector is gone, the same
    // rows raise a conversion failure whose text names "abc".
    const Recordset sums({"Patient_Id", "inp_class", "Charges"},
                         {{"A", "01", "abc"}, {"A", "02", QVariant::fromValue(cur("3"))}});
    {
        StoredValueFaults faults;
        const ClassSums bySum = classSumsOf(sums);
        const std::vector<ClassSum> a = GetClassSums(bySum, "A");
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(a[0].amount, Currency());
        EXPECT_EQ(a[1].amount, cur("3"));
        ASSERT_EQ(faults.faults().size(), 1);
        EXPECT_EQ(faults.faults()[0].stored, "abc");
    }
    try {
        classSumsOf(sums);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_TRUE(isConversionFailure(e));
        EXPECT_TRUE(e.Description.contains(QStringLiteral("abc"))) << e.Description.toStdString();
    }
}

// The rows of A are split up by a row of B, and the third carries "A " with a trailing blank. All
// three must still land under A in row order. The quantity comes as an amount, a double and a
// text.
TEST(FeeListRows, ItemLinesKeepEveryCellOfRowsInAnyOrderAndForm)
{
    const QVariant none;
    const auto money = [](const char* text) { return QVariant::fromValue(cur(text)); };
    // A patient's rows apart from each other and his id with a blank; a
    // quantity as an amount, a plain number or a text; missing cells; the
    // same quantity again after others (its text is kept).
    Recordset rows({"Patient_Id", "inp_class", "Name", "Amount", "Unit", "Price", "Charges"},
                   {{"A", "01", "青霉素", money("2"), "支", money("1.1"), money("2.2")},
                    {"B", "02", "血常规", money("1"), "次", money("20"), money("20")},
                    {"A ", "01", none, 0.5, none, none, money("0.005")},
                    {"A", "03", "换药", "3", "次", money("4.445"), money("13.335")},
                    {"B", none, "静脉注射", money("2"), "次", money("3"), money("6")}});
    const ItemLines all = itemLinesOf(rows);

    struct Expected
    {
        const char* cls;
        const char* name;
        const char* amount;
        const char* unit;
        const char* price;
        const char* charges;
    };
    // Missing cells read as an empty name, unit or class and a zero price. The price 4.445 is kept
    // whole, while the charges are rounded: 0.005 becomes 0.01 and 13.335 becomes 13.34.
    const std::map<QString, std::vector<Expected>> expected = {
        {"A",
         {{"01", "青霉素", "2", "支", "1.1", "2.2"},
          {"01", "", "0.5", "", "0", "0.01"},
          {"03", "换药", "3", "次", "4.445", "13.34"}}},
        {"B", {{"02", "血常规", "1", "次", "20", "20"}, {"", "静脉注射", "2", "次", "3", "6"}}},
    };
    // Only the ids that appear in the rows are counted, so the five rows give two patients.
    ASSERT_EQ(all.size(), expected.size());
    for (const auto& [id, lines] : expected) {
        const std::vector<ItemLine> got = GetDetailItems(all, id);
        ASSERT_EQ(got.size(), lines.size()) << id.toStdString();
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(id.toStdString() + " line " + std::to_string(i));
            EXPECT_EQ(got[i].inpClass, QString::fromUtf8(lines[i].cls));
            EXPECT_EQ(got[i].Name, QString::fromUtf8(lines[i].name));
            EXPECT_EQ(got[i].Amount, QString::fromUtf8(lines[i].amount));
            EXPECT_EQ(got[i].Unit, QString::fromUtf8(lines[i].unit));
            EXPECT_EQ(got[i].Price, cur(lines[i].price));
            EXPECT_EQ(got[i].Charges, cur(lines[i].charges));
            EXPECT_FALSE(got[i].blank);
        }
    }
}
// ---- the procedures on the demo store -----------------------------------------

class FeeListStore : public DemoStoreTest
{
protected:
    // The patient's bill lines of one day, summed here by class: the figure
    // the class sums and the item lines must both come to.
    std::map<QString, Currency> billedByClass(const QString& id, const QString& day, Currency* inCents = nullptr)
    {
        // Adds each bill line of the day to its class, matching the day as a prefix of
        // billing_time. When inCents is given, it also adds each line rounded to cents, which is
        // the sum the per-line item charges must reach.
        std::map<QString, Currency> sums;
        Recordset rs = store->execute(QStringLiteral("select inp_class, charges from inpbill.inp_bill_detail "
                                                     "where patient_id = ? and billing_time like ?"),
                                      {id, day + QLatin1Char('%')});
        for (; !rs.Eof(); rs.MoveNext()) {
            sums[rs.Fields(0).Text()] += rs.Fields(1).Cur();
            if (inCents)
                *inCents += toCents(rs.Fields(1).Cur());
        }
        return sums;
    }

    // The demo store's day that holds bill lines for P0001 and P0002.
    QString day = QStringLiteral("2024-03-04");
    SQLExcute sql;
};

TEST_F(FeeListStore, ClassSumsAndItemLinesComeToTheBilledAmountsOfTheDay)
{
    const QStringList ids = {QStringLiteral("P0001"), QStringLiteral("P0002")};
    Selection s;
    s.ids = ids;
    const QDate d = QDate::fromString(day, Qt::ISODate);
    // The class sums are compared with the raw billed sums per class, so the summary procedure
    // must not round them.
    const ClassSums bySum = readClassSums(sql, callText(SummaryProcedure, s.idList(), d, d));
    for (const QString& proc : {QStringLiteral("ordadm.dbo.up_totalPatDaydetail"),
                                QStringLiteral("ordadm.dbo.up_totalPatDaydetailNew"),
                                QStringLiteral("ordadm.dbo.up_totalPatDaydetailNewChk")}) {
        // Only the variants whose names contain "New" give one line per bill line. Only for them
        // is the item total compared with the sum of lines rounded one by one.
        const bool perBillLine = proc.contains(QStringLiteral("New"));
        Recordset rows = sql.ExecuteProcedure(callText(proc, s.idList(), d, d));
        const ItemLines byItem = itemLinesOf(rows);
        for (const QString& id : ids) {
            Currency billedInCents;
            const std::map<QString, Currency> billed = billedByClass(id, day, &billedInCents);
            ASSERT_FALSE(billed.empty()) << id.toStdString();
            std::map<QString, Currency> fromSums;
            for (const ClassSum& c : GetClassSums(bySum, id))
                fromSums[c.code] += c.amount;
            EXPECT_EQ(fromSums, billed) << id.toStdString();
            Currency itemTotal;
            std::map<QString, int> linesPerClass;
            for (const ItemLine& line : GetDetailItems(byItem, id)) {
                itemTotal += line.Charges;
                ++linesPerClass[line.inpClass];
            }
            // Lines of one class come together, one run per class.
            EXPECT_EQ(linesPerClass.size(), billed.size()) << proc.toStdString();
            if (perBillLine) {
                EXPECT_EQ(itemTotal, billedInCents) << proc.toStdString();
            }
        }
    }
}

// The window makes its item lines as the procedure hands the rows over; they
// must be the lines the procedure's set gives, in every form, for a patient
// without lines, a line without a name or unit, and a statement read the
// first time and again.
TEST_F(FeeListStore, ItemLinesHandedOverRowByRowAreTheSetsLines)
{
    // Copies one of P0002's bill lines for the day with a new item number, a null name and unit,
    // and a quantity of 0.5. This gives exactly that patient a line with empty cells.
    store->execute(QStringLiteral("create temp table copied as select * from inpbill.inp_bill_detail"
                                  " where patient_id = 'P0002' and billing_time like '2024-03-04%' limit 1"));
    store->execute(QStringLiteral("update copied set item_no = item_no + 900000, item_name = null, unit = null,"
                                  " amount = 0.5"));
    store->execute(QStringLiteral("insert into inpbill.inp_bill_detail select * from copied"));
    Selection s;
    // P9999 has no rows, so the set holds two patients while the handed-over lines still give
    // P9999 a blank entry.
    s.ids = {QStringLiteral("P0001"), QStringLiteral("P9999"), QStringLiteral("P0002")};
    const QDate first(2024, 3, 1), last(2024, 3, 4);
    for (const char* proc : {"ordadm.dbo.up_totalPatDaydetail", "ordadm.dbo.up_totalPatDaydetailChk",
                             "ordadm.dbo.up_totalPatDaydetailNew", "ordadm.dbo.up_totalPatDaydetailNewChk"}) {
        SCOPED_TRACE(proc);
        const QString call = callText(QString::fromLatin1(proc), s.idList(), first, last);
        Recordset rows = sql.ExecuteProcedure(call);
        const ItemLines fromSet = itemLinesOf(rows);
        ASSERT_EQ(fromSet.size(), 2u);
        // The same call is read twice, so a statement reused on the second round must give the
        // same lines.
        for (int round = 0; round < 2; ++round) {
            const ItemLines handed = readItemLines(sql, call);
            ASSERT_EQ(handed.size(), fromSet.size());
            EXPECT_TRUE(GetDetailItems(handed, QStringLiteral("P9999")).at(0).blank);
            for (const QString& id : fromSet.ids()) {
                const std::vector<ItemLine> lines = fromSet.linesOf(id);
                const std::vector<ItemLine> got = GetDetailItems(handed, id);
                ASSERT_EQ(got.size(), lines.size()) << id.toStdString();
                bool blankCells = false;
                for (size_t i = 0; i < lines.size(); ++i) {
                    EXPECT_EQ(got[i].inpClass, lines[i].inpClass);
                    EXPECT_EQ(got[i].Name, lines[i].Name);
                    EXPECT_EQ(got[i].Amount, lines[i].Amount);
                    EXPECT_EQ(got[i].Unit, lines[i].Unit);
                    EXPECT_EQ(got[i].Price, lines[i].Price);
                    EXPECT_EQ(got[i].Charges, lines[i].Charges);
                    EXPECT_FALSE(got[i].blank);
                    // The line with no name and no unit comes from the copied row, so it must turn
                    // up for P0002 and for no other patient.
                    blankCells = blankCells || (got[i].Name.isEmpty() && got[i].Unit.isEmpty());
                }
                EXPECT_EQ(blankCells, id == QStringLiteral("P0002")) << id.toStdString();
            }
        }
        // A day that is not a full yyyy-MM-dd date must make reading the lines fail with AppError.
        const QString badDay = QString::fromLatin1(proc) + QStringLiteral("('''P0001''','2024-3-4x','2024-03-04')");
        EXPECT_THROW(readItemLines(sql, badDay), AppError);
    }
}

// A ward's week holds a thousand items and more, and tens of thousands of
// lines: the lines handed over keep each their own name and amounts past
// the first thousand texts and the first few thousand lines, with
// quantities and charges that are missing, zero or negative, and the names
// of one patient met again in another's lines.
TEST_F(FeeListStore, ManyDistinctItemsKeepTheirOwnTextsAndAmounts)
{
    // One line of P0001 is doubled twelve times into 4096 rows. Each row then gets its own item
    // number, one of 1500 names, and a unit, quantity and charge that cycle through null, zero,
    // negative and positive values.
    store->execute(QStringLiteral("create temp table copied as select * from inpbill.inp_bill_detail"
                                  " where patient_id = 'P0001' and billing_time like '2024-03-04%' limit 1"));
    for (int i = 0; i < 12; ++i)
        store->execute(QStringLiteral("insert into copied select * from copied"));
    store->execute(QStringLiteral(
        "update copied set item_no = item_no + 900000 + rowid, item_name = '药品' || (rowid % 1500),"
        " unit = case rowid % 3 when 0 then '支' when 1 then null else '盒' end,"
        " amount = case rowid % 11 when 0 then null when 1 then 0 when 2 then -1 else rowid % 4 + 0.5 end,"
        " price = rowid % 13 * 0.333,"
        " charges = case rowid % 7 when 0 then null when 1 then -(rowid * 0.0125) else rowid * 0.0105 end"));
    store->execute(QStringLiteral("insert into inpbill.inp_bill_detail select * from copied"));
    // Every fifth copied row, 819 of the 4096, is moved to P0002 with P0002's visit and a further
    // shift of the item number. Those rows are added on top of P0002's own lines.
    store->execute(QStringLiteral("update copied set patient_id = 'P0002', item_no = item_no + 10000,"
                                  " visit_id = (select visit_id from inpadm.pats_in_hospital"
                                  " where patient_id = 'P0002') where rowid % 5 = 0"));
    store->execute(QStringLiteral("insert into inpbill.inp_bill_detail select * from copied"
                                  " where patient_id = 'P0002'"));

    Selection s;
    s.ids = {QStringLiteral("P0001"), QStringLiteral("P0002")};
    const QDate d = QDate::fromString(day, Qt::ISODate);
    const ItemLines handed =
        readItemLines(sql, callText(QStringLiteral("ordadm.dbo.up_totalPatDaydetailNew"), s.idList(), d, d));
    ASSERT_EQ(handed.ids(), s.ids);
    for (const QString& id : s.ids) {
        SCOPED_TRACE(id.toStdString());
        // The bill lines of the patient's current stay, in the order the lines are expected: by
        // class, then billing time, then item number.
        Recordset billed = store->execute(
            QStringLiteral("select b.item_name, b.unit, b.price, b.charges, b.amount from inpbill.inp_bill_detail b"
                           " where b.patient_id = ? and b.visit_id in (select p.visit_id from"
                           " inpadm.pats_in_hospital p where p.patient_id = ?) and b.billing_time like ?"
                           " order by b.inp_class, b.billing_time, b.item_no"),
            {id, id, day + QLatin1Char('%')});
        const std::vector<ItemLine> got = handed.linesOf(id);
        ASSERT_EQ(qsizetype(got.size()), billed.RecordCount());
        // P0001 has its 4096 copies plus its own lines, and P0002 has its 819 plus its own.
        ASSERT_GT(got.size(), id == QStringLiteral("P0001") ? 4096u : 800u);  // blocks of lines filled
        std::set<QString> distinct;
        for (size_t i = 0; i < got.size(); ++i, billed.MoveNext()) {
            SCOPED_TRACE("line " + std::to_string(i));
            EXPECT_EQ(got[i].Name, billed.Fields(0).Text());
            // A null unit reads as empty text, and a null price or charge as zero.
            EXPECT_EQ(got[i].Unit, textOrEmpty(billed.Fields(1).Value()));
            const QVariant price = billed.Fields(2).Value();
            const QVariant charges = billed.Fields(3).Value();
            EXPECT_EQ(got[i].Price, price.isNull() ? Currency() : CCur(price));
            EXPECT_EQ(got[i].Charges, charges.isNull() ? Currency() : toCents(CCur(charges)));
            const QVariant amount = billed.Fields(4).Value();
            // The quantity is kept as the text of its amount, and a null quantity gives the text
            // of zero.
            EXPECT_EQ(got[i].Amount, (amount.isNull() ? Currency() : CCur(amount)).toString());
            distinct.insert(got[i].Name);
        }
        // Of the 1500 possible names, P0001 must show more than 1400 and P0002, with its fifth of
        // the rows, more than 250.
        EXPECT_GT(distinct.size(), id == QStringLiteral("P0001") ? 1400u : 250u);
    }

    // The set's rows, read as texts rather than bytes, give the very lines.
    Recordset rows = sql.ExecuteProcedure(
        callText(QStringLiteral("ordadm.dbo.up_totalPatDaydetailNew"), s.idList(), d, d));
    // The same call read as a whole set must give the same class, name, quantity and unit for each
    // line.
    const ItemLines fromSet = itemLinesOf(rows);
    for (const QString& id : s.ids) {
        const std::vector<ItemLine> want = fromSet.linesOf(id);
        const std::vector<ItemLine> got = handed.linesOf(id);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].inpClass, want[i].inpClass);
            EXPECT_EQ(got[i].Name, want[i].Name);
            EXPECT_EQ(got[i].Amount, want[i].Amount) << i;
            EXPECT_EQ(got[i].Unit, want[i].Unit);
        }
    }
}

TEST_F(FeeListStore, ProceduresTakeBothCallFormsAndRefuseAMalformedList)
{
    // The parenthesised procedure form and the "Exec name args" text form must find the same rows.
    const Recordset a = sql.ExecuteProcedure(QStringLiteral("ordadm.dbo.up_totalPatDay('''P0001''','2024-03-04','2024-03-04')"));
    const Recordset b = sql.ExecuteSQLText(QStringLiteral("Exec ordadm.dbo.up_totalPatDay '''P0001''','2024-03-04','2024-03-04'"));
    EXPECT_GT(a.RecordCount(), 0);
    EXPECT_EQ(a.RecordCount(), b.RecordCount());
    // A range whose last day lies before its first finds nothing, and says nothing.
    EXPECT_EQ(sql.ExecuteProcedure(QStringLiteral("ordadm.dbo.up_totalPatDay('''P0001''','2024-03-04','2024-03-01')"))
                  .RecordCount(),
              0);
    // The failing calls are an id list that closes its literal early and adds text, a malformed
    // day, and a detail call with only one argument. Each must raise AppError.
    for (const char* text : {"ordadm.dbo.up_totalPatDay('P0001''); drop table x;--','2024-03-04','2024-03-04')",
                             "ordadm.dbo.up_totalPatDay('''P0001''','2024-3-4x','2024-03-04')",
                             "ordadm.dbo.up_totalPatDaydetail('''P0001''')"}) {
        EXPECT_THROW(sql.ExecuteProcedure(QString::fromUtf8(text)), AppError) << text;
    }
}

TEST_F(FeeListStore, PatientIdLookupBindsWhatWasTyped)
{
    // The lowercase "p0001" finds the patient, and the id returned is the store's spelling. The
    // text with quotes and "or" finds nobody, as it is looked up as one id.
    const std::optional<FeeListPatient> p = lookupInPatient(QStringLiteral("p0001"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->PatientId, QStringLiteral("P0001"));   // the server's id, not the typed one
    EXPECT_FALSE(p->Name.isEmpty());
    EXPECT_FALSE(p->DeptName.isEmpty());
    EXPECT_FALSE(lookupInPatient(QStringLiteral("P9999")));
    EXPECT_FALSE(lookupInPatient(QStringLiteral("P0001') or ('1'='1")));

    // Entries are split at either comma. P9999 finds nobody and leaves a blank in first place, and
    // p0001 finds P0001. "P0001'" at the end finds nobody and adds no trailing blank, so only
    // P0001 reaches the ids.
    const Selection s = selectByIds(QStringLiteral("P9999,p0001，P0001'"), lookupInPatient);
    ASSERT_EQ(s.patients.size(), 2u);
    EXPECT_TRUE(s.patients[0].blank);
    EXPECT_EQ(s.ids, QStringList{QStringLiteral("P0001")});
}

} // namespace
