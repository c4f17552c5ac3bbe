/*
 * Tests the dispensed-prescription rules and the prescription-print window against the fixture's
 * pharmacy store. The pure functions come first: statement builds the procedure call,
 * chineseBodies and westernBody turn listed rows into printed tables, and pageHead builds the page
 * heading. Each is checked on rows made by line. Then the database procedure is run in both call
 * forms. PrescPrintTest drives a frmPrescPrint through bed and id lookups, queries, grid merges
 * and printing, reading message boxes through ui and previews through ShownModally. The window
 * tests rely on order: a patient must be loaded and a kind chosen before cmdQuary_Click lists
 * anything.
 */
#include "pharmacy/DispensedPrescriptions.h"
#include "pharmacy/windows/frmPrescPrint.h"
#include "pharmacy/windows/frmSetClinicPresc.h"
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "printing/FrmPrintPre.h"
#include "servers/SQLExcute.h"

#include "PharmacyTest.h"
#include "support/GoldenPages.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/ShownModally.h"

#include <QCheckBox>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using namespace DispensedPrescriptions;
namespace DP = DispensedPrescriptions;

// Builds one listed row of Cols cells for a given number, date and drug, with quantity 10 and unit
// g unless given. The doctor, seven doses, symptom and usage are fixed so that tests can compare
// headings, and every column not set stays empty.
QStringList line(const QString& no, const QString& date, const QString& name, const QString& qty = "10",
                 const QString& unit = "g")
{
    QStringList row(Cols);
    row[Doctor] = "张建国";
    row[PrescNo] = no;
    row[PrescDate] = date;
    row[DrugName] = name;
    row[Quantity] = qty;
    row[Unit] = unit;
    row[Doses] = "7";
    row[MainSymptom] = "气虚";
    row[Usage] = "水煎服";
    return row;
}

// Chinese prescriptions pass '1' as the last argument and western ones pass '0'. The end date
// gains 23:59:59 so that its whole day falls inside the range.
TEST(DispensedPrescriptionRules, StatementCarriesKindAndTheWholeLastDay)
{
    struct Case {
        bool chinese;
        const char* expected;
    } cases[] = {
        {true, "phamstorenew..up_QryFindPrescDoctor '123456','2024-05-01','2024-05-09 23:59:59','1'"},
        {false, "phamstorenew..up_QryFindPrescDoctor '123456','2024-05-01','2024-05-09 23:59:59','0'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statement("123456", QDate(2024, 5, 1), QDate(2024, 5, 9), c.chinese), QString::fromUtf8(c.expected));
    // A one-day range still runs to 23:59:59 of that day, and the quote in O'1 is doubled to O''1
    // so the id stays one SQL literal.
    EXPECT_EQ(statement("O'1", QDate(2024, 5, 1), QDate(2024, 5, 1), true),
              "phamstorenew..up_QryFindPrescDoctor 'O''1','2024-05-01','2024-05-01 23:59:59','1'");
}

TEST(DispensedPrescriptionRules, ChineseBodiesHoldThreeDrugsALineBetweenHeadingAndUsage)
{
    const QString day = "2024-03-05 09:00:00";
    struct Case {
        int drugs;
        int rows;
    } cases[] = {{1, 3}, {3, 3}, {4, 4}, {7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drugs);
        Rows lines;
        for (int i = 1; i <= c.drugs; ++i)
            lines.push_back(line("1", day, QStringLiteral("药%1").arg(i)));
        const std::vector<Rows> bodies = chineseBodies(lines);
        ASSERT_EQ(bodies.size(), 1u);
        const Rows& body = bodies[0];
        ASSERT_EQ(int(body.size()), c.rows);
        // The heading pairs labels with values and shows only the day of the prescription date.
        EXPECT_EQ(body[0], QStringList({"主症:", "气虚", "剂数:", "7", "开单医生:张建国", "日期:2024-03-05"}));
        // Usage sits in cell 4 of the closing row, and every other cell there is empty.
        EXPECT_EQ(body.back(), QStringList({"", "", "", "", "水煎服", ""}));
        EXPECT_EQ(body[1][0], "药1");
        EXPECT_EQ(body[1][1], "10g");
        // Position of the last drug within its row, counted from 1. For 7 drugs, (7-1)%3+1 = 1, so
        // it sits in cell 0 of the row before usage, and cell 2 stays empty.
        const int inLast = (c.drugs - 1) % 3 + 1;
        EXPECT_EQ(body[body.size() - 2][2 * (inLast - 1)], QStringLiteral("药%1").arg(c.drugs));
        if (inLast < 3) {
            EXPECT_EQ(body[body.size() - 2][2 * inLast], "");
        }
    }
}

// Prescriptions are told apart by their numbers: two written at the same
// moment print as two tables, each with its own heading.
TEST(DispensedPrescriptionRules, PrescriptionsAreSplitByNumberThenByDate)
{
    const QString day = "2024-03-05 09:00:00";
    // 甲 and 乙 share number 1, and 丙 has 2. 丁 and 戊 have no number but the same date, so they join
    // one body. 己 has no number and a later date, so it starts a fourth body.
    const Rows lines = {line("1", day, "甲"), line("1", day, "乙"), line("2", day, "丙"), line("", day, "丁"),
                        line("", day, "戊"), line("", "2024-03-06 09:00:00", "己")};
    const std::vector<Rows> bodies = chineseBodies(lines);
    ASSERT_EQ(bodies.size(), 4u);
    const QStringList firsts = {"甲", "丙", "丁", "己"};
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_EQ(bodies[i][1][0], firsts[int(i)]);
    // 戊 takes the second drug slot, cell 2, of the same row as 丁.
    EXPECT_EQ(bodies[2][1][2], "戊");
}

TEST(DispensedPrescriptionRules, WesternBodyTrimsFormatsMoneyAndDropsTheTime)
{
    QStringList drug = line("1", "2024-03-05 10:00:00", " 阿莫西林胶囊 ", "2", "盒");
    drug[Charges] = "1234.50";
    drug[Dosage] = " 0.5g";
    drug[Frequency] = "tid ";
    QStringList totals(Cols);
    totals[Doctor] = "合计";
    totals[Quantity] = "2";
    totals[Charges] = "1,234.50";
    const Rows body = westernBody({drug, totals});
    ASSERT_EQ(body.size(), 2u);
    // Columns are reordered as day, doctor, name, an empty cell, unit, quantity, charges, dosage
    // and frequency. The name and frequency lose their outer spaces, 1234.50 gains a thousands
    // separator, and the date drops its time.
    EXPECT_EQ(body[0], QStringList({"2024-03-05", "张建国", "阿莫西林胶囊", "", "盒", "2", "1,234.50", " 0.5g", "tid"}));
    // The totals row keeps its label in the doctor column and its already formatted figure, with
    // no date.
    EXPECT_EQ(body[1], QStringList({"", "合计", "", "", "", "2", "1,234.50", "", ""}));
}

// A prescription's date prints as its day; one the store holds none of
// (empty, or the date zero as a list shows it) prints as nothing.
TEST(DispensedPrescriptionRules, DatesPrintAsTheirDayOrNothing)
{
    const struct
    {
        const char* stored;
        const char* printed;
    } cases[] = {{"2024-03-05 10:00:00", "2024-03-05"}, {"2024-03-05", "2024-03-05"}, {"", ""},
                 {"00:00:00", ""}, {"1899-12-30", ""}, {"1899-12-30 08:00:00", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const QStringList drug = line("1", c.stored, "阿莫西林胶囊");
        EXPECT_EQ(westernBody({drug}).at(0).at(0), c.printed);
        // The Chinese heading keeps its 日期: label even when the day prints as nothing.
        EXPECT_EQ(chineseBodies({drug}).at(0).at(0).at(5), QStringLiteral("日期:") + c.printed);
    }
}

TEST(DispensedPrescriptionRules, PageHeadKeepsItsLabelsWithoutAPatient)
{
    // With no patient, the labels and the spaces between them still print, with nothing after each
    // label.
    EXPECT_EQ(pageHead("", "", ""), "住院号：     姓名：       科室：");
    EXPECT_EQ(pageHead("P0001", "王建华", "内科一"), "住院号：P0001     姓名：王建华       科室：内科一");
}

// The dispensing procedure answers both call forms alike, and takes its
// dates as dates: a text that is none is refused, not compared as text.
TEST_F(PharmacyTest, DispensingProcedureInBothCallFormsAndItsDateArguments)
{
    SQLExcute sql;
    // The batch text that statement builds and the procedure call form must give the same two
    // records, field by field.
    Recordset batch = sql.ExecuteSQLText(statement("P0001", QDate(2024, 3, 1), QDate(2024, 3, 5), false));
    Recordset call = sql.ExecuteProcedure(
        "phamstorenew.dbo.up_QryFindPrescDoctor('P0001','2024-03-01','2024-03-05 23:59:59','0')");
    ASSERT_EQ(batch.RecordCount(), 2);
    ASSERT_EQ(call.RecordCount(), 2);
    for (const char* field : {"PrescNo", "phamName", "Quantity", "Charges", "Order_Doctor"})
        EXPECT_EQ(batch.Fields(field).Text(), call.Fields(field).Text()) << field;
    // Charges are read as a Currency, so 7.20 compares as money rather than as text.
    EXPECT_EQ(batch.Fields("Charges").Cur(), Currency::fromString("7.20"));
    // A range of one day holds that whole day.
    EXPECT_EQ(sql.ExecuteSQLText(statement("P0001", QDate(2024, 3, 4), QDate(2024, 3, 4), false)).RecordCount(), 2);
    // Together with the line above, this places both of the patient's records on 2024-03-04.
    EXPECT_EQ(sql.ExecuteSQLText(statement("P0001", QDate(2024, 3, 5), QDate(2024, 3, 5), false)).RecordCount(), 0);
    EXPECT_THROW(sql.ExecuteSQLText("phamstorenew..up_QryFindPrescDoctor 'P0001','x','2024-03-05','0'"), AppError);
}

// Fixture holding one frmPrescPrint. loadId and loadBed show the window and enter a value into a
// lookup box, failing the test when the box refuses it. row reads one grid row as Cols texts.
class PrescPrintTest : public PharmacyTest
{
protected:
    void SetUp() override
    {
        PharmacyTest::SetUp();
        // Set before each test so that every window sees the same hospital name.
        gSysParam.Hospital = "示范医院";
    }
    void loadId(const QString& id)
    {
        w.show();
        ASSERT_TRUE(enterIntoBox(w.mskPatientID, id));
    }
    void loadBed(const QString& bed)
    {
        w.show();
        // On failure, the texts of every box shown so far are printed to help explain the refusal.
        ASSERT_TRUE(enterIntoBox(w.mskBedNo, bed)) << ui->texts().join('|').toStdString();
    }
    QStringList row(int r)
    {
        QStringList cells;
        for (int c = 0; c < Cols; ++c)
            cells << w.vsDetail->TextMatrix(r, c);
        return cells;
    }
    frmPrescPrint w;
};

TEST_F(PrescPrintTest, BedLoadsThePatientAndTheQueryListsHisLinesWithTotals)
{
    loadBed("01");
    EXPECT_EQ(w.txtName->text(), "王建华");
    EXPECT_EQ(w.mskPatientID->text(), "P0001");
    // Loading fills the date range, which ends today.
    EXPECT_EQ(w.dtStartDate->date(), QDate(2024, 2, 28));
    EXPECT_EQ(w.dtEndDate->date(), QDate::currentDate());

    w.OptXY->click();
    w.cmdQuary_Click();
    // The header row, the patient's two western lines and a totals row make 4 grid rows.
    ASSERT_EQ(w.vsDetail->Rows(), 4) << ui->texts().join('|').toStdString();
    EXPECT_EQ(row(1).mid(0, 8), QStringList({"张建国", "100001", "2024-03-04 10:00:00", "阿莫西林胶囊",
                                             "0.25g*24粒", "盒", "2", "7.20"}));
    EXPECT_TRUE(w.vsDetail->IsSubtotal(3));
    EXPECT_EQ(w.vsDetail->TextMatrix(3, Quantity), "3");
    // The totals row sums the quantities 2+1 = 3 and the charges 7.20+5.00 = 12.20.
    EXPECT_EQ(w.vsDetail->TextMatrix(3, Charges), "12.20");
    EXPECT_TRUE(row(3).contains("合计"));
    // The western listing hides doses and shows dosage. The Chinese listing below shows doses and
    // hides frequency.
    EXPECT_TRUE(w.vsDetail->ColHidden(Doses));
    EXPECT_FALSE(w.vsDetail->ColHidden(Dosage));

    // The other kind empties the list until it is asked for.
    w.OptZY->click();
    EXPECT_EQ(w.vsDetail->Rows(), 1);
    loadId("P0002");
    EXPECT_EQ(w.txtName->text(), "李秀英");
    // Loading by id also fills the bed box.
    EXPECT_FALSE(w.mskBedNo->text().isEmpty());
    w.cmdQuary_Click();
    ASSERT_EQ(w.vsDetail->Rows(), 4) << ui->texts().join(QChar(124)).toStdString();
    EXPECT_EQ(w.vsDetail->TextMatrix(1, MainSymptom), "气阴两虚");
    EXPECT_FALSE(w.vsDetail->ColHidden(Doses));
    EXPECT_TRUE(w.vsDetail->ColHidden(Frequency));
    // No message box opened at any point in the test.
    EXPECT_TRUE(ui->shown.empty());
}

// A nurse types the bed into the box the window opens with and presses
// Enter: the patient loads, in both prescription windows.
TEST_F(PharmacyTest, EnterInTheBedBoxLoadsThePatient)
{
    const struct {
        const char* name;
        std::function<QWidget*()> open;
        std::function<QString(QWidget*)> shownName;
    } cases[] = {
        {"frmPrescPrint", [] { return new frmPrescPrint; },
         [](QWidget* w) { return static_cast<frmPrescPrint*>(w)->txtName->text(); }},
        {"frmSetClinicPresc", [] { return new frmSetClinicPresc; },
         [](QWidget* w) { return static_cast<frmSetClinicPresc*>(w)->lblName->text(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each window is created fresh, shown and made active, so the typed text reaches whichever
        // box has the focus when it opens.
        std::unique_ptr<QWidget> w(c.open());
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        typeToFocus("01");
        pressKey(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(c.shownName(w.get()), "王建华");
        EXPECT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    }
}

TEST_F(PrescPrintTest, LookupsThatFindNobodyAndQueriesThatFindNothing)
{
    w.show();
    // Bed 99 is refused with a message and leaves no patient loaded.
    EXPECT_FALSE(enterIntoBox(w.mskBedNo, "99"));
    EXPECT_EQ(ui->lastText(), "空床,请重新输入床号");
    EXPECT_FALSE(w.patient().isLoaded());

    loadBed("01");
    ui->clear();
    // An unknown id is refused without a box. The earlier name stays on screen, yet the patient
    // counts as not loaded, so the query lists only the header row.
    EXPECT_FALSE(enterIntoBox(w.mskPatientID, "NOSUCH"));
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(w.txtName->text(), "王建华");
    EXPECT_FALSE(w.patient().isLoaded());
    w.cmdQuary_Click();
    EXPECT_EQ(w.vsDetail->Rows(), 1);
    EXPECT_TRUE(ui->shown.empty());

    // A range without prescriptions says so and keeps the list shown. The
    // refused id holds the focus until its box is emptied.
    typeIntoBox(w.mskPatientID, QString());
    loadBed("01");
    w.OptXY->click();
    w.cmdQuary_Click();
    ASSERT_EQ(w.vsDetail->Rows(), 4);
    // A range in 2020 holds no prescriptions. The message appears and the 4 rows from the previous
    // query stay.
    w.dtStartDate->setDate(QDate(2020, 1, 1));
    w.dtEndDate->setDate(QDate(2020, 1, 2));
    w.cmdQuary_Click();
    EXPECT_EQ(ui->lastText(), "该病人没有处方!");
    EXPECT_EQ(w.vsDetail->Rows(), 4);

    // With the bed box emptied after the lookup, the query does nothing.
    typeIntoBox(w.mskBedNo, QString());
    w.cmdQP->click();
    w.cmdQuary_Click();
    EXPECT_EQ(w.vsDetail->Rows(), 1);
}

// A prescription's doctor, number and date show once over its lines; a
// doctor's two prescriptions share the doctor only, and a number repeated
// under another doctor is not merged.
TEST_F(PrescPrintTest, DoctorNumberAndDateMergeOnlyWithinTheColumnsToTheirLeft)
{
    // Rows 1-3 share doctor 张. Rows 1-2 share number 1 and date d1. Rows 3 and 4 share number 2
    // and date d2 but differ in doctor.
    const QStringList lines[] = {{"张", "1", "d1"}, {"张", "1", "d1"}, {"张", "2", "d2"}, {"李", "2", "d2"}};
    w.vsDetail->setRows(5);
    for (int r = 1; r <= 4; ++r)
        for (int c = 0; c < 3; ++c)
            w.vsDetail->setTextMatrix(r, c, lines[r - 1][c]);
    // Merges are recomputed from the cells set directly above, with no query involved.
    w.vsDetail->refreshMerges();
    const FlexGridPicture picture = w.vsDetail->picture();
    auto span = [&](int row, int col) { return picture.cells[size_t(row)][size_t(col)].rowSpan; };
    EXPECT_EQ(span(1, DP::Doctor), 3);
    EXPECT_EQ(span(1, DP::PrescNo), 2);
    EXPECT_EQ(span(1, DP::PrescDate), 2);
    // Number 2 is not merged across rows 3 and 4 because their doctors differ, and the date
    // follows the number.
    EXPECT_EQ(span(3, DP::PrescNo), 1);
    EXPECT_EQ(span(4, DP::PrescNo), 1);
    EXPECT_EQ(span(3, DP::PrescDate), 1);
}

TEST_F(PrescPrintTest, PrintOutsOfBothKinds)
{
    w.cmdPrint_Click();  // nothing listed: nothing to print
    for (bool chinese : {true, false}) {
        SCOPED_TRACE(chinese);
        (chinese ? w.OptZY : w.OptXY)->click();
        loadId(chinese ? "P0002" : "P0001");
        w.cmdQuary_Click();
        std::vector<PrintPage> pages;
        QString head;
        // The preview opens modally, and the handler copies its pages and heading while it is
        // shown.
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
            pages = p->vsPrint().pages();
            head = p->PageHead;
        });
        w.cmdPrint_Click();
        ASSERT_TRUE(preview.shown);
        EXPECT_EQ(head, chinese ? "住院号：P0002     姓名：李秀英       科室：内科一"
                                : "住院号：P0001     姓名：王建华       科室：内科一");
        // Each kind's pages are compared with that kind's stored golden pages.
        EXPECT_TRUE(matchesGolden(pages, chinese ? "dispensed_prescriptions_chinese" : "dispensed_prescriptions_western"));
    }
    // A ticked 小处方 has no layout: nothing is shown.
    w.chkCFQ->setChecked(true);
    ShownModally<FrmPrintPre> none;
    w.cmdPrint_Click();
    // Pending events run so that any preview queued by the click would be caught before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(none.shown);
    EXPECT_TRUE(ui->shown.empty());
}

} // namespace

// A dispensed line whose quantity or amount cannot be read: the patient's
// lines are listed with it blank and the totals of the others, and one box
// names the patient, the table and the field.
TEST_F(PrescPrintTest, AFigureThatCannotBeReadIsBlankAndTold)
{
    // Each case spoils one field of the 阿莫西林胶囊 line. The totals then cover the other line's
    // quantity 1 and charges 5.00, plus whichever field of the spoiled line still reads. That
    // gives 2+1 = 3 when charges fail, and 7.20+5.00 = 12.20 when quantity fails.
    const struct
    {
        const char* spoiled;
        const char* told;
        const char* quantity;  // the totals of the lines read
        const char* charges;
    } cases[] = {
        {"charges = 'x'", "phamstorenew.presc_detail.charges：“x”（类型不匹配）", "3", "5.00"},
        {"charges = 1e16", "phamstorenew.presc_detail.charges：“10000000000000000”（溢出）", "3", "5.00"},
        {"quantity = 'x'", "phamstorenew.presc_detail.quantity：“x”（类型不匹配）", "1", "12.20"},
    };
    loadBed("01");
    w.OptXY->click();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoiled);
        // Each case first restores quantity 2 and charges 7.2, so only the field named in the case
        // is spoiled.
        store->execute(QStringLiteral("update phamstorenew.presc_detail set quantity = 2, charges = 7.2"
                                      " where pham_name = '阿莫西林胶囊'"));
        store->execute(QStringLiteral("update phamstorenew.presc_detail set ") + QString::fromUtf8(c.spoiled)
                       + QStringLiteral(" where pham_name = '阿莫西林胶囊'"));
        ui->clear();
        w.cmdQuary_Click();
        // Exactly one box is shown, and it names the patient and id first.
        ASSERT_EQ(ui->shown.size(), 1u) << ui->texts().join('|').toStdString();
        const QString& text = ui->shown[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("病人王建华(P0001)"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
        ASSERT_EQ(w.vsDetail->Rows(), 4);
        // The spoiled line is still listed, with the unreadable figure left blank.
        EXPECT_EQ(w.vsDetail->TextMatrix(1, DrugName), "阿莫西林胶囊");
        EXPECT_TRUE(w.vsDetail->IsSubtotal(3));
        EXPECT_EQ(w.vsDetail->TextMatrix(3, Quantity), c.quantity);
        EXPECT_EQ(w.vsDetail->TextMatrix(3, Charges), c.charges);
    }
}
