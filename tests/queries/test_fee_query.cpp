/*
 * Tests the inpatient fee query from the store up to its windows and print-outs: the server-side
 * helpers that pick a patient's bill lines by whole days and class, turn them into grid cells,
 * class totals and itemised print bodies; the query window that looks a patient up by bed or id
 * and lists or totals his fees; and the print dialog that opens the print-out window. Every
 * fixture starts from QueriesStoreTest's four known lines for P0001, and several tests add their
 * own lines on other days or for another patient so the seeded ones stay out of range. Window
 * tests must look the patient up with lookUp before cbQuery_Click, cbSave_Click or Command1_Click,
 * since each of these works on the loaded patient.
 */
#include "queries/FeeQuery.h"
#include "queries/windows/frmBrMxFyPrint.h"
#include "queries/windows/frmPrintIdMx.h"
#include "queries/windows/frmbrfbcx.h"

#include "support/QtPrinting.h"
#include "QueriesSupport.h"
#include "support/Utf8.h"
#include "db/Recordset.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridOps.h"
#include "platform/PrintSurface.h"
#include "platform/StoredValues.h"
#include "platform/UiServices.h"
#include "servers/InpBillDetails.h"
#include "support/GoldenPages.h"
#include "support/GridShown.h"
#include "support/KeyPresses.h"
#include "support/MessageBoxes.h"
#include "support/MouseClicks.h"
#include "support/ShownModally.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QAction>
#include <QBrush>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QDate kMarch1(2024, 3, 1);
const QDate kMarch3(2024, 3, 3);

// Takes the recordset by value and walks it to Eof, so the caller's own cursor position does not
// matter; the names come back in the order the query returned them.
QStringList itemNames(Recordset rs)
{
    QStringList names;
    for (; !rs.Eof(); rs.MoveNext())
        names << rs.Fields(QStringLiteral("Item_Name")).Text();
    return names;
}

// The cells of each grid line, in order.
std::vector<QStringList> cellsOf(const FeeLines& fees)
{
    // One QStringList per bill line, filled cell by cell through feeCellText with the lines'
    // shared name tables, FeeCells cells wide.
    std::vector<QStringList> shown;
    for (const BillLine& fee : fees.lines.lines) {
        QStringList& line = shown.emplace_back();
        for (int c = 0; c < FeeCells; ++c)
            line << feeCellText(fees.lines.names, fee, c);
    }
    return shown;
}

QStringList shownCells(FeeLines lines)
{
    // Joins each line's cells with '|' so a whole grid line compares as one string, and a wrong
    // cell shows in place in the failure.
    QStringList shown;
    for (const QStringList& cells : cellsOf(std::move(lines)))
        shown << cells.join(u'|');
    return shown;
}

using FeeServer = QueriesStoreTest;

// wholeDays(March 1, March 3) reaches the end of March 3, so 维生素C at 23:59:59 is found while 葡萄糖
// at 00:00:00 on March 4 is not; class A keeps only the two 西药 lines of those days.
TEST_F(FeeServer, FindsTakesWholeDaysAndOneClass)
{
    InpBillDetails server;
    const FeeRange days = wholeDays(kMarch1, kMarch3);
    EXPECT_EQ(itemNames(findFees(server, QStringLiteral("P0001"), 1, days, std::nullopt)),
              (QStringList{QStringLiteral("青霉素"), QStringLiteral("血常规"), QStringLiteral("维生素C")}));
    EXPECT_EQ(itemNames(findFees(server, QStringLiteral("P0001"), 1, days, QStringLiteral("A"))),
              (QStringList{QStringLiteral("青霉素"), QStringLiteral("维生素C")}));
    EXPECT_EQ(itemNames(findFees(server, QStringLiteral("P0001"), 1, wholeDays(kMarch3.addDays(1), kMarch3.addDays(1)),
                                 std::nullopt)),
              QStringList{QStringLiteral("葡萄糖")});
    // A range whose end comes before its start is refused with an AppError, not returned empty.
    EXPECT_THROW(wholeDays(kMarch3, kMarch1), AppError);

    Recordset totals = server.FindTotal(QStringLiteral("P0001"), 1, days.start, QDateTime(QDate(2024, 3, 4), QTime(23, 59, 59)));
    const std::vector<ClassTotal> costs = classTotals(totals, QStringLiteral("sumcosts"));
    // Both totals are read from one recordset, so it is put back on its first row before the
    // charges are summed.
    totals.MoveFirst();
    const std::vector<ClassTotal> charges = classTotals(totals, QStringLiteral("sumcharges"));
    // Two fee classes among the seeded lines, 01 first: its costs are 20 + 3 + 10 = 33.
    ASSERT_EQ(costs.size(), 2u);
    EXPECT_EQ(costs[0].inpClass, QStringLiteral("01"));
    EXPECT_EQ(costs[0].sum, Currency(33));
    // Class 01 charges 18 + 3 + 9.5 = 30.5; with class 03's 25 the whole sum is 55.5, exact to the
    // cent rather than a floating sum.
    EXPECT_EQ(charges[0].sum, Currency::fromString(QStringLiteral("30.5")));
    EXPECT_EQ(totalOf(charges), Currency::fromString(QStringLiteral("55.5")));
}

// Lines that repeat a billing time, a quantity or an amount share their
// texts; a price is of its own amount and quantity. Read twice: the first
// reading of a statement and a later one reach the values differently.
TEST_F(FeeServer, GridLinesOfRepeatedValuesShowEachLinesOwn)
{
    const char* more[][4] = {{"5", "2", "20", "2024-03-01 08:05:09"},
                             {"6", "4", "20", "2024-03-01 08:05:09"},
                             {"7", "2", "18", "2024-03-01 08:05:10"}};
    for (const auto& l : more)
        store->execute(QStringLiteral("insert into inpbill.dbo.inp_bill_detail (item_no, item_class, item_name,"
                                      " amount, costs, charges, billing_time, patient_id, visit_id)"
                                      " values (?, 'A', '青霉素', ?, ?, ?, ?, 'P0001', 1)"),
                       {QString::fromLatin1(l[0]), QString::fromLatin1(l[1]), QString::fromLatin1(l[2]),
                        QString::fromLatin1(l[2]), QString::fromLatin1(l[3])});
    const QStringList expected{
        QStringLiteral("10.0000|2|18|2024-03-01 08:05:09"), QStringLiteral("10.0000|2|20|2024-03-01 08:05:09"),
        QStringLiteral("5.0000|4|20|2024-03-01 08:05:09"),  QStringLiteral("9.0000|2|18|2024-03-01 08:05:10"),
        QStringLiteral("25.0000|1|25|2024-03-02 10:00:00"),
    };
    InpBillDetails server;
    // The same server answers both readings, so the second one must give the same cells as the
    // first.
    for (int reading = 1; reading <= 2; ++reading) {
        SCOPED_TRACE(reading);
        FeeLines lines = feeLines(server, QStringLiteral("P0001"), 1,
                                          wholeDays(kMarch1, QDate(2024, 3, 2)), std::nullopt);
        QStringList shown;
        for (const QStringList& cells : cellsOf(std::move(lines)))
            shown << QStringList{cells[4], cells[5], cells[6], cells[10]}.join(u'|');
        EXPECT_EQ(shown, expected);
    }
}

// What a line shows in each of the grid's cells, over the values that a
// line's texts are made from differently: Chinese and characters beyond the
// Basic Multilingual Plane, long texts, NULLs, codes without a name, money
// that does not divide evenly, quantities with decimals, negative lines, a
// time at midnight and codes that name nothing as typed.
TEST_F(FeeServer, GridLinesShowEachValueAsItsCell)
{
    // A default QVariant binds as SQL NULL in the inserts below.
    const QVariant null;
    // Three hundred copies of one character, well past an ordinary name's length.
    const QString longName = QString(300, QChar(0x836F));
    const struct {
        const char* no;
        QVariant cls, name, size, amount, unit, costs, charges;
        const char* time;
        QVariant performed, ordered, op;
    } lines[] = {
        {"11", "A", "注射用头孢曲松钠（罗氏）", "1g×10支/盒", "2.5", "盒", "10", "9.99", "2024-03-10 00:00:00", "1101",
         "0301", "N001"},
        {"12", "C", "血常规", "", "3", "次", "10", "10", "2024-03-10 08:00:01", "1201", "0301", "N002"},
        {"13", "A", "青霉素", "80万U", "-2", "支", "-20", "-18", "2024-03-10 09:30:00", "1101", "0301", "N001"},
        {"14", null, null, null, "1", null, "5", "5", "2024-03-10 10:00:00", null, null, null},
        {"15", "Z", QStringLiteral("\U00020000药"), "x", "0.1", "ml", "0.05", "0.05", "2024-03-10 11:11:11", "9999",
         "9998", "N003"},
        {"16", "A", longName, "", "0", "片", "3", "0", "2024-03-10 23:59:59", "1101", "0301", "N001"},
        // Codes named only as typed: a class in the wrong case, a department
        // with a blank after it, a blank one.
        {"17", "a", "青霉素", "", "1", "支", "1", "1", "2024-03-10 23:59:59", "1101 ", " ", "N001"},
    };
    for (const auto& l : lines)
        store->execute(QStringLiteral("insert into inpbill.dbo.inp_bill_detail (item_no, item_class, item_name,"
                                      " item_spec, amount, unit, costs, charges, billing_time, performed_by,"
                                      " ordered_by, operator_no, patient_id, visit_id)"
                                      " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'P0001', 1)"),
                       {QString::fromLatin1(l.no), l.cls, l.name, l.size, l.amount, l.unit, l.costs, l.charges,
                        QString::fromLatin1(l.time), l.performed, l.ordered, l.op});
    const QStringList expected{
        QStringLiteral("西药|注射用头孢曲松钠（罗氏）|1g×10支/盒|盒|4.0000|2.5|9.99|西药房|内科一|N001|2024-03-10 00:00:00"),
        QStringLiteral("检验|血常规||次|3.3333|3|10|检验科|内科一|N002|2024-03-10 08:00:01"),
        QStringLiteral("西药|青霉素|80万U|支|10.0000|-2|-18|西药房|内科一|N001|2024-03-10 09:30:00"),
        QStringLiteral("||||5.0000|1|5||||2024-03-10 10:00:00"),
        QStringLiteral("其他|\U00020000药|x|ml|0.5000|0.1|0.05|||N003|2024-03-10 11:11:11"),
        QStringLiteral("西药|") + longName + QStringLiteral("||片|3.0000|0|0|西药房|内科一|N001|2024-03-10 23:59:59"),
        QStringLiteral("|青霉素||支|1.0000|1|1|||N001|2024-03-10 23:59:59"),
    };
    InpBillDetails server;
    for (int reading = 1; reading <= 2; ++reading) {
        SCOPED_TRACE(reading);
        EXPECT_EQ(shownCells(feeLines(server, QStringLiteral("P0001"), 1,
                                          wholeDays(QDate(2024, 3, 10), QDate(2024, 3, 10)), std::nullopt)),
                  expected);
    }
}

// Billing times show as stored, also before 1900, on the store's date zero
// and past 2038.
TEST_F(FeeServer, BillingTimesAtTheEdgesOfTheCalendarShowAsStored)
{
    // Item numbers 900 and up for a patient with no other lines, so the found lines are exactly
    // these five in this order.
    const char* const times[] = {"1850-06-01 10:00:00", "1899-12-30 00:00:00", "1900-01-01 00:00:00",
                                 "2038-01-19 03:14:08", "2050-12-31 23:59:59"};
    for (int i = 0; i < int(std::size(times)); ++i)
        store->execute(QStringLiteral("insert into inpbill.dbo.inp_bill_detail (item_no, item_class, item_name,"
                                      " amount, costs, charges, billing_time, patient_id, visit_id)"
                                      " values (?, 'A', '青霉素', 1, 1, 1, ?, 'P7777', 1)"),
                       {900 + i, QString::fromLatin1(times[i])});
    InpBillDetails server;
    QStringList shown;
    // Dates from 1800 to 2100 take in every time above; the last cell of a line is its billing
    // time.
    for (const QStringList& cells : cellsOf(feeLines(server, QStringLiteral("P7777"), 1,
                                                     wholeDays(QDate(1800, 1, 1), QDate(2100, 12, 31)), std::nullopt)))
        shown << cells.last();
    QStringList expected;
    for (const char* t : times)
        expected << QString::fromLatin1(t);
    EXPECT_EQ(shown, expected);
}

// A line shows the price it was billed at and its quantity as typed: not
// the amount rounded to the cent over the quantity, nor the single-precision
// noise of a quantity stored before the account kept four places. The grid
// and the printed list alike.
TEST_F(FeeServer, LinesShowTheBilledPriceAndTheQuantityAsTyped)
{
    const struct {
        const char* no;
        const char* amount;
        const char* price;
        const char* costs;
        const char* charges;
        const char* gridPrice;
        const char* gridAmount;
        const char* printed;  // 数量|金额|小计
    } lines[] = {
        {"21", "0.333000004291534", "36", "11.99", "11.99", "36.0000", "0.333", "0.333|36.0000|11.99"},
        {"22", "1.5", "12.01", "18.02", "9.01", "12.0100", "1.5", "1.5|12.0100|9.01"},
        {"23", "-0.333000004291534", "36", "-11.99", "-11.99", "36.0000", "-0.333", "-0.333|36.0000|-11.99"},
        // Stored without a price: the amount over the quantity.
        {"24", "4", "0", "10", "10", "2.5000", "4", "4|2.5000|10.00"},
    };
    for (const auto& l : lines)
        store->execute(QStringLiteral("insert into inpbill.dbo.inp_bill_detail (item_no, item_class, item_name,"
                                      " amount, price, costs, charges, billing_time, patient_id, visit_id)"
                                      " values (?, 'I', '换药', ?, ?, ?, ?, '2024-03-10 08:00:00', 'P0001', 1)"),
                       {QString::fromLatin1(l.no), QString::fromLatin1(l.amount), QString::fromLatin1(l.price),
                        QString::fromLatin1(l.costs), QString::fromLatin1(l.charges)});
    InpBillDetails server;
    const FeeRange day = wholeDays(QDate(2024, 3, 10), QDate(2024, 3, 10));
    const std::vector<QStringList> grid = cellsOf(feeLines(server, QStringLiteral("P0001"), 1, day, std::nullopt));
    Recordset rs = findFees(server, QStringLiteral("P0001"), 1, day, std::nullopt);
    // The itemised print body is read from a separate findFees recordset, not the grid's lines.
    const ItemisedBody body = itemisedBody(rs);
    // Only these four lines fall on March 10 for P0001, so grid rows and body rows line up index
    // for index with the table.
    ASSERT_EQ(grid.size(), std::size(lines));
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(lines[i].no);
        EXPECT_EQ(grid[i][4], QString::fromLatin1(lines[i].gridPrice));
        EXPECT_EQ(grid[i][5], QString::fromLatin1(lines[i].gridAmount));
        // Columns 4 to 6 of a printed row are 数量, 金额 and 小计, matching the printed field of each
        // case.
        EXPECT_EQ(body.rows[i].mid(4, 3).join(u'|'), QString::fromLatin1(lines[i].printed));
    }
}

// Query window fixture: a fresh frmbrfbcx over the seeded store with its date range set to March 1
// to 3, so a query shows the first three seeded lines; lookUp chooses bed or id before typing, and
// gridRows reads the shown texts from row 1, below the heading row.
class FeeQueryWindow : public QueriesStoreTest
{
protected:
    void SetUp() override
    {
        QueriesStoreTest::SetUp();
        w = std::make_unique<frmbrfbcx>();
        w->dtStartDate->setDate(kMarch1);
        w->dtEndDate->setDate(kMarch3);
    }

    // The bed (or with `byId` the patient id) typed into the box and Enter
    // pressed: true when the box let the focus go.
    bool lookUp(const QString& text, bool byId = false)
    {
        w->show();
        // Option1 makes the box take a bed, Option2 a patient id; the choice is made before typing
        // because the box reads its text by it.
        clickIndicator(byId ? w->Option2 : w->Option1);
        return enterIntoBox(w->mskBedNo, text);
    }

    QStringList gridRows(int cols)
    {
        QStringList rows;
        // Row 0 is the heading, so a grid with only the heading gives an empty list.
        for (int r = 1; r < w->grdCosts->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < cols; ++c)
                cells << w->grdCosts->displayText(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    std::unique_ptr<frmbrfbcx> w;
};

// The id is typed with blanks around it and must still find P0001; the bed and the id must load
// the same header and the same three lines.
TEST_F(FeeQueryWindow, BedOrIdLoadsThePatientAndQueryListsHisFees)
{
    UiRecorder ui;
    for (const bool byId : {false, true}) {
        SCOPED_TRACE(byId ? "by id" : "by bed");
        ASSERT_TRUE(lookUp(byId ? QStringLiteral(" P0001 ") : QStringLiteral("01"), byId));
        EXPECT_EQ(w->patient().patientId, QStringLiteral("P0001"));
        EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
        EXPECT_EQ(w->txtPatientId->text(), QStringLiteral("P0001"));
        EXPECT_TRUE(w->mskPrepays->text().contains(QLatin1Char('.')));
        w->cbQuery_Click();
        // The window formats prices to two places and amounts to one (2.0, 0.0), unlike
        // feeCellText; total 18 + 25 + 3 = 46.00.
        EXPECT_EQ(gridRows(11),
                  (QStringList{QStringLiteral("西药|青霉素|80万U|支|10.00|2.0|18.00|西药房|内科一|N001|2024-03-01 08:05:09"),
                               QStringLiteral("检验|血常规||次|25.00|1.0|25.00|检验科|内科一|N001|2024-03-02 10:00:00"),
                               QStringLiteral("西药|维生素C|0.1g|片|3.00|0.0|3.00|西药房|内科一|N001|2024-03-03 23:59:59")}));
        EXPECT_EQ(w->lbCosts->text(), QStringLiteral("共计:46.00元"));
    }
    // One class: the list index of 西药 in the class list.
    w->cmbItemClass->setCurrentIndex(w->cmbItemClass->findText(GetPriceClassName(QStringLiteral("A"))));
    w->cbQuery_Click();
    // Heading plus the two 西药 lines of March 1 to 3; their charges 18 + 3 = 21.00. No box may have
    // been shown by either lookup or query.
    EXPECT_EQ(w->grdCosts->Rows(), 3);
    EXPECT_EQ(w->lbCosts->text(), QStringLiteral("共计:21.00元"));
    EXPECT_TRUE(ui.shown.empty());
}

// A fee line whose charge cannot be read (no number, past what the program's
// money holds), or whose charge would take the total past it: the query
// lists every line, the total of the lines it could add, and one box names
// the patient, the table and the field.
TEST_F(FeeQueryWindow, AChargeThatCannotBeReadIsToldAndTheOtherLinesListed)
{
    struct Case
    {
        const char* set;
        const char* where;
        QStringList charges;  // each line's, as listed
        const char* total;
        const char* told;
    };
    const Case cases[] = {
        {"charges = 'x'", "item_no = 2", {"18.00", "", "3.00"}, "21.00",
         "inpbill.inp_bill_detail.charges：“x”（类型不匹配）"},
        {"charges = 1e16", "item_no = 2", {"18.00", "", "3.00"}, "21.00",
         "inpbill.inp_bill_detail.charges：“10000000000000000”（溢出）"},
        {"charges = 5e14", "item_no in (1, 2)", {"500,000,000,000,000.00", "500,000,000,000,000.00", "3.00"},
         "500,000,000,000,003.00", "inpbill.inp_bill_detail.charges：“500000000000000”（溢出）"},
    };
    UiRecorder ui;
    ASSERT_TRUE(lookUp(QStringLiteral("01")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set charges = 18 where patient_id = 'P0001'"
                                      " and item_no = 1"));
        store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set ") + QLatin1String(c.set)
                       + QStringLiteral(" where patient_id = 'P0001' and ") + QLatin1String(c.where));
        // Only the boxes of this case's query are counted; the lookup before the loop is not.
        ui.clear();
        w->cbQuery_Click();
        QStringList listed;
        for (int r = 1; r < w->grdCosts->Rows(); ++r)
            listed << w->grdCosts->displayText(r, 6);
        EXPECT_EQ(listed, c.charges);
        EXPECT_EQ(w->lbCosts->text(), QStringLiteral("共计:%1元").arg(QLatin1String(c.total)));
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
        // The box begins with the patient's name and id, then names table, field, the stored text
        // and why it failed.
        EXPECT_TRUE(ui.shown[0].text.startsWith(u8("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(u8(c.told))) << ui.shown[0].text.toStdString();
    }
}

// A name longer than the grid keeps in one piece with its row's other texts
// still shows whole, between the lines around it.
TEST_F(FeeQueryWindow, LineOfAVeryLongNameShowsWhole)
{
    UiRecorder ui;
    // Seventy thousand characters, far past what fits in one grid cell, to check the text is not
    // cut or split over rows.
    const QString longName = QString(70000, QChar(0x836F));
    store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set item_name = ? where item_no = 2"),
                   {longName});
    ASSERT_TRUE(lookUp(QStringLiteral("01")));
    w->cbQuery_Click();
    // Still heading plus three lines: the long name takes no extra rows, and TextMatrix keeps the
    // whole text.
    ASSERT_EQ(w->grdCosts->Rows(), 4);
    EXPECT_EQ(w->grdCosts->TextMatrix(2, 1), longName);
    const QStringList rows = gridRows(11);
    EXPECT_EQ(rows[0], QStringLiteral("西药|青霉素|80万U|支|10.00|2.0|18.00|西药房|内科一|N001|2024-03-01 08:05:09"));
    EXPECT_EQ(rows[1], QStringLiteral("检验|") + longName
                           + QStringLiteral("||次|25.00|1.0|25.00|检验科|内科一|N001|2024-03-02 10:00:00"));
    EXPECT_EQ(rows[2], QStringLiteral("西药|维生素C|0.1g|片|3.00|0.0|3.00|西药房|内科一|N001|2024-03-03 23:59:59"));
    EXPECT_EQ(w->lbCosts->text(), QStringLiteral("共计:46.00元"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(FeeQueryWindow, EnterInTheBedBoxLoadsThePatient)
{
    UiRecorder ui;
    w->show();
    typeIntoBox(w->mskBedNo, QStringLiteral("01"));
    // Enter is sent to whatever widget holds the focus, as a key press would be, rather than
    // called on the box directly.
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w->patient().isLoaded());
    EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
    EXPECT_FALSE(w->mskBedNo->hasFocus());
}

// Typed straight after opening, the bed lands in the bed box, Enter loads
// the patient and the header shows him in the boxes' own text colour (it
// only shows: read-only, not disabled and greyed).
TEST_F(FeeQueryWindow, OpensReadyForTheBedAndShowsTheHeaderLegibly)
{
    UiRecorder ui;
    w->show();
    // The window must be active for typeToFocus to reach it; otherwise the keys would go elsewhere
    // and the bed box stay empty.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    typeToFocus(QStringLiteral("01"));
    EXPECT_EQ(w->mskBedNo->text(), QStringLiteral("01"));
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(w->patient().isLoaded());
    // Each header box must stay enabled and read-only, so its text keeps the normal colour while
    // it cannot be edited.
    for (QLineEdit* box : {w->txtName, w->txtSex, w->txtAge, w->txtPatientId, w->txtDiagonis, w->txtDoctor,
                           w->mskPrepays, w->mskCharges, w->mskValidMoney}) {
        EXPECT_TRUE(box->isEnabled()) << box->objectName().toStdString();
        EXPECT_TRUE(box->isReadOnly()) << box->objectName().toStdString();
    }
    EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
}

TEST_F(FeeQueryWindow, ClassTotalsAddTheVariantsSum)
{
    const struct {
        frmbrfbcx::Variant variant;
        const char* westernDrugs;
        const char* total;
    } cases[] = {{frmbrfbcx::Variant::MainMenu, "21.00", "46"}, {frmbrfbcx::Variant::StartUp, "23.00", "48"}};
    for (const auto& c : cases) {
        std::unique_ptr<frmbrfbcx> window;
        if (c.variant == frmbrfbcx::Variant::StartUp)
            window = std::make_unique<frmbrfbcxNew>();
        else
            window = std::make_unique<frmbrfbcx>();
        // Moving the new window into w destroys the previous case's window, so each case starts
        // from a fresh one.
        w = std::move(window);
        w->dtStartDate->setDate(kMarch1);
        w->dtEndDate->setDate(kMarch3);
        ASSERT_TRUE(lookUp(QStringLiteral("01")));
        w->cbSave_Click();
        FlexGrid& g = *w->grdCosts;
        // The class rows keep a fixed order: 西药费 on row 1, class 03 on row 3 with 25.00, and a
        // class without lines, row 4, shows 0.00 rather than being dropped.
        ASSERT_EQ(g.Rows(), 12);  // heading, ten fee classes, 合计
        EXPECT_EQ(g.TextMatrix(1, 0), QStringLiteral("西药费"));
        EXPECT_EQ(g.TextMatrix(1, 1), QString::fromUtf8(c.westernDrugs));
        EXPECT_EQ(g.TextMatrix(3, 1), QStringLiteral("25.00"));
        EXPECT_EQ(g.TextMatrix(4, 1), QStringLiteral("0.00"));
        EXPECT_EQ(g.TextMatrix(11, 0), QStringLiteral("合计"));
        EXPECT_EQ(g.TextMatrix(11, 1), QString::fromUtf8(c.total));
    }
}

TEST_F(FeeQueryWindow, EmptyBedKeepsTheFocusAndUnloadsThePatient)
{
    UiRecorder ui;
    ASSERT_TRUE(lookUp(QStringLiteral("01")));
    // Bed 99 holds no patient: the lookup fails and the focus stays in the box.
    EXPECT_FALSE(lookUp(QStringLiteral("99")));
    EXPECT_TRUE(oneCriticalBox(ui, QStringLiteral("错误"), QStringLiteral("空床,请重新输入床号")));
    // The failed lookup unloads the patient even though his name stays in the header, so later
    // actions must not take him as loaded.
    EXPECT_FALSE(w->patient().isLoaded());
    // The header still shows the patient before.
    EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
}

// A workstation whose settings name no ward finds no bed: the nurse typing
// an occupied bed is told that the ward is missing and where it is set, not
// that the bed is empty. A patient id needs no ward.
TEST_F(FeeQueryWindow, BedOnAWorkstationWithoutAWardSaysWhereToSetTheWard)
{
    UiRecorder ui;
    // The workstation's ward is cleared for this test only; the fixture's set-up and tear-down
    // restore the demo store.
    gSysParam.Ward_Code.clear();
    w->show();
    clickIndicator(w->Option1);
    typeIntoBox(w->mskBedNo, QStringLiteral("01"));
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("本工作站没有设置病区，不能按床号查找病人。"
                                               "请在主菜单“医生站查询”→“系统设置”中选择病区，确认后再输入床号。"));
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("病人费用明细查询"));
    EXPECT_FALSE(w->patient().isLoaded());
    EXPECT_TRUE(w->mskBedNo->hasFocus());

    // The refused bed holds the focus until its box is emptied; then the
    // nurse can choose the id.
    ui.clear();
    // Emptying the box is what frees the focus; the id lookup that follows needs no ward and shows
    // no box.
    typeIntoBox(w->mskBedNo, QString());
    ASSERT_TRUE(lookUp(Demo::PatientAllOrders, true));
    EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(FeeQueryWindow, ReversedDaysAreRefusedWhereTheyAreEntered)
{
    UiRecorder ui;
    ASSERT_TRUE(lookUp(QStringLiteral("01")));
    w->show();
    // The end date is set to February 29, one day before the start, after the lookup so the
    // patient is loaded.
    w->dtEndDate->setDate(kMarch1.addDays(-1));
    w->cbQuery_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("终止日期")));
    // Nothing is queried: the grid keeps only its heading, the total label shows no amount and the
    // focus goes to the end date.
    EXPECT_EQ(w->grdCosts->Rows(), 1);
    EXPECT_EQ(w->lbCosts->text(), QStringLiteral("共计:元"));
    EXPECT_TRUE(w->dtEndDate->hasFocus());
}

TEST_F(FeeQueryWindow, ServerThatCannotBeCreatedIsReportedAndTheGridKeepsItsRows)
{
    UiRecorder ui;
    ASSERT_TRUE(lookUp(QStringLiteral("01")));
    w->cbQuery_Click();
    // A first query that works fills heading plus three lines; the second must leave these rows
    // and the 46.00 total as they were.
    ASSERT_EQ(w->grdCosts->Rows(), 4);
    // From here on the fee server cannot be created, so the second query fails before reading any
    // line.
    ServerTestHooks::setNotCreatable(QString::fromLatin1(InpBillDetails::ProgId), true);
    w->cbQuery_Click();
    ASSERT_TRUE(oneCriticalBox(ui));
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("不能创建对象RambletVC.InpBillDetails"))) << ui.lastText().toStdString();
    EXPECT_EQ(w->lbCosts->text(), QStringLiteral("共计:46.00元"));
    EXPECT_EQ(w->grdCosts->Rows(), 4);
    // The wait state entered for the query is left again even though it failed.
    EXPECT_EQ(ui.waitDepth, 0);
}

TEST_F(FeeQueryWindow, PrintHandsThePatientRangeAndClassToTheDialog)
{
    ASSERT_TRUE(lookUp(QStringLiteral("01")));
    w->cmbItemClass->setCurrentIndex(w->cmbItemClass->findText(GetPriceClassName(QStringLiteral("A"))));
    frmBrMxFyPrint* seen = nullptr;
    QString label1, label3, itemClass, patient;
    // Captures the dialog's fields while it is shown modally, before the call returns.
    ShownModally<frmBrMxFyPrint> dialog([&](frmBrMxFyPrint* d) {
        seen = d;
        label1 = d->Label1->text();
        label3 = d->Label3->text();
        itemClass = d->Ls_ItemClass;
        patient = d->Ls_PatientId;
    });
    w->Command1_Click();
    ASSERT_TRUE(dialog.shown);
    EXPECT_NE(seen, nullptr);
    // The start date goes to the dialog as a time at the start of the day, and the class both as
    // its shown name and its code A.
    EXPECT_EQ(label1, QStringLiteral("从日期：2024-03-01 00:00:00"));
    EXPECT_EQ(label3, QStringLiteral(" 类别为：") + GetPriceClassName(QStringLiteral("A")));
    EXPECT_EQ(itemClass, QStringLiteral("A"));
    EXPECT_EQ(patient, QStringLiteral("P0001"));
}

// ---- the print dialog and the fee documents -----------------------------------

class FeeDocuments : public QueriesStoreTest
{
protected:
    // Sets the dialog's fields to what the query window would hand it for P0001 over March 1 to 3,
    // with every class.
    void dialogFor(frmBrMxFyPrint& d)
    {
        d.Ls_StartDate = kMarch1;
        d.Ls_EndDate = kMarch3;
        d.Ls_ItemClass = QStringLiteral("全部");
        d.Ls_PatientId = QStringLiteral("P0001");
        d.Ls_VisitId = 1;
        d.Ls_Name = QStringLiteral("王建华");
    }

    // What 确定 hands the print-out window, and its pages.
    struct PrintOut
    {
        QString form;
        qint16 scope = -1;
        QString patientId;
        QString start;
        std::vector<PrintPage> pages;
    };

    // Presses 确定 and captures what the print-out window it opens modally is given, and its pages,
    // while that window is shown.
    PrintOut printFrom(frmBrMxFyPrint& d)
    {
        PrintOut out;
        ShownModally<frmPrintIdMx> shown([&](frmPrintIdMx* p) {
            // The form name picks the document; P_ls_qbzdbz is 1 for one patient and 0 for every
            // patient, as the cases below check.
            out.form = p->G_form;
            out.scope = p->P_ls_qbzdbz;
            out.patientId = p->Ls_PatientId;
            out.start = p->P_Ls_StartDate;
            out.pages = p->vsPrint().pages();
        });
        d.cmdOK_Click();
        EXPECT_TRUE(shown.shown);
        return out;
    }
};

TEST_F(FeeDocuments, ChoicesPickTheDocumentAndItsPatients)
{
    frmBrMxFyPrint d;
    dialogFor(d);
    const struct {
        const char* name;
        QRadioButton* content;
        QRadioButton* patients;
        const char* form;
        qint16 scope;
        const char* patientId;
        const char* golden;
    } cases[] = {
        {"itemised, one patient", d.Option1, d.Option4, "病人明细费用", 1, "P0001", "fee_list_one_patient"},
        {"class totals", d.Option2, d.Option4, "病人分类统计", 1, "P0001", "fee_class_totals"},
        {"itemised, every patient", d.Option1, d.Option3, "病人明细费用", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The content choice is clicked before the patients one, because choosing class totals
        // changes the patients choice, as the end of this test checks.
        c.content->click();
        c.patients->click();
        const PrintOut out = printFrom(d);
        EXPECT_EQ(out.form, QString::fromUtf8(c.form));
        EXPECT_EQ(out.scope, c.scope);
        EXPECT_EQ(out.start, QStringLiteral("2024-03-01 00:00:00"));
        if (c.patientId) {
            EXPECT_EQ(out.patientId, QString::fromUtf8(c.patientId));
        }
        // Documents for one patient are compared with stored golden pages; the whole-ward list
        // varies with the demo's patients, so only its sections are counted.
        if (c.golden)
            EXPECT_TRUE(matchesGolden(out.pages, QString::fromUtf8(c.golden)));
        else
            // Every patient of the ward gets a section headed by his own line.
            EXPECT_GT(out.pages.front().texts().filter(QStringLiteral(" 病人ID：")).size(), 1);
    }
    // 分类合计 forces 指定病人.
    d.Option2->click();
    // Choosing 分类合计 selects 指定病人 and disables the patients frame, so the ward-wide choice cannot
    // be combined with class totals.
    EXPECT_TRUE(d.Option4->isChecked());
    EXPECT_FALSE(d.Frame2->isEnabled());
}

// Days without fees print no blank page: 确定 says there is nothing to
// print, for one patient and for the whole ward, and opens nothing.
TEST_F(FeeDocuments, DaysWithoutFeesSayThereIsNothingToPrint)
{
    UiRecorder ui;
    frmBrMxFyPrint d;
    dialogFor(d);
    d.Ls_StartDate = QDate(2020, 1, 1);
    d.Ls_EndDate = QDate(2020, 1, 2);
    d.show();
    // Both patients choices, each clicked with the mouse as a user would; the dialog must stay
    // open after each.
    for (QRadioButton* patients : {d.Option4, d.Option3}) {
        SCOPED_TRACE(patients->text().toStdString());
        QTest::mouseClick(patients, Qt::LeftButton);
        ui.clear();
        ShownModally<frmPrintIdMx> never;
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        EXPECT_FALSE(never.shown);
        EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("2020-01-01 至 2020-01-02 没有费用，没有可打印的内容。")});
        EXPECT_TRUE(d.isVisible());
    }
}

// Lines whose charges, each within the money's range, sum past it: the
// itemised body lists them all and totals the lines it could add, noting the
// field where a load tells it, and naming it where none does, never a bare
// overflow.
TEST_F(FeeDocuments, ABodyWhoseSumIsPastTheMoneyNamesTheField)
{
    // Two lines of 5e14 each: each reads, but their sum 1e15 is past the money's range. The range
    // below reaches March 4, so all four seeded lines are read.
    store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set charges = 5e14 where patient_id = 'P0001'"
                                  " and item_no in (1, 2)"));
    InpBillDetails server;
    const FeeRange days = wholeDays(kMarch1, kMarch3.addDays(1));
    {
        // While this object lives, faults in stored values are collected instead of thrown, so the
        // body can be built and checked.
        StoredValueFaults faults;
        Recordset rs = findFees(server, QStringLiteral("P0001"), 1, days, std::nullopt);
        const ItemisedBody body = itemisedBody(rs);
        // Four lines, a blank line and the 合计 line; the total is 5e14 + 3 + 9.5, with the second
        // 5e14 left out.
        EXPECT_EQ(body.rows.size(), 6u);
        EXPECT_EQ(body.total, Currency::fromString(QStringLiteral("500000000000012.5")));
        ASSERT_EQ(faults.faults().size(), 1);
        EXPECT_EQ(faults.faults()[0].where, QStringLiteral("inpbill.inp_bill_detail.charges"));
    }
    // Without the collector the same body fails on that sum with an AppError naming the field, not
    // a bare overflow.
    Recordset rs = findFees(server, QStringLiteral("P0001"), 1, days, std::nullopt);
    try {
        itemisedBody(rs);
        ADD_FAILURE() << "no failure";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Description, u8("溢出（inpbill.inp_bill_detail.charges：“500000000000000”）"));
    }
}

TEST_F(FeeDocuments, BodiesSortByClassAndSumExactly)
{
    InpBillDetails server;
    Recordset rs = findFees(server, QStringLiteral("P0001"), 1, wholeDays(kMarch1, kMarch3.addDays(1)), std::nullopt);
    const ItemisedBody body = itemisedBody(rs);
    QStringList rows;
    for (const QStringList& r : body.rows)
        rows << r.join(QLatin1Char('|'));
    // Lines sort by class, 西药 before 检验, then by time; a class name shows only on its first line.
    // 维生素C's amount 0 prints price 0, and 小计 is the charge with two places.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("西药|青霉素|80万U|支|2|9.0000|18.00|2024-03-01 08:05:09"),
                                 QStringLiteral("|维生素C|0.1g|片|0|0|3.00|2024-03-03 23:59:59"),
                                 QStringLiteral("|葡萄糖|500ml|瓶|1|9.5000|9.50|2024-03-04 00:00:00"),
                                 QStringLiteral("检验|血常规||次|1|25.0000|25.00|2024-03-02 10:00:00"),
                                 QStringLiteral("|||||||"),
                                 QStringLiteral("|合 计|||||55.50|")}));
    EXPECT_EQ(body.total, Currency::fromString(QStringLiteral("55.5")));

    // 1234.5 + 100 = 1334.5 in the 合计 row; the class row shows 1234.50.
    const std::vector<QStringList> totals =
        classTotalsBody({{QStringLiteral("01"), Currency::fromString(QStringLiteral("1234.5"))}, {QStringLiteral("03"), Currency(100)}});
    EXPECT_EQ(totals.back(), (QStringList{QStringLiteral("合计"), QStringLiteral("1334.5")}));
    EXPECT_EQ(totals.front(), (QStringList{QStringLiteral("西药费"), QStringLiteral("1234.50")}));
}

TEST_F(FeeDocuments, PaperSetUpRebuildsFromTheServer)
{
    UiRecorder ui;
    // The printer set-up dialog the paper set-up opens is answered with a refusal, so no printer
    // settings change.
    ui.queuePrinterSetup(false);
    frmPrintIdMx p;
    p.G_form = QStringLiteral("病人分类统计");
    p.P_ls_qbzdbz = 1;
    p.Ls_PatientId = QStringLiteral("P0001");
    p.Ls_VisitId = 1;
    p.P_Ls_StartDate = QStringLiteral("2024-03-01 00:00:00");
    p.P_Ls_EndDate = QStringLiteral("2024-03-03 23:59:59");
    // Class totals of costs over March 1 to 3: 20 + 25 + 3 = 48.
    ASSERT_TRUE(p.vsPrint().page(1).texts().contains(QStringLiteral("48")));
    // A one-page document: 第一页 and 后一页 stay in the menu, their buttons
    // are off.
    EXPECT_TRUE(p.mnuFirst->isEnabled());
    EXPECT_FALSE(p.Buttons(5)->isEnabled());
    EXPECT_TRUE(p.mnuNext->isEnabled());
    EXPECT_FALSE(p.Buttons(4)->isEnabled());
    store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set costs = 30 where patient_id = 'P0001'"
                                  " and item_no = 1"));
    p.mnuPaperSetup_Click();
    const QStringList texts = p.vsPrint().page(1).texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("58"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(p.vsPrint().PageCount(), 1);
    // The rebuilt document is again one page and closed, ready to view.
    EXPECT_FALSE(p.vsPrint().IsDocOpen());
}

TEST_F(FeeDocuments, UnknownDocumentDrawsNothing)
{
    frmPrintIdMx p;
    // A form name that matches no known document: the print-out draws nothing, leaving at most one
    // empty page.
    p.G_form = QStringLiteral("别的");
    p.P_Ls_StartDate = QStringLiteral("2024-03-01 00:00:00");
    p.P_Ls_EndDate = QStringLiteral("2024-03-03 23:59:59");
    EXPECT_FALSE(p.vsPrint().IsDocOpen());
    EXPECT_LE(p.vsPrint().PageCount(), 1);
    EXPECT_TRUE(p.vsPrint().pages().empty() || p.vsPrint().page(1).texts().isEmpty());
}

// A query writes its lines over the rows the grid shows from whatever it
// showed before (the views keep the rows that stay): the grid must then read
// and look exactly as a window that never showed anything shows the same
// query, down to what the view is handed for each cell.
TEST_F(FeeQueryWindow, AQueryOverAnotherShowsAsAFirstQuery)
{
    // Each case shows something in a window, runs a query over it and compares the result text for
    // text with a fresh window that runs only that query.
    UiRecorder ui;
    const QString longName = QString(70000, QChar(0x836F));
    auto setName = [this](const QString& name) {
        store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set item_name = ?"
                                      " where patient_id = 'P0001' and item_no = 2"),
                       {name});
    };
    // The grid's shown rows followed by the total label, so a stale total also shows as a
    // difference.
    auto shown = [](frmbrfbcx& window) { return shownGridRows(*window.grdCosts) << window.lbCosts->text(); };
    struct Case {
        const char* what;
        std::function<void(frmbrfbcx&)> before;  // what the window showed before the query
        QDate from, to;
        QString name;  // of line 2 in the query compared
    };
    const QString usual = QStringLiteral("血常规");
    const QDate march2(2024, 3, 2), march4(2024, 3, 4);
    auto query = [](frmbrfbcx& window, QDate from, QDate to) {
        window.dtStartDate->setDate(from);
        window.dtEndDate->setDate(to);
        window.cbQuery_Click();
        // Events posted by the query are handled before the grid is read, as they would be before
        // a user sees it.
        QCoreApplication::processEvents();
    };
    const Case cases[] = {
        {"the same query again", [&](frmbrfbcx& x) { query(x, kMarch1, kMarch3); }, kMarch1, kMarch3, usual},
        {"over a longer list", [&](frmbrfbcx& x) { query(x, kMarch1, march4); }, kMarch1, march2, usual},
        {"over a shorter list", [&](frmbrfbcx& x) { query(x, march2, march2); }, kMarch1, march4, usual},
        {"over nothing found", [&](frmbrfbcx& x) { query(x, QDate(2024, 2, 1), QDate(2024, 2, 1)); }, kMarch1,
         march4, usual},
        {"nothing found over a list", [&](frmbrfbcx& x) { query(x, kMarch1, march4); }, QDate(2024, 2, 1),
         QDate(2024, 2, 1), usual},
        {"over rows coloured, bold, hidden, taller and marked",
         [&](frmbrfbcx& x) {
             query(x, kMarch1, march4);
             FlexGrid& g = *x.grdCosts;
             // Colours, bold, a hidden row, a taller row and a row status are set on rows and
             // columns the next query rewrites, some ranges reaching past the list's columns.
             g.setCellBackColor(1, 0, 2, 10, QColor(255, 255, 128));
             g.setCellForeColor(2, 0, 4, 19, Qt::red);
             g.setCellFontBold(3, 1, 3, 6, true);
             g.setRowHidden(2, true);
             g.setRowHeight(3, 600);
             g.setRowStatus(4, 7);
         },
         kMarch1, march4, usual},
        {"over subtotals",
         [&](frmbrfbcx& x) {
             query(x, kMarch1, march4);
             // Adds sum rows over column 6 to the list, which the next query must not keep or
             // total.
             x.grdCosts->Subtotal(flexSTSum, 0, 6);
         },
         kMarch1, kMarch3, usual},
        {"over the class totals", [&](frmbrfbcx& x) { x.cbSave_Click(); }, kMarch1, kMarch3, usual},
        {"with a line of the list picked",
         [&](frmbrfbcx& x) {
             query(x, kMarch1, march4);
             x.grdCosts->Select(3, 2);
         },
         kMarch1, kMarch3, usual},
        {"over a line with a very long name",
         [&](frmbrfbcx& x) {
             // The long name is set only for the earlier query; the loop sets the usual name again
             // before the query compared.
             setName(longName);
             query(x, kMarch1, march4);
         },
         kMarch1, march4, usual},
        {"a line with a very long name over short ones", [&](frmbrfbcx& x) { query(x, kMarch1, march4); }, kMarch1,
         march4, longName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setName(usual);
        w = std::make_unique<frmbrfbcx>();
        w->show();
        ASSERT_TRUE(lookUp(QStringLiteral("01")));
        c.before(*w);
        setName(c.name);
        query(*w, c.from, c.to);
        const QStringList again = shown(*w);
        w = std::make_unique<frmbrfbcx>();
        w->show();
        ASSERT_TRUE(lookUp(QStringLiteral("01")));
        query(*w, c.from, c.to);
        const QStringList first = shown(*w);
        ASSERT_GT(first.size(), 2);
        // Runs to the longer of the two lists, comparing a missing row as an empty text, so a row
        // left over from before shows at its index.
        for (qsizetype i = 0; i < std::max(first.size(), again.size()); ++i)
            ASSERT_EQ(i < again.size() ? again[i] : QString(), i < first.size() ? first[i] : QString()) << i;
    }
    setName(usual);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

}  // namespace
