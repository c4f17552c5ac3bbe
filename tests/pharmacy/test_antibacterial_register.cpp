/*
 * Tests the antibacterial register in layers: the AR row checks and time parsing alone, then save,
 * remove and query against the demo store, then the frmPhamKJ window driven through its button
 * handlers, the frmPhamOrderList picker that imports stopped orders, and the print preview.
 * RegisterTest adds store helpers and one Snapshots shared by a test's saves, RegisterWindowTest
 * builds a fresh window for each test, and PickerTest adds drug orders to the visit. The window
 * tests keep the order the window needs: a bed loaded and an operation typed before 新增 makes rows
 * that can be filled and saved. Message boxes go to the recorder, so tests read ui->lastText() and
 * queue answers for confirmations.
 */
#include "pharmacy/AntibacterialRegister.h"
#include "pharmacy/windows/frmPhamKJ.h"
#include "pharmacy/windows/frmPhamOrderList.h"
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "printing/FrmPrintPre.h"

#include "PharmacyTest.h"
#include "support/CellEntries.h"
#include "support/GoldenPages.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/ShownModally.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

namespace AR = AntibacterialRegister;

// A row that passes every check for bed 01, with the stop one day after the start, so a test can
// spoil one cell and see that cell's effect alone; No and ItemNo stay empty until a save gives the
// item number.
AR::Row newRow(const QString& patient = "P0001", const QString& visit = "1")
{
    AR::Row row(AR::Cols);
    row[AR::BedNo] = "01";
    row[AR::Name] = "王建华";
    row[AR::PatientId] = patient;
    row[AR::VisitId] = visit;
    row[AR::Operation] = "阑尾切除术";
    row[AR::Start] = "2024-03-04 08:00";
    row[AR::Stop] = "2024-03-05 08:00";
    row[AR::DrugName] = "头孢曲松钠";
    row[AR::DrugCode] = "Y0002";
    return row;
}

class RegisterTest : public PharmacyTest
{
protected:
    // Reads ItemNO straight from the table rather than through AR::query, so a test also sees what
    // a refused save left behind; the numbers come back as text in the query's order.
    QStringList itemNumbers(const QString& patient = "P0001")
    {
        QStringList numbers;
        Recordset rs = store->execute("select ItemNO from ordadm.SSQYFXKJYW where PatientID = ? order by ItemNO",
                                      {patient});
        for (; !rs.Eof(); rs.MoveNext())
            numbers << rs.Fields(0).Text();
        return numbers;
    }
    // No date range (nullopt) lists every entry of the visit for department 0301.
    std::vector<AR::Row> listed(const QString& patient = "P0001", qint16 visit = 1)
    {
        return AR::query({"0301", patient, visit, std::nullopt});
    }
    // Passed to every save and remove of a test: it holds rows as this workstation read them,
    // keyed by AR::keyOf, and a stored row that no longer matches its snapshot is refused.
    AR::Snapshots snapshots;
};

// Each case spoils one cell of the second of three rows; the first is valid and the third blank.
// An accepted cell lets the check move on to the blank row, so it is refused instead as 第3行 for
// its patient id. The text counts rows from 1 while refused->row is the list index, which is why
// 第2行 goes with row 1.
TEST(RegisterChecks, FirstRowAndCheckThatFailSaysWhat)
{
    struct Case {
        int col;
        const char* text;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {AR::PatientId, "", "第2行，请输入病人ID！"},
        {AR::BedNo, "", "第2行，请输入病人床号！"},
        {AR::Name, "", "第2行，请输入病人姓名！"},
        {AR::Operation, "", "第2行，请输入病人手术名称！"},
        {AR::Start, "", "第2行，请输入抗菌药物使用时间！"},
        {AR::Start, "2024-13-01 08:00", "第2行，抗菌药物使用时间输入错误！"},
        {AR::Stop, "", "第2行，请输入抗菌药物停止时间！"},
        {AR::Stop, "2024-02-30 08:00", "第2行，抗菌药物停止时间输入错误！"},
        {AR::DrugName, "", "第2行，请输入抗菌药物名称！"},
        {AR::SutureTime, "明天", "第2行，拆线时间输入错误！"},
        {AR::SutureTime, "", nullptr},
        {AR::Dose, "", nullptr},
        // A stop before the start is refused naming both; at the start it is
        // a course of no time, which may be.
        {AR::Stop, "2024-03-04 07:59",
         "第2行，抗菌药物停止时间2024-03-04 07:59早于抗菌药物使用时间2024-03-04 08:00，请重新输入！"},
        {AR::Stop, "2024-03-04 08:00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message ? c.message : c.text);
        AR::Row bad = newRow();
        bad[c.col] = QString::fromUtf8(c.text);
        // The valid first row proves a good row is passed over before the spoiled one is reached.
        const std::optional<AR::Refusal> refused = AR::refusal({newRow(), bad, AR::Row(AR::Cols)});
        ASSERT_TRUE(refused.has_value());
        EXPECT_EQ(refused->text, c.message ? QString::fromUtf8(c.message) : QStringLiteral("第3行，请输入病人ID！"));
        EXPECT_EQ(refused->row, c.message ? 1 : 2);
        EXPECT_EQ(refused->col, c.message ? c.col : int(AR::PatientId));
    }
    EXPECT_FALSE(AR::refusal({}).has_value());
}

// Whatever the separators, padding or blanks, a readable time comes back as yyyy-MM-dd HH:mm:
// twelve digits read as date and time, eight as a date at midnight; month 13, hour 25, words and
// the empty text give no time.
TEST(RegisterChecks, TimesAreTakenAsTypedAndShownInOneForm)
{
    const struct {
        const char* typed;
        const char* shown;  // nullptr: no time
    } cases[] = {
        {"2026-12-14 08:00", "2026-12-14 08:00"},
        {"2026/12/14 8:05", "2026-12-14 08:05"},
        {"2026-1-5 8:00", "2026-01-05 08:00"},
        {" 202612140800 ", "2026-12-14 08:00"},
        {"20261214", "2026-12-14 00:00"},
        {"202613140800", nullptr},
        {"2026-12-14 25:00", nullptr},
        {"明天", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> shown = AR::typedDateTime(QString::fromUtf8(c.typed));
        if (c.shown)
            EXPECT_EQ(shown, QString::fromUtf8(c.shown));
        else
            EXPECT_FALSE(shown.has_value());
    }
}

// Numbers count per patient and visit from the highest stored. Traced: two rows get 1 and 2, a
// third gets 3; removing 3 and saving gives 3 again, since the highest is then 2. Removing 2
// leaves 1 and 3, so the next is 4 and the gap at 2 stays.
TEST_F(RegisterTest, ItemNumbersCountOnFromTheVisitsHighest)
{
    std::vector<AR::Row> rows = {newRow(), newRow()};
    AR::save(rows, "0301", snapshots);
    EXPECT_EQ(rows[0][AR::ItemNo], "1");
    EXPECT_EQ(rows[1][AR::ItemNo], "2");
    std::vector<AR::Row> third = {newRow()};
    AR::save(third, "0301", snapshots);
    EXPECT_EQ(itemNumbers(), QStringList({"1", "2", "3"}));

    // The highest freed is given again; one below it is not.
    AR::remove(third[0], "0301", snapshots);
    std::vector<AR::Row> again = {newRow()};
    AR::save(again, "0301", snapshots);
    EXPECT_EQ(again[0][AR::ItemNo], "3");
    AR::remove(rows[1], "0301", snapshots);
    std::vector<AR::Row> next = {newRow()};
    AR::save(next, "0301", snapshots);
    EXPECT_EQ(itemNumbers(), QStringList({"1", "3", "4"}));
    // Another visit of the same patient counts on its own.
    std::vector<AR::Row> otherVisit = {newRow("P0001", "2")};
    AR::save(otherVisit, "0301", snapshots);
    EXPECT_EQ(otherVisit[0][AR::ItemNo], "1");
}

// Two workstations add to one visit, each from what it read: neither takes
// the other's number.
TEST_F(RegisterTest, TwoWorkstationsAddingToOneVisitGetTheirOwnNumbers)
{
    // The two Snapshots stand for two workstations. b's save comes after a stored 1, so it counts
    // on from the store's highest to 2 and 3 instead of also starting at 1.
    AR::Snapshots first, second;
    std::vector<AR::Row> a = {newRow()}, b = {newRow(), newRow()};
    AR::save(a, "0301", first);
    AR::save(b, "0301", second);
    EXPECT_EQ(a[0][AR::ItemNo], "1");
    EXPECT_EQ(b[0][AR::ItemNo], "2");
    EXPECT_EQ(b[1][AR::ItemNo], "3");
}

// A second save of the same row rewrites the stored entry. A suture time emptied in the grid is
// stored as 1900-01-01 in CXSJ and read back as empty, while the start that was not changed stays
// as it was.
TEST_F(RegisterTest, StoredRowsAreRewrittenWithTheirDrugNameAndEmptySutureTime)
{
    std::vector<AR::Row> rows = {newRow()};
    rows[0][AR::SutureTime] = "2024-03-10 09:00";
    AR::save(rows, "0301", snapshots);
    rows[0][AR::DrugName] = "头孢唑林钠";
    rows[0][AR::SutureTime] = "";
    rows[0][AR::Healing] = "愈合";
    AR::save(rows, "0301", snapshots);
    const std::vector<AR::Row> back = listed();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0][AR::DrugName], "头孢唑林钠");
    EXPECT_EQ(back[0][AR::SutureTime], "");
    EXPECT_EQ(back[0][AR::Healing], "愈合");
    EXPECT_EQ(back[0][AR::Start], "2024-03-04 08:00");
    EXPECT_EQ(scalar("select CXSJ from ordadm.SSQYFXKJYW where PatientID = 'P0001'").toDateTime().date(),
              QDate(1900, 1, 1));
}

// A save that cannot write one row writes none: the new row before it gets
// no number, and the grid's rows stay as they were.
TEST_F(RegisterTest, ASaveIsWholeOrNothingAndNeverOverwritesAnotherWorkstation)
{
    std::vector<AR::Row> stored = {newRow()};
    AR::save(stored, "0301", snapshots);

    // Another workstation changes the entry after this one read it.
    AR::Snapshots theirs;
    // Another Snapshots filled from a fresh listing plays the other workstation, whose save of
    // Dose 2g makes this test's snapshot of the row out of date.
    std::vector<AR::Row> theirRows = listed();
    for (const AR::Row& r : theirRows)
        theirs.insert(AR::keyOf(r), r);
    theirRows[0][AR::Dose] = "2g";
    AR::save(theirRows, "0301", theirs);

    // The new row comes first, so the refusal of the second (stale) row also shows that the first
    // got no number and nothing was stored.
    std::vector<AR::Row> mine = {newRow(), stored[0]};
    mine[1][AR::Dose] = "1g";
    const std::vector<AR::Row> before = mine;
    try {
        AR::save(mine, "0301", snapshots);
        FAIL() << "saved over another workstation's change";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Description, "第2行的登记已被其他工作站修改，请重新查询后再保存");
    }
    EXPECT_EQ(mine, before);
    EXPECT_EQ(itemNumbers(), QStringList({"1"}));
    EXPECT_EQ(listed()[0][AR::Dose], "2g");

    // Another department's workstation neither changes nor deletes it.
    EXPECT_THROW(AR::save(theirRows, "0302", theirs), AppError);
    EXPECT_THROW(AR::remove(theirRows[0], "0302", theirs), AppError);
    EXPECT_EQ(itemNumbers(), QStringList({"1"}));
}

// With the range 3/4 to 3/6, an entry starting at 3/4 00:00 is in and one at 3/6 00:01 is already
// out. The 0302 entry and the range filter leave two rows, and No numbers the rows as listed, so
// P0002 is 2. An empty patient with visit 0 lists the whole department.
TEST_F(RegisterTest, QueryListsTheDepartmentsEntriesStartedBetweenTwoMidnights)
{
    std::vector<AR::Row> rows = {newRow(), newRow(), newRow("P0002", "1")};
    rows[0][AR::Start] = "2024-03-04 00:00";
    rows[1][AR::Start] = "2024-03-06 00:01";
    rows[1][AR::Stop] = "2024-03-07 08:00";
    rows[2][AR::Start] = "2024-03-05 12:00";
    rows[2][AR::Stop] = "2024-03-06 08:00";
    AR::save(rows, "0301", snapshots);
    std::vector<AR::Row> elsewhere = {newRow()};
    AR::save(elsewhere, "0302", snapshots);

    const auto range = std::make_pair(QDate(2024, 3, 4), QDate(2024, 3, 6));
    const std::vector<AR::Row> inRange = AR::query({"0301", "", 0, range});
    ASSERT_EQ(inRange.size(), 2u);
    EXPECT_EQ(inRange[0][AR::Start], "2024-03-04 00:00");
    EXPECT_EQ(inRange[1][AR::PatientId], "P0002");
    EXPECT_EQ(inRange[1][AR::No], "2");
    EXPECT_EQ(listed().size(), 2u);
    EXPECT_EQ(AR::query({"0301", "P0001", 1, range}).size(), 1u);
}

class RegisterWindowTest : public RegisterTest
{
protected:
    void SetUp() override
    {
        RegisterTest::SetUp();
        // A new window for each test, destroyed in TearDown before the base resets gLaunch.
        w = std::make_unique<frmPhamKJ>();
    }
    void TearDown() override
    {
        w.reset();
        RegisterTest::TearDown();
    }
    void loadBed(const QString& bed)
    {
        // Shown first so the box can take typed keys; ASSERT_TRUE ends only this helper when the
        // bed is refused.
        w->show();
        ASSERT_TRUE(enterIntoBox(w->mskBedNo, bed));
    }
    QString cell(int row, int col) const { return w->grdOrderList->TextMatrix(row, col); }
    // The times and the drug typed into the row's cells.
    void fillRequired(int row)
    {
        EXPECT_TRUE(enterIntoCell(w->grdOrderList, row, AR::Start, "2024-03-04 08:00"));
        EXPECT_TRUE(enterIntoCell(w->grdOrderList, row, AR::Stop, "2024-03-05 08:00"));
        EXPECT_TRUE(enterIntoCell(w->grdOrderList, row, AR::DrugName, "头孢曲松钠"));
    }
    std::unique_ptr<frmPhamKJ> w;
};

// 新增 refuses first without a patient, then without an operation, and adds no row, so only the
// header is left (Rows() == 1).
TEST_F(RegisterWindowTest, NewRowsNeedAPatientAndAnOperationAndGoBelowTheCurrentRow)
{
    w->CmdNew_Click();
    EXPECT_EQ(ui->lastText(), "请输入病人ID或床号！");
    loadBed("01");
    EXPECT_EQ(w->txtName->text(), "王建华");
    EXPECT_EQ(w->txtDept->text(), "内科一");
    w->CmdNew_Click();
    EXPECT_EQ(ui->lastText(), "请输入手术名称！");
    EXPECT_EQ(w->grdOrderList->Rows(), 1);

    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    // Three rows added at the end, then one with row 2 current: it goes in at row 3. The new row
    // takes No 3 and the row pushed down to 4 keeps its 3, so the numbers are not counted again.
    for (int i = 0; i < 3; ++i) {
        w->grdOrderList->setRow(w->grdOrderList->Rows() - 1);
        w->CmdNew_Click();
    }
    w->grdOrderList->setRow(2);
    w->CmdNew_Click();
    ASSERT_EQ(w->grdOrderList->Rows(), 5);
    EXPECT_EQ(cell(3, AR::No), "3");
    EXPECT_EQ(cell(4, AR::No), "3");
    EXPECT_EQ(cell(3, AR::PatientId), "P0001");
    EXPECT_EQ(cell(3, AR::VisitId), "1");
    EXPECT_EQ(cell(3, AR::Operation), "阑尾切除术");
    EXPECT_EQ(cell(3, AR::ItemNo), "");

    // A bed that finds nobody unloads the patient, though the header stays.
    ui->clear();
    EXPECT_FALSE(enterIntoBox(w->mskBedNo, "99"));
    EXPECT_EQ(ui->lastText(), "空床,请重新输入床号");
    EXPECT_EQ(w->txtName->text(), "王建华");
    w->CmdNew_Click();
    EXPECT_EQ(ui->lastText(), "请输入病人ID或床号！");
}

TEST_F(RegisterWindowTest, SaveQueryDeleteAndClear)
{
    // A query needs a patient or a chosen time.
    w->cmdQuery_Click();
    EXPECT_EQ(ui->lastText(), "请输入病人或者选择查询时间！");
    loadBed("01");
    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    w->CmdNew_Click();
    w->CmdNew_Click();
    // Only row 1 is filled, so the save stops at row 2's start, puts the cursor on that cell and
    // stores neither row.
    fillRequired(1);
    ui->clear();
    w->cmdSave_Click();
    EXPECT_EQ(ui->lastText(), "第2行，请输入抗菌药物使用时间！");
    EXPECT_EQ(w->grdOrderList->Row(), 2);
    EXPECT_EQ(w->grdOrderList->Col(), int(AR::Start));
    EXPECT_TRUE(itemNumbers().isEmpty());
    fillRequired(2);
    w->cmdSave_Click();
    EXPECT_EQ(ui->lastText(), "数据保存成功！");
    EXPECT_EQ(cell(1, AR::ItemNo), "1");
    EXPECT_EQ(cell(2, AR::ItemNo), "2");

    // Only stored rows: 清屏 asks nothing.
    ui->clear();
    // With only stored rows, 清屏 asks nothing and empties both the grid and the patient.
    w->cmdClear_Click();
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(w->grdOrderList->Rows(), 1);
    EXPECT_EQ(w->patientId(), "");

    loadBed("01");
    w->cmdQuery_Click();
    ASSERT_EQ(w->grdOrderList->Rows(), 3);
    w->grdOrderList->setRow(2);
    w->grdOrderList->setRowSel(2);
    // The queued answer decides the delete's confirmation: Cancel keeps the row, OK removes it
    // from the grid and from the table.
    ui->queueAnswer(vbCancel);
    w->cmdDelete_Click();
    EXPECT_EQ(w->grdOrderList->Rows(), 3);
    ui->queueAnswer(vbOK);
    w->cmdDelete_Click();
    EXPECT_EQ(w->grdOrderList->Rows(), 2);
    EXPECT_EQ(itemNumbers(), QStringList({"1"}));

    // A new row makes 清屏 ask; Cancel keeps everything.
    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    w->CmdNew_Click();
    ui->clear();
    ui->queueAnswer(vbCancel);
    w->cmdClear_Click();
    EXPECT_EQ(ui->lastText(), "有未保存的数据，是否清屏？");
    EXPECT_EQ(w->grdOrderList->Rows(), 3);
}

// Times typed into the grid as a nurse types them, keys to the widget with
// the focus: with separators or without, shown in one form; a stop before
// the start is refused at the save, naming both times.
TEST_F(RegisterWindowTest, TimesAreTypedAsPeopleWriteThem)
{
    // Shown and active so that keys sent to the focus widget reach the grid's editor; each typed
    // cell must end its edit on Return.
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    loadBed("01");
    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    w->CmdNew_Click();
    FlexGrid& grid = *w->grdOrderList;
    const auto typeCell = [&](int col, const QString& text) {
        grid.setFocus();
        grid.Select(1, col);
        typeToFocus(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(grid.isEditing());
    };
    typeCell(AR::Start, "2026-12-14 08:00");
    EXPECT_EQ(cell(1, AR::Start), "2026-12-14 08:00");
    EXPECT_EQ(grid.displayText(1, AR::Start), "2026-12-14 08:00");
    // Twelve digits are shown in the one form, and this stop lies before the start, which the save
    // must catch.
    typeCell(AR::Stop, "202612130800");
    EXPECT_EQ(cell(1, AR::Stop), "2026-12-13 08:00");
    typeCell(AR::SutureTime, "2026-12-20 9:30");
    EXPECT_EQ(cell(1, AR::SutureTime), "2026-12-20 09:30");
    typeCell(AR::DrugName, "x");
    // The healing cell's list takes typed text and its Enter as any cell.
    typeCell(AR::Healing, "n");
    EXPECT_EQ(cell(1, AR::Healing), "n");

    ui->clear();
    w->cmdSave_Click();
    // The refusal names both times and puts the cursor in the Stop column; nothing is stored.
    EXPECT_EQ(ui->lastText(), "第1行，抗菌药物停止时间2026-12-13 08:00早于抗菌药物使用时间2026-12-14 08:00，请重新输入！");
    EXPECT_EQ(grid.Col(), int(AR::Stop));
    EXPECT_TRUE(itemNumbers().isEmpty());

    typeCell(AR::Stop, "2026-12-15 08:00");
    w->cmdSave_Click();
    EXPECT_EQ(ui->lastText(), "数据保存成功！");
    const std::vector<AR::Row> rows = listed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][AR::Start], "2026-12-14 08:00");
    EXPECT_EQ(rows[0][AR::Stop], "2026-12-15 08:00");
}

// 查询 keeps the operation typed, and shows the patient's when none is.
TEST_F(RegisterWindowTest, QueryKeepsTheOperationBox)
{
    // Query keeps a typed operation in the box while the row shows the stored one; after 清屏 the
    // empty box takes the patient's stored operation.
    loadBed("01");
    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    w->CmdNew_Click();
    fillRequired(1);
    w->cmdSave_Click();
    typeIntoBox(w->txtDiagonis, "胆囊切除术");
    w->cmdQuery_Click();
    EXPECT_EQ(w->txtDiagonis->text(), "胆囊切除术");
    EXPECT_EQ(cell(1, AR::Operation), "阑尾切除术");

    w->cmdClear_Click();
    loadBed("01");
    w->cmdQuery_Click();
    EXPECT_EQ(w->txtDiagonis->text(), "阑尾切除术");
}

TEST_F(RegisterWindowTest, GridIsInTheWindowsFont)
{
    EXPECT_EQ(w->grdOrderList->font(), w->font());
    EXPECT_EQ(w->grdOrderList->font(), w->mskBedNo->font());
}

class PickerTest : public RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        // Removes the visit's demo orders with status 3 so that only the orders below are stopped
        // ones.
        store->execute("delete from ordadm.orders where patient_id = 'P0001' and visit_id = 1 and order_status = 3");
        // Stopped orders of one visit: an antibacterial drug with three
        // sizes in the catalogue, another drug, one still running and one
        // whose drug the catalogue does not know.
        const char* orders[] = {
            "90|青霉素 80万U|Y0001|80|万U|bid|3",
            "91|硝苯地平片 10mg|Y0006|10|mg|tid|3",
            "92|头孢曲松钠 1g|Y0002|1|g|qd|2",
            "93|自备药|X9999|1|片|qd|3",
            "94|头孢曲松钠 1g|Y0002|0.5|g|qd|3",
        };
        // Each string is order_no|text|code|dosage|unit|frequency|status; every order runs from
        // 3/3 08:00 to 3/5 08:00.
        for (const char* o : orders) {
            const QStringList f = QString::fromUtf8(o).split('|');
            store->execute("insert into ordadm.orders (patient_id, visit_id, order_no, order_sub_no, order_class,"
                           " order_text, order_code, dosage, dosage_unit, frequency, start_time, stop_time,"
                           " order_status, ordered_by) values ('P0001', 1, ?, 1, '药品', ?, ?, ?, ?, ?, ?, ?, ?, '0301')",
                           {f[0].toInt(), f[1], f[2], f[3].toDouble(), f[4], f[5],
                            QDateTime(QDate(2024, 3, 3), QTime(8, 0)), QDateTime(QDate(2024, 3, 5), QTime(8, 0)),
                            f[6].toInt()});
        }
    }
};

// GetOrder lists status-3 drug orders the catalogue knows: 93 (X9999) and the running 92 are left
// out, so ceftriaxone shows once with 94's dose 0.5g. The penicillin row is ticked and its name
// cell carries the colour 255,255,192, and labKJ counts the ticked rows.
TEST_F(PickerTest, StoppedDrugOrdersListedOnceWithAntibacterialsTicked)
{
    frmPhamOrderList picker;
    picker.PatientID = "P0001";
    picker.VisitID = 1;
    picker.GetOrder();
    QStringList names, ticks, doses;
    for (int r = 1; r < picker.grdOrderList->Rows(); ++r) {
        names << picker.grdOrderList->TextMatrix(r, 2);
        ticks << (picker.grdOrderList->isCellTicked(r, 1) ? "1" : "0");
        doses << picker.grdOrderList->TextMatrix(r, 4);
    }
    EXPECT_TRUE(names.contains("青霉素 80万U"));
    EXPECT_EQ(names.count("青霉素 80万U"), 1);
    EXPECT_FALSE(names.contains("自备药"));
    EXPECT_EQ(names.filter("头孢曲松钠").size(), 1);
    const int penicillin = names.indexOf("青霉素 80万U");
    EXPECT_EQ(ticks[penicillin], "1");
    EXPECT_EQ(ticks[names.indexOf("硝苯地平片 10mg")], "0");
    EXPECT_EQ(doses[names.indexOf("头孢曲松钠 1g")], "0.5g");
    EXPECT_EQ(picker.grdOrderList->Cell(6, penicillin + 1, 2).value<QColor>(), QColor(255, 255, 192));
    const int antibacterial = ticks.count("1");
    EXPECT_EQ(picker.labKJ->text(), QStringLiteral("抗菌药品数：%1").arg(antibacterial));

    // 全选 turns every tick over.
    picker.CmdSelect_Click();
    // ticks starts at grid row 1, hence ticks[r - 1].
    for (int r = 1; r < picker.grdOrderList->Rows(); ++r)
        EXPECT_EQ(picker.grdOrderList->isCellTicked(r, 1), ticks[r - 1] == "0") << r;
}

TEST_F(PickerTest, ImportAppendsTheTickedOrdersAsNewRows)
{
    loadBed("01");
    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    w->CmdNew_Click();
    w->CmdNew_Click();
    w->grdOrderList->setRow(1);
    // The picker lists three orders: penicillin, nifedipine and ceftriaxone.
    int listed = 0;
    ShownModally<frmPhamOrderList> picker([&](frmPhamOrderList* p) {
        listed = p->grdOrderList->Rows() - 1;
        p->cmdDR_Click();
    });
    w->cmdDR_Click();
    ASSERT_TRUE(picker.shown);
    EXPECT_TRUE(picker.wasModal);
    EXPECT_EQ(listed, 3);
    ASSERT_EQ(w->grdOrderList->Rows(), 5);
    // The two ticked orders go after the last row, not below current row 1. They are numbered by
    // grid row, take ItemNo 0 and the window's patient and operation, and start when their orders
    // started.
    for (int r = 3; r <= 4; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(cell(r, AR::No), QString::number(r));
        EXPECT_EQ(cell(r, AR::ItemNo), "0");
        EXPECT_EQ(cell(r, AR::BedNo), "01");
        EXPECT_EQ(cell(r, AR::Name), "王建华");
        EXPECT_EQ(cell(r, AR::Operation), "阑尾切除术");
        EXPECT_EQ(cell(r, AR::Start), "2024-03-03 08:00");
    }
    EXPECT_EQ(cell(3, AR::DrugName), "青霉素 80万U");
    EXPECT_EQ(cell(3, AR::DrugCode), "Y0001");
    EXPECT_EQ(cell(4, AR::Dose), "0.5g");
    EXPECT_EQ(cell(4, AR::Frequency), "qd");
    // Imported rows save like typed ones.
    fillRequired(1);
    fillRequired(2);
    w->cmdSave_Click();
    EXPECT_EQ(ui->lastText(), "数据保存成功！");
    EXPECT_EQ(itemNumbers(), QStringList({"1", "2", "3", "4"}));
}

// 导入 pressed again, or the picker opened again after the rows were saved
// and read back, enters no order a second time, and says so.
TEST_F(PickerTest, AnOrderIsEnteredOnce)
{
    loadBed("01");
    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    // Each click of 导入 must add no order already in the grid; the second click finds both there
    // and the message counts 2.
    auto importTwice = [&] {
        ShownModally<frmPhamOrderList> picker([&](frmPhamOrderList* p) {
            QTest::mouseClick(p->cmdDR, Qt::LeftButton);
            QTest::mouseClick(p->cmdDR, Qt::LeftButton);
            p->close();
        });
        w->cmdDR_Click();
        ASSERT_TRUE(picker.shown);
    };
    importTwice();
    ASSERT_EQ(w->grdOrderList->Rows(), 3);
    EXPECT_EQ(cell(1, AR::DrugName), "青霉素 80万U");
    EXPECT_EQ(cell(2, AR::DrugName), "头孢曲松钠 1g");
    EXPECT_EQ(ui->lastText(), "所选医嘱中有2条已在登记表中，没有再次导入。");

    fillRequired(1);
    fillRequired(2);
    // Puts the starts back to the orders' 2024-03-03 08:00, which fillRequired overwrote, before
    // the save.
    EXPECT_TRUE(enterIntoCell(w->grdOrderList, 1, AR::Start, "2024-03-03 08:00"));
    EXPECT_TRUE(enterIntoCell(w->grdOrderList, 2, AR::Start, "2024-03-03 08:00"));
    w->cmdSave_Click();
    ASSERT_EQ(ui->lastText(), "数据保存成功！");
    w->cmdQuery_Click();
    ASSERT_EQ(w->grdOrderList->Rows(), 3);
    ui->clear();
    // After the save and a query, importing again adds no row and stores nothing, leaving items 1
    // and 2.
    importTwice();
    EXPECT_EQ(w->grdOrderList->Rows(), 3);
    EXPECT_EQ(itemNumbers(), QStringList({"1", "2"}));
}

TEST_F(RegisterWindowTest, PrintOutIsTheGridAsShownOnLandscapeA4)
{
    // With no rows, printing shows no preview; the later ShownModally would otherwise see a
    // preview from this call.
    w->cmdPrint_Click();  // an empty register prints nothing
    loadBed("01");
    typeIntoBox(w->txtDiagonis, "阑尾切除术");
    w->CmdNew_Click();
    fillRequired(1);
    EXPECT_TRUE(enterIntoCell(w->grdOrderList, 1, AR::Healing, "愈合"));
    w->dtStartDate->setDate(QDate(2024, 3, 1));
    w->dtEndDate->setDate(QDate(2024, 3, 31));
    std::vector<PrintPage> pages;
    QString head;
    ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
        pages = p->vsPrint().pages();
        head = p->PageHead;
    });
    w->cmdPrint_Click();
    ASSERT_TRUE(preview.shown);
    // The page head is the date range, twenty blanks and the department name; the pages must match
    // the stored golden pages.
    EXPECT_EQ(head, "日期：2024-03-01  至  2024-03-31" + QString(20, ' ') + "科室：内科一");
    EXPECT_TRUE(matchesGolden(pages, "antibacterial_register"));
}

} // namespace
