/*
 * Tests for the department doctor workload window, driven through its controls and click handlers
 * against a test store. The fixture opens the window on an all-covering period, and
 * queryAllFeesByPriceClass runs the most common query; UiRecorder captures every message box, and
 * its queued answers stand in for the user. The tests check the grid the window builds against its
 * WorkloadTable and the store's sums, its refusals and failures, printing through FrmPrintPre with
 * columns hidden and restored, export to a workbook, and that column titles fit their columns at
 * two font sizes.
 */
#include "queries/windows/frmQryMoneyDep.h"

#include "support/QtPrinting.h"
#include "QueriesSupport.h"
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "platform/UiServices.h"
#include "platform/Workbook.h"
#include "printing/FrmPrintPre.h"
#include "servers/SQLExcute.h"
#include "support/GridShown.h"
#include "support/ProgramFonts.h"
#include "support/ShownModally.h"
#include "support/WorkbookOnDisk.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test starts from a fresh window, built after the store fixture's SetUp so that it reads the
// fixture's data.
class WorkloadWindow : public QueriesStoreTest
{
protected:
    // The period is set from the start of 2000 to the end of 2099, so that every fixture bill line
    // falls inside it.
    void SetUp() override
    {
        QueriesStoreTest::SetUp();
        w = std::make_unique<frmQryMoneyDep>();
        w->DTPStart->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
        w->DTPEnd->setDateTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    }

    // Sums the charges of one department's bill lines; the department is passed as a bound
    // parameter, not pasted into the SQL.
    Currency storedCharges(const QString& dept)
    {
        Currency sum;
        Recordset rs = store->execute(
            QStringLiteral("select charges from inpbill.dbo.inp_bill_detail where ordered_by = ?"), {dept});
        for (; !rs.Eof(); rs.MoveNext())
            sum += rs.Fields(0).Cur();
        return sum;
    }

    // Every fee of the period (病人费用台帐) by the price list's classes,
    // with nothing told.
    void queryAllFeesByPriceClass()
    {
        // The recorder must stay alive across the click so that any box the query raises is caught
        // and reported.
        UiRecorder ui;
        w->cboCountClass->setCurrentIndex(w->cboCountClass->findText(QStringLiteral("按价表类别")));
        w->OptAllMoney->click();
        w->cmdQuery_Click();
        // A box here means the query was refused or failed; its text is shown to explain the
        // failure.
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    }

    std::unique_ptr<frmQryMoneyDep> w;
};

// The launch department 0301 is shown by name and cannot be edited; the class list starts with 全部.
TEST_F(WorkloadWindow, OpensOnTheLaunchDepartmentAndTheFirstFamily)
{
    EXPECT_EQ(w->txtDept->text(), QStringLiteral("内科一"));
    EXPECT_FALSE(w->txtDept->isEnabled());
    EXPECT_EQ(w->queryDept(), QStringLiteral("0301"));
    EXPECT_EQ(w->cboCountClass->currentText(), QStringLiteral("按核算项目"));
    EXPECT_EQ(w->CobClassName->itemText(0), QStringLiteral("全部"));
    // Before any query the grid holds only the title, sub-title and 合计 placeholder rows, with the
    // sub-title row hidden while one fee kind is ticked.
    EXPECT_EQ(w->grdDetail->Rows(), 3);
    EXPECT_EQ(w->grdDetail->TextMatrix(0, 3), QStringLiteral("药品"));
    EXPECT_EQ(w->grdDetail->TextMatrix(2, 2), QStringLiteral("合计"));
    EXPECT_TRUE(w->grdDetail->RowHidden(1));
}

// After a query the grid must copy the table cell for cell, keep the sub-title row hidden, and end
// with a 总计 row whose 费用小计 equals the department's stored charges.
TEST_F(WorkloadWindow, QueryShowsTheTableAndItsGrandTotalAddsUp)
{
    queryAllFeesByPriceClass();
    const FlexGrid& g = *w->grdDetail;
    const WorkloadTable& t = w->table();
    ASSERT_GT(g.Rows(), 4);
    // Same row count as the table, so the per-cell loop below covers the whole grid.
    ASSERT_EQ(g.Rows(), t.rows());
    for (int r = 0; r < t.rows(); ++r)
        for (int c = 0; c < t.cols(); ++c)
            ASSERT_EQ(g.TextMatrix(r, c), t.text(r, c)) << r << "," << c;
    EXPECT_TRUE(g.RowHidden(2));
    EXPECT_EQ(g.TextMatrix(g.Rows() - 1, 1), QStringLiteral("总计"));
    // The table's subtotalCol locates 费用小计, whose position changes with the family's number of
    // classes.
    EXPECT_EQ(cellAmount(g.TextMatrix(g.Rows() - 1, t.subtotalCol())), storedCharges(QStringLiteral("0301")));
    // The grand total's first class cell is displayed with a decimal point, even where the cell
    // text might lack one.
    EXPECT_TRUE(g.displayText(g.Rows() - 1, 3).contains(QLatin1Char('.')));
}

// The window opens on today, its period ending on the day's last second:
// a line billed at 23:59:59 counts, as does one at 00:00:00; the days either
// side do not.
TEST_F(WorkloadWindow, TodaysPeriodIncludesItsFirstAndLastSecond)
{
    // Lines from yesterday through tomorrow are deleted first, so only the four inserted lines
    // fall near today.
    const QDate today = QDate::currentDate();
    store->execute(QStringLiteral("delete from inpbill.dbo.inp_bill_detail where billing_time >= ? and billing_time < ?"),
                   {QDateTime(today.addDays(-1), QTime(0, 0)), QDateTime(today.addDays(2), QTime(0, 0))});
    const struct
    {
        QDateTime at;
        const char* charges;
    } lines[] = {{QDateTime(today, QTime(0, 0, 0)), "1"},
                 {QDateTime(today, QTime(23, 59, 59)), "20"},
                 {QDateTime(today.addDays(-1), QTime(23, 59, 59)), "300"},
                 {QDateTime(today.addDays(1), QTime(0, 0, 0)), "4000"}};
    // Item numbers 101 to 104 keep the inserted lines apart from one another.
    int item = 100;
    for (const auto& l : lines)
        store->execute(QStringLiteral("insert into inpbill.dbo.inp_bill_detail (item_no, item_class, item_name, amount,"
                                      " costs, charges, billing_time, inp_class, performed_by, patient_id, visit_id,"
                                      " ordered_by, operator_no, rcpt_no, item_red_no, order_no, order_sub_no)"
                                      " values (?, 'A', '青霉素', 1, ?, ?, ?, '01', '1101', 'P0001', 1, '0301', 'N001',"
                                      " '', 0, 0, 0)"),
                       {++item, QString::fromLatin1(l.charges), QString::fromLatin1(l.charges),
                        l.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    // A new window is built so that it takes today as its default period.
    w = std::make_unique<frmQryMoneyDep>();
    EXPECT_EQ(w->DTPEnd->dateTime(), QDateTime(today, QTime(23, 59, 59)));
    queryAllFeesByPriceClass();
    const FlexGrid& g = *w->grdDetail;
    ASSERT_GT(g.Rows(), 3);
    EXPECT_EQ(g.TextMatrix(g.Rows() - 1, 1), QStringLiteral("总计"));
    // Only the lines at 00:00:00 and 23:59:59 today count: 1 + 20 = 21; the 300 of yesterday and
    // the 4000 of tomorrow stay out.
    EXPECT_EQ(cellAmount(g.TextMatrix(g.Rows() - 1, w->table().subtotalCol())), Currency::fromInteger(21));
}

// With no launch department, the first query asks about the whole hospital; No leaves the query
// department empty, Yes sets it to '%', and later queries do not ask again.
TEST_F(WorkloadWindow, WithoutDepartmentTheWholeHospitalIsAskedForOnce)
{
    gLaunch.DeptCode.clear();
    w = std::make_unique<frmQryMoneyDep>();
    // The rebuilt window takes the default period, so the wide period is set again.
    w->DTPStart->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
    w->DTPEnd->setDateTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
    UiRecorder ui;
    ui.queueAnswer(vbNo);
    w->cmdQuery_Click();
    // The question is the only box shown.
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(w->queryDept(), QString());
    ui.clear();
    ui.queueAnswer(vbYes);
    w->cmdQuery_Click();
    EXPECT_EQ(w->queryDept(), QStringLiteral("%"));
    ui.clear();
    w->cmdQuery_Click();
    // The question is not asked again.
    for (const UiRecorder::Shown& s : ui.shown)
        EXPECT_FALSE(s.text.contains(QStringLiteral("全院"))) << s.text.toStdString();
}

// Three refusals, each with its own message box.
TEST_F(WorkloadWindow, RefusalsTellWhatIsWrong)
{
    UiRecorder ui;
    // The only ticked fee kind cannot be cleared.
    w->chkCharge->setChecked(false);
    // Clearing the only ticked fee kind is refused and the tick is put back.
    w->feeKind_Click(w->chkCharge);
    EXPECT_EQ(ui.lastText(), QStringLiteral("至少应选择一个费用！"));
    EXPECT_TRUE(w->chkCharge->isChecked());
    // A period whose end is before its start.
    ui.clear();
    w->DTPEnd->setDateTime(QDateTime(QDate(1999, 1, 1), QTime(0, 0, 0)));
    w->cmdQuery_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("终止时间")));
    // A refused query leaves the grid at its three title rows.
    EXPECT_EQ(w->grdDetail->Rows(), 3);
    // Nothing in the period.
    ui.clear();
    // Start and end now both lie before any fixture line, so the query is valid but finds nothing.
    w->DTPStart->setDateTime(QDateTime(QDate(1990, 1, 1), QTime(0, 0, 0)));
    w->cmdQuery_Click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("没有找到符合条件的记录！"));
}

// When the statistics object cannot be created, the error is reported in a box with no icon (0)
// and the grid keeps its three title rows.
TEST_F(WorkloadWindow, FailingStatisticsAreToldInAPlainBox)
{
    UiRecorder ui;
    ServerTestHooks::setNotCreatable(QString::fromLatin1(SQLExcute::ProgId), true);
    w->cmdQuery_Click();
    ASSERT_FALSE(ui.shown.empty());
    // The first box is checked, and its text must name the object that could not be created.
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("不能创建对象Tarvello.SQLExcute"))) << ui.shown[0].text.toStdString();
    EXPECT_EQ(ui.shown[0].icon, 0);
    EXPECT_EQ(w->grdDetail->Rows(), 3);
}

// A bill line of the department whose amount cannot be read (no number, past
// the money's range, or taking its doctor's sum past it): the table loads
// with the line left out of its sum, and one box names the department and
// period, the table and the field.
TEST_F(WorkloadWindow, AnAmountThatCannotBeReadIsLeftOutOfItsSumAndTold)
{
    // Each case changes the store, then expects the department's total to equal the readable
    // charges plus the change. Setting item 4's charges to 'x' or to 1e16 removes its former 9.5
    // from the sum. Inserting two lines of 5e14 adds the first, while the second overflows the sum
    // and is left out.
    const struct
    {
        const char* plant;
        Currency change;  // of the department's readable charges
        const char* told;
    } cases[] = {
        {"update inpbill.inp_bill_detail set charges = 'x' where patient_id = 'P0001' and item_no = 4",
         -Currency::fromString(QStringLiteral("9.5")), "inpbill.inp_bill_detail.charges：“x”（类型不匹配）"},
        {"update inpbill.inp_bill_detail set charges = 1e16 where patient_id = 'P0001' and item_no = 4",
         -Currency::fromString(QStringLiteral("9.5")),
         "inpbill.inp_bill_detail.charges：“10000000000000000”（溢出）"},
        // Each line converts; the second cannot be added to the first.
        {"insert into inpbill.inp_bill_detail (item_no, item_class, item_name, amount, costs, charges, billing_time,"
         " inp_class, performed_by, patient_id, visit_id, ordered_by, operator_no, rcpt_no, item_red_no, order_no,"
         " order_sub_no) select n, 'A', '青霉素', 1, 1, 5e14, '2024-03-05 00:00:00', '01', '1101', 'P0001', 1,"
         " '0301', 'N001', '', 0, 0, 0 from (select 90 as n union all select 91)",
         Currency::fromString(QStringLiteral("500000000000000")),
         "inpbill.inp_bill_detail.charges：“500000000000000”（溢出）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plant);
        // The expected total is taken before the change, from the store as the fixture left it.
        const Currency readable = storedCharges(QStringLiteral("0301")) + c.change;
        store->execute(QString::fromUtf8(c.plant));
        w = std::make_unique<frmQryMoneyDep>();
        w->DTPStart->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
        w->DTPEnd->setDateTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
        w->cboCountClass->setCurrentIndex(w->cboCountClass->findText(QStringLiteral("按价表类别")));
        w->OptAllMoney->click();
        {
            UiRecorder ui;
            w->cmdQuery_Click();

            // All three faults must be reported in a single box, which names the department, the
            // period and the field with its bad value, and never the costs field.
            ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
            const QString& text = ui.shown[0].text;
            EXPECT_TRUE(text.startsWith(
                QStringLiteral("开单科室内科一(0301)2000-01-01 00:00:00至2099-12-31 23:59:59的费用明细")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("costs"))) << text.toStdString();
            const FlexGrid& g = *w->grdDetail;
            ASSERT_GT(g.Rows(), 4);
            EXPECT_EQ(g.TextMatrix(g.Rows() - 1, 1), QStringLiteral("总计"));
            // The grand total is the readable sum computed above, so the faulty line is left out
            // while the rest still loads.
            EXPECT_EQ(cellAmount(g.TextMatrix(g.Rows() - 1, w->table().subtotalCol())), readable);
        }
        // Each case on the fixture's lines as they were.
        TearDown();
        // TearDown and SetUp restore the fixture's lines and rebuild the window, so each case
        // starts from the original store.
        SetUp();
    }
}

// Ticking costs next to charges shows the sub-title row, with 应收 and 实收 under each class's two
// columns.
TEST_F(WorkloadWindow, BothKindsShowSubTitles)
{
    UiRecorder ui;
    w->ChkCost->setChecked(true);
    w->feeKind_Click(w->ChkCost);
    EXPECT_FALSE(w->grdDetail->RowHidden(1));
    EXPECT_EQ(w->grdDetail->TextMatrix(1, 3), QStringLiteral("应收"));
    EXPECT_EQ(w->grdDetail->TextMatrix(1, 4), QStringLiteral("实收"));
    w->OptAllMoney->click();
    w->cmdQuery_Click();
    EXPECT_GT(w->grdDetail->Rows(), 4);
}

// Print does nothing before a query; after one, the preview is shown with the period in its head
// and the title and grand total in its page texts, and the grid's hidden columns and color are put
// back once it closes.
TEST_F(WorkloadWindow, PrintDrawsTheGridAndGivesItsColumnsBack)
{
    UiRecorder ui;
    {
        // Without a result there is nothing to print.
        ShownModally<FrmPrintPre> none;
        // ShownModally records whether a FrmPrintPre was shown; none must be.
        w->cmdPrint_Click();
        EXPECT_FALSE(none.shown);
    }
    w->OptAllMoney->click();
    w->cmdQuery_Click();
    FlexGrid& g = *w->grdDetail;
    ASSERT_GT(g.Rows(), 4);
    // The hidden state of every column and the grid color are recorded before printing, so that
    // they can be compared after it.
    std::vector<bool> hiddenBefore;
    for (int c = 0; c < g.Cols(); ++c)
        hiddenBefore.push_back(g.ColHidden(c));
    const QColor gridColor = g.GridColor();
    QStringList texts;
    QString pageHead;
    // The callback runs while the preview is open, so it sees the grid as it is while being
    // printed.
    ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
        pageHead = p->PageHead;
        for (const PrintPage& page : p->vsPrint().pages())
            texts << page.texts();
        // On paper: no 科室名称 column.
        EXPECT_TRUE(g.ColHidden(1));
    });
    w->cmdPrint_Click();
    ASSERT_TRUE(preview.shown);
    // The page head writes both ends of the period with two-digit years.
    EXPECT_TRUE(pageHead.startsWith(QStringLiteral("统计时间：00-01-01 00:00:00-99-12-31 23:59:59")));
    EXPECT_TRUE(texts.join(QString()).contains(QStringLiteral("内科一住院病人费用统计——病人费用台帐")));
    // The grand total's 费用小计 as the grid shows it.
    const int subtotal = w->table().subtotalCol();
    // The grand total's 费用小计 must appear on the page exactly as the grid displays it.
    EXPECT_TRUE(texts.contains(g.displayText(g.Rows() - 1, subtotal))) << g.displayText(g.Rows() - 1, subtotal).toStdString();
    for (int c = 0; c < g.Cols(); ++c)
        EXPECT_EQ(g.ColHidden(c), hiddenBefore[size_t(c)]) << c;
    EXPECT_EQ(g.GridColor(), gridColor);
}

// On paper a class, count or share column whose grand total is 0 is left
// out and every other one printed: shares without drugs too, and with both
// kinds each of a class's two columns by its own total.
TEST_F(WorkloadWindow, PrintLeavesOutTheColumnsWhoseGrandTotalIsNothing)
{
    // The cases run in order on one store, so each keeps the changes made by the cases before it.
    // The printed string lists the titles of the columns still shown from column 3 on while the
    // preview is open.
    struct Case {
        const char* what;
        const char* change;   // to the store's bill lines first; nullptr: none
        bool bothKinds;
        const char* printed;  // the titles of the columns from 3 on
    } cases[] = {
        {"one kind", nullptr, false, "西药|检验|治疗|护理|膳食|其他|费用小计|药品比例|(小计)不含材料|药品比例"},
        {"both kinds, 检验 received nothing", "update inpbill.dbo.inp_bill_detail set charges = 0 where item_class = 'C'",
         true, "西药|西药|检验|治疗|治疗|护理|护理|膳食|膳食|其他|其他|费用小计|费用小计"},
        // 检验 has received nothing since the case before.
        {"no drugs, no shares", "delete from inpbill.dbo.inp_bill_detail where item_class = 'A'", false,
         "治疗|护理|膳食|其他|费用小计|(小计)不含材料"},
    };
    UiRecorder ui;
    // The window is shown so that the print button can be clicked with the mouse.
    w->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.change)
            store->execute(QString::fromUtf8(c.change));
        // feeKind_Click applies the checkbox's new state, and the query afterwards rebuilds the
        // grid with it.
        w->ChkCost->setChecked(c.bothKinds);
        w->feeKind_Click(w->ChkCost);
        queryAllFeesByPriceClass();
        FlexGrid& g = *w->grdDetail;
        ASSERT_GT(g.Rows(), 4);
        QStringList printed;
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre*) {
            for (int col = 3; col < g.Cols(); ++col)
                if (!g.ColHidden(col))
                    printed << g.TextMatrix(0, col);
        });
        QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
        ASSERT_TRUE(preview.shown);
        EXPECT_EQ(printed.join(u'|'), QString::fromUtf8(c.printed));
    }
}

// Export writes a single sheet in which grid column c goes to workbook column
// workbookColumnName(c) and row r to row r + 1, starting from grid column 1, so the code column is
// never written.
TEST_F(WorkloadWindow, ExportWritesEveryCellButTheCodeColumn)
{
    QTemporaryDir home;
    // XDG_DATA_HOME points at a temporary directory for the test, and is unset at the end.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    UiRecorder ui;
    {
        // Without a result: the title rows and the placeholder row.
        w->CmdOutToExcel_Click();
        // Before a query the export holds only the three title rows, with 科室名称 in A1 and 合计 in B3.
        WorkbookOnDisk empty(w->lastExport());
        ASSERT_TRUE(empty.isOpen());
        const auto cells = empty.cells(empty.sheets().at(0).second);
        EXPECT_EQ(cells.at(QStringLiteral("A1")).value, QStringLiteral("科室名称"));
        EXPECT_EQ(cells.at(QStringLiteral("B3")).value, QStringLiteral("合计"));
        for (const auto& [ref, cell] : cells)
            EXPECT_LE(ref.mid(1).toInt(), 3) << ref.toStdString();
    }
    w->OptAllMoney->click();
    w->cmdQuery_Click();
    w->CmdOutToExcel_Click();
    ASSERT_FALSE(w->lastExport().isEmpty());
    // After the export the recorder's last entry is the request to open the written file.
    ASSERT_EQ(ui.shown.back().kind, UiRecorder::Shown::OpenDocument);
    EXPECT_EQ(ui.shown.back().text, w->lastExport());
    WorkbookOnDisk book(w->lastExport());
    ASSERT_TRUE(book.isOpen());
    const auto sheets = book.sheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, QStringLiteral("sheet1"));
    const auto cells = book.cells(sheets[0].second);
    const FlexGrid& g = *w->grdDetail;
    int written = 0;
    int numbers = 0;
    // Empty grid cells must be absent or empty in the sheet; any other cell must be present.
    for (int r = 0; r < g.Rows(); ++r)
        for (int c = 1; c < g.Cols(); ++c) {
            const QString ref = workbookColumnName(c) + QString::number(r + 1);
            const auto found = cells.find(ref);
            const QString shown = g.TextMatrix(r, c);
            if (shown.isEmpty()) {
                EXPECT_TRUE(found == cells.end() || found->second.value.isEmpty()) << ref.toStdString();
                continue;
            }
            ASSERT_NE(found, cells.end()) << ref.toStdString();
            ++written;
            // Amounts and counts are numbers a spreadsheet adds up; titles,
            // names and shares stay texts.
            const bool amount = r >= WorkloadTable::FirstResultRow && c > WorkloadTable::ColDoctor
                                && !shown.endsWith(QStringLiteral("％"));
            if (!amount) {
                EXPECT_EQ(found->second.kind, QStringLiteral("text")) << ref.toStdString();
                EXPECT_EQ(found->second.value, shown) << ref.toStdString();
                continue;
            }
            EXPECT_EQ(found->second.kind, QStringLiteral("number")) << ref.toStdString() << " " << shown.toStdString();
            // The value the grid shows, as a decimal: never the binary
            // double's 668.9400000000001 for 668.94.
            EXPECT_EQ(found->second.value.toStdString(), Currency::fromString(shown).toString().toStdString())
                << ref.toStdString();
            // The counts at the end show that the loop actually covered a filled table.
            ++numbers;
        }
    EXPECT_EQ(cells.at(QStringLiteral("A1")).value, QStringLiteral("科室名称"));
    EXPECT_GT(written, 10);
    EXPECT_GT(numbers, 5);
    qunsetenv("XDG_DATA_HOME");
}

// A workstation without a program for workbooks: the nurse is told where
// the file is.
TEST_F(WorkloadWindow, ExportThatNoProgramOpensSaysWhereTheFileIs)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    struct NoProgramOpens : UiRecorder
    {
        // Records the open request as the base recorder does, then reports that no program opened
        // the file.
        bool openDocument(const QString& path) override
        {
            UiRecorder::openDocument(path);
            return false;
        }
    } ui;
    w->OptAllMoney->click();
    w->cmdQuery_Click();
    ui.clear();
    w->CmdOutToExcel_Click();
    ASSERT_FALSE(w->lastExport().isEmpty());
    ASSERT_TRUE(QFileInfo::exists(w->lastExport()));
    // Two entries: the failed open, then an information box titled with the window's name that
    // gives the file's path.
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[1].kind, UiRecorder::Shown::Message);
    EXPECT_EQ(ui.shown[1].icon, vbInformation);
    EXPECT_EQ(ui.shown[1].title, QStringLiteral("科室医生工作量统计"));
    EXPECT_TRUE(ui.shown[1].text.contains(w->lastExport())) << ui.shown[1].text.toStdString();
    qunsetenv("XDG_DATA_HOME");
}

}  // namespace

// Long class titles (and their 应收/实收 sub-titles) are never cut at the
// window's size, in the faces the program draws with, in the desktop's size
// and in a larger one, whichever class family, fees and amounts are asked
// for.
TEST_F(WorkloadWindow, ColumnTitlesFitTheirColumns)
{
    // For point size 0 and 12, each amounts option, every class family and each fee combination,
    // the query is rerun and the title row, plus the sub-title row when both kinds are ticked,
    // must fit their columns.
    UiRecorder ui;
    const struct {
        bool costs, charges;
    } fees[] = {{true, false}, {false, true}, {true, true}};
    for (int pointSize : {0, 12}) {
        const ProgramFonts fonts(pointSize);
        // A new window is built for each font size, so that it takes that size from the start.
        w = std::make_unique<frmQryMoneyDep>();
        w->show();
        for (QRadioButton* amounts : {w->OptAllMoney, w->OptSelfMoney}) {
            amounts->click();
            for (int family = 0; family < w->cboCountClass->count(); ++family) {
                w->cboCountClass->setCurrentIndex(family);
                for (const auto& f : fees) {
                    SCOPED_TRACE(QStringLiteral("%1 pt, %2, %3%4%5")
                                     .arg(w->grdDetail->font().pointSize())
                                     .arg(amounts->text(), w->cboCountClass->currentText(),
                                          f.costs ? QStringLiteral(" 应收") : QString(),
                                          f.charges ? QStringLiteral(" 实收") : QString())
                                     .toStdString());
                    w->ChkCost->setChecked(f.costs);
                    w->chkCharge->setChecked(f.charges);
                    w->cmdQuery_Click();
                    ASSERT_GT(w->grdDetail->Cols(), 4);
                    // The sub-title row is checked only when both kinds are ticked.
                    for (int row = 0; row <= (f.costs && f.charges ? 1 : 0); ++row)
                        EXPECT_TRUE(cellsFitTheirColumns(*w->grdDetail, row)) << "row " << row;
                }
            }
        }
        // The window is released before the fonts object goes out of scope.
        w.reset();
    }
}
