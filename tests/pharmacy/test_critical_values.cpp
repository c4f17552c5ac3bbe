#include "core/LoginIni.h"
#include "pharmacy/CriticalValues.h"
#include "pharmacy/windows/frmWJZSD.h"
#include "platform/AppPaths.h"
#include "platform/FlexGrid.h"
#include "platform/VbValue.h"

#include "PharmacyTest.h"
#include "support/GridShown.h"
#include "support/MouseClicks.h"
#include "support/ProgramFonts.h"
#include "support/WorkbookOnDisk.h"

#include <QComboBox>
#include <QPushButton>
#include <QDateEdit>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The demo store kept in a folder, so that the direct connection reaches its
// laboratory database, with the login file of the program folder naming it.
class CriticalValuesTest : public PharmacyTest
{
protected:
    void SetUp() override
    {
        PharmacyTest::SetUp();
        ASSERT_TRUE(storeDir.isValid() && programDir.isValid());
        auto folderStore = SqliteConnection::open(storeDir.path());
        Schema::create(*folderStore);
        buildDemoHospital(*folderStore, demoNow());
        store = folderStore;
        Database::install(store);
        setProgramFolderForTests(programDir.path());
        setSystemLoginIniPathForTests(programDir.filePath("none.ini"));
        writeLoginIni("SQLS=(EMBEDDED)\nSQLDB=lab_db\n");
        w = std::make_unique<frmWJZSD>();
        w->exportFolder = programDir.filePath("export");
        w->dtStartDate->setDate(QDate(2024, 3, 4));
        w->dtEndDate->setDate(QDate(2024, 3, 5));
    }
    void TearDown() override
    {
        w.reset();
        setProgramFolderForTests(QString());
        setSystemLoginIniPathForTests(QString());
        resetLoginIni();
        PharmacyTest::TearDown();
    }
    void writeLoginIni(const QByteArray& text)
    {
        QFile f(programDir.filePath("QXLOGIN.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        // Only its owner may write it, whatever the umask, or it is refused.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    }
    QStringList column(int c)
    {
        QStringList cells;
        for (int r = 1; r < w->VsfCharge->Rows(); ++r)
            cells << w->VsfCharge->TextMatrix(r, c);
        return cells;
    }
    // 检验 or 检查 clicked, the department typed and 查询 clicked.
    void query(bool lab, const QString& dept = QString())
    {
        w->show();
        clickIndicator(lab ? w->OptJY : w->OptJC);
        typeIntoBox(w->Comdept, dept);
        QTest::mouseClick(w->cmdQuery, Qt::LeftButton);
    }

    QTemporaryDir storeDir, programDir;
    std::unique_ptr<frmWJZSD> w;
};

TEST_F(CriticalValuesTest, DepartmentListStartsEmptyThenCodeAndName)
{
    ASSERT_GT(w->Comdept->count(), 1);
    EXPECT_EQ(w->Comdept->itemText(0), "");
    EXPECT_GE(w->Comdept->findText("0301|内科一"), 1);
}

TEST_F(CriticalValuesTest, ExaminationsOfTheWardInFinalStatesWithPatientsWhoLeft)
{
    query(false);
    EXPECT_EQ(w->VsfCharge->Cols(), 16);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(column(7), QStringList({"胸部正位片", "腹部B超", "腹部B超"}));
    // The patient who has left is listed without a bed; ages by calendar year.
    EXPECT_EQ(column(3), QStringList({"01", "", "03"}));
    EXPECT_EQ(column(6)[0], QString::number(QDate::currentDate().year() - 1958));
    EXPECT_EQ(column(4)[1], "冯大海");

    struct Case {
        const char* dept;
        int lines;
    } cases[] = {{"", 3}, {"0301|内科一", 2}, {"0302|内科二", 1}, {"0303|不存在", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dept);
        query(false, QString::fromUtf8(c.dept));
        EXPECT_EQ(w->VsfCharge->Rows() - 1, c.lines);
    }
    // A range of one day covers that day from midnight to its last second.
    w->dtStartDate->setDate(QDate(2024, 3, 5));
    query(false);
    EXPECT_EQ(column(2), QStringList({"P0003"}));
    EXPECT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
}

// A report's date shows as a stored date-time does: the date alone at
// midnight; an age needs a birth date that is neither missing nor the date
// zero.
TEST_F(CriticalValuesTest, ReportDatesAndAgesOfExaminations)
{
    store->execute("delete from exam.exam_appoints");
    struct Case
    {
        const char* reported;
        QVariant birth;
        const char* reportText;
        QString age;
    };
    const Case cases[] = {
        {"2024-03-04 10:30:05", "1958-06-01 00:00:00", "2024-03-04 10:30:05",
         QString::number(QDate::currentDate().year() - 1958)},
        {"2024-03-05 00:00:00", "1899-12-30 00:00:00", "2024-03-05", ""},
        {"2024-03-05 23:59:59", QVariant(), "2024-03-05 23:59:59", ""},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString no = QStringLiteral("X%1").arg(i);
        store->execute("insert into exam.exam_appoints (exam_no, patient_id, visit_id, report_date, perform_flag,"
                       " patient_source, req_dept, name, birth_date) values (?, 'P0001', 1, ?, '1', '病房', '0301', '甲', ?)",
                       {no, cases[i].reported, cases[i].birth});
        store->execute("insert into exam.exam_report (exam_no, result_date, result_status) values (?, ?, 'D')",
                       {no, QStringLiteral("2024-03-05 10:00:0%1").arg(i)});
    }
    query(false);
    ASSERT_EQ(w->VsfCharge->Rows() - 1, int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].reported);
        EXPECT_EQ(w->VsfCharge->TextMatrix(i + 1, 1), cases[i].reportText);
        EXPECT_EQ(w->VsfCharge->TextMatrix(i + 1, 6), cases[i].age);
    }
}

// The examinations' texts show as the set read whole reads them, whatever
// their bytes: two-, three- and four-byte characters, a leading byte-order
// mark, malformed and surrogate sequences, a long text, a number stored in
// a text column, an empty text and Null, in every text column the lines
// show, a line's cells staying in their columns. So do report dates stored
// with a time, at midnight, without a time or in another form, and ages of
// birth dates in those forms, the date zero and Null.
TEST_F(CriticalValuesTest, StoredTextsShowAsTheSetReadsThem)
{
    store->execute("delete from exam.exam_appoints");
    store->execute("delete from exam.exam_report");
    const char* const texts[] = {
        "'甲'", "'𝄞乐谱😀'", "char(65279) + 'ab'", "cast(X'C0AF' as text)", "cast(X'EDA080' as text)",
        "cast(X'E4B8FE' as text)", "cast(X'61FF62E4B8' as text)", "'ABCDEFGHIJKLMNOPQRST-0123456789'", "123",
        "''", "null", "'床位费（单人间）'",
    };
    const char* const reported[] = {"2024-03-04 10:30:05", "2024-03-04 00:00:00", "2024-03-05",
                                    "2024-03-05 23:59:59", "2024-03-04T08:00:00"};
    const struct
    {
        const char* day;  // nullptr: Null
        int year;         // 0: no age
    } births[] = {{"1958-06-01 00:00:00", 1958}, {"1899-12-30 00:00:00", 0}, {nullptr, 0},
                  {"1961-06-01", 1961}, {"2000-02-29 12:00:00", 2000}, {"1899-12-30", 0}, {"1970-01-01 08:00:00", 1970}};
    const int n = int(std::size(texts));
    // Each line takes the texts in turn from its own start, so every column
    // meets every text and a column's neighbours differ from it.
    for (int i = 0; i < n; ++i) {
        auto text = [&](int column) { return QString::fromUtf8(texts[(i + column) % n]); };
        const QString no = QStringLiteral("H%1").arg(i, 2, 10, QLatin1Char('0'));
        store->execute(QStringLiteral("insert into exam.exam_appoints (exam_no, patient_id, visit_id, report_date,"
                                      " perform_flag, patient_source, req_dept, name, sex, exam_sub_class, birth_date)"
                                      " values (?, %1, 1, ?, '1', '病房', '0301', %2, %3, %4, ?)")
                           .arg(text(0), text(1), text(2), text(3)),
                       {no, QString::fromLatin1(reported[i % std::size(reported)]),
                        births[i % std::size(births)].day ? QVariant(QString::fromLatin1(births[i % std::size(births)].day))
                                                          : QVariant()});
        store->execute(QStringLiteral("insert into exam.exam_report (exam_no, result_date, result_status,"
                                      " exam_para, reporter, JSRName, Memo) values (?, ?, 'D', %1, %2, %3, %4)")
                           .arg(text(4), text(5), text(6), text(7)),
                       {no, QStringLiteral("2024-03-05 10:00:%1").arg(i, 2, 10, QLatin1Char('0'))});
    }
    query(false);
    ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    ASSERT_EQ(w->VsfCharge->Rows() - 1, n);

    const CriticalValues::Statement s =
        CriticalValues::examStatement(w->dtStartDate->date(), w->dtEndDate->date(), QString());
    Recordset rs = store->execute(s.sql, s.params);
    const struct
    {
        int col;
        const char* field;
    } shown[] = {{1, "report_date"}, {2, "Patient_Id"}, {4, "Name"}, {5, "sex"}, {7, "exam_sub_class"},
                 {8, "exam_para"}, {9, "reporter"}, {10, "JSRName"}, {11, "Memo"}};
    for (int row = 1; row <= n; ++row, rs.MoveNext()) {
        ASSERT_FALSE(rs.Eof());
        for (const auto& c : shown) {
            SCOPED_TRACE(QStringLiteral("line %1 %2").arg(row).arg(c.field).toStdString());
            EXPECT_EQ(w->VsfCharge->TextMatrix(row, c.col), textOrEmpty(rs.Fields(QString::fromLatin1(c.field)).Value()));
        }
        const int born = births[(row - 1) % std::size(births)].year;
        EXPECT_EQ(w->VsfCharge->TextMatrix(row, 6), born ? QString::number(QDate::currentDate().year() - born) : "")
            << row;
        for (int col = 12; col < w->VsfCharge->Cols(); ++col)
            EXPECT_EQ(w->VsfCharge->TextMatrix(row, col), "") << row << ' ' << col;
    }
    // What the table holds, spelled out for a few: the set's reading is no
    // check of itself.
    EXPECT_EQ(w->VsfCharge->TextMatrix(1, 4), QString::fromUtf8("𝄞乐谱😀"));
    EXPECT_EQ(w->VsfCharge->TextMatrix(2, 4), QString::fromUtf8("\xEF\xBB\xBF" "ab"));
    EXPECT_EQ(w->VsfCharge->TextMatrix(1, 2), "甲");
    EXPECT_EQ(w->VsfCharge->TextMatrix(1, 11), "ABCDEFGHIJKLMNOPQRST-0123456789");
    EXPECT_EQ(w->VsfCharge->TextMatrix(2, 11), "123");
    EXPECT_EQ(w->VsfCharge->TextMatrix(1, 1), "2024-03-04 10:30:05");
    EXPECT_EQ(w->VsfCharge->TextMatrix(2, 1), "2024-03-04");
    EXPECT_EQ(w->VsfCharge->TextMatrix(3, 1), "2024-03-05");
}

TEST_F(CriticalValuesTest, LaboratoryValuesInsideAWarningRangeWithGapsShownEmpty)
{
    query(true);
    EXPECT_EQ(w->VsfCharge->Cols(), 22);
    EXPECT_EQ(w->VsfCharge->TextMatrix(0, 17), "下限");
    EXPECT_EQ(w->VsfCharge->TextMatrix(0, 18), "上限");
    ASSERT_EQ(column(11), QStringList({"K", "HGB", "GLU", "GLU"})) << ui->texts().join('|').toStdString();
    EXPECT_EQ(column(13), QStringList({"6.8", "45", "1.9", "25.6"}));
    // The recheck's text is empty: its number shows.
    EXPECT_EQ(column(14), QStringList({"6.6", "", "", ""}));
    EXPECT_EQ(column(17), QStringList({"6.20", "0.00", "0.00", "22.20"}));
    EXPECT_EQ(column(18), QStringList({"99.00", "50.00", "2.80", "99.00"}));
    EXPECT_EQ(column(2), QStringList({"住院", "住院", "住院急诊", "住院"}));
    EXPECT_EQ(column(7)[0], "内科一");
    // No age, no reader: empty cells, and the lines after them still come.
    EXPECT_EQ(column(5)[1], "");
    EXPECT_EQ(column(20)[3], "");
    EXPECT_EQ(column(21)[3], "");
    EXPECT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();

    query(true, "0302|内科二");
    EXPECT_EQ(column(11), QStringList({"GLU"}));
}

// A report or read time the laboratory stored as the zero date (its "none")
// shows empty, not as 1899-12-30; the other dates of the line still show.
TEST_F(CriticalValuesTest, LaboratoryTimesStoredAsTheZeroDateShowEmpty)
{
    store->execute("update lab_db.UT_Check_Patient set date_report = '1899-12-30 00:00:00'");
    store->execute("update lab_db.ut_system_message set read_time = '1899-12-30 00:00:00'");
    query(true);
    ASSERT_EQ(column(11).size(), 4) << ui->texts().join('|').toStdString();
    for (int c : {10, 21})
        EXPECT_EQ(column(c), QStringList(4)) << c;
    for (const QString& tested : column(1))
        EXPECT_TRUE(tested.startsWith(QStringLiteral("2024-03-0"))) << tested.toStdString();
}

// One failure, one box: it says what failed, names the file and what to
// write in it.
TEST_F(CriticalValuesTest, ALaboratoryConnectionThatFailsIsToldInOneBoxNamingTheFile)
{
    const struct {
        const char* name;
        const char* file;  // nullptr: no login file at all
        const char* title;
        const char* lead;
    } cases[] = {
        {"no file", nullptr, "配置文件错误", "没有找到配置文件"},
        {"unknown database", "SQLS=(EMBEDDED)\nSQLDB=nolab\n", "Nuvarel", "不期望的错误: "},
        {"no server", "SQLDB=lab_db\n", "Nuvarel", "不期望的错误: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->clear();
        QFile::remove(programDir.filePath("QXLOGIN.ini"));
        resetLoginIni();
        if (c.file)
            writeLoginIni(c.file);
        query(true);
        ASSERT_EQ(ui->shown.size(), 1u) << ui->texts().join('|').toStdString();
        const UiRecorder::Shown& box = ui->shown[0];
        EXPECT_EQ(box.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8(c.lead))) << box.text.toStdString();
        for (const QString& named : {programDir.filePath("QXLOGIN.ini"), QStringLiteral("SQLS="), QStringLiteral("(EMBEDDED)"),
                                     QStringLiteral("SQLDB="), QStringLiteral("LAB_DB"), QStringLiteral("SQLU="),
                                     QStringLiteral("SQLP=")})
            EXPECT_TRUE(box.text.contains(named)) << box.text.toStdString();
        EXPECT_EQ(w->VsfCharge->Rows(), 1);
    }
    // The window is still of use: the examinations come as before.
    ui->clear();
    query(false);
    EXPECT_EQ(w->VsfCharge->Rows(), 4);
}

// The limits of a warning range show as Format writes each value, however
// often a value comes again, next to its neighbours or after others: at the
// rounding edges of two places, of either sign, -0 beside 0, large, tiny,
// whole numbers and texts of numbers beside the number of the same value.
TEST_F(CriticalValuesTest, WarningLimitsShowAsFormatWritesThem)
{
    const QStringList names = {"Test_Date", "Patient_Kind", "Patient_Code", "Name", "Age", "sex", "require_bm",
                               "bed_no", "require_doctor", "date_report", "Item_Code", "Item_Name", "testvalue",
                               "fcjg", "text_range", "text_danwei", "number_1", "number_2", "reporter", "reader",
                               "read_time"};
    const QVariant limits[] = {2.675, 2.675, 2.665, -2.675, 0.005, 0.015, -0.005, 0.0, -0.0, 0.0, 1e15, 123456789.125,
                               4.9e-324, 1e-7, qlonglong(3), QStringLiteral("3"), 3.0, QVariant(), 2.675, -0.0,
                               QStringLiteral(" 7.005 "), 99.995, 99.995, 0.125, 0.135};
    std::vector<std::vector<QVariant>> rows;
    for (size_t i = 0; i < std::size(limits); ++i) {
        std::vector<QVariant> row(size_t(names.size()), QVariant(QStringLiteral("x")));
        row[16] = limits[i];
        row[17] = limits[(i + 5) % std::size(limits)];
        rows.push_back(row);
    }
    Recordset rs(names, rows);
    CriticalValues::LabLines lines;
    for (; !rs.Eof(); rs.MoveNext())
        lines.add(rs);
    const std::vector<CriticalValues::LabResult> read = lines.takeRows();
    ASSERT_EQ(read.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        for (int at : {16, 17}) {
            const QVariant& v = rows[i][size_t(at)];
            SCOPED_TRACE(QStringLiteral("line %1 field %2: %3").arg(i).arg(at).arg(v.toString()).toStdString());
            EXPECT_EQ(CriticalValues::LabLines::cellText(read[i], at + 1),
                      v.isNull() ? QString() : Format(v, QStringLiteral("#0.00")));
        }
    }
}

// The window keeps the embedded store's connection between queries: a
// query after another still shows what the store holds by then, and a login
// file changed in between is the one the next query goes by.
TEST_F(CriticalValuesTest, LaboratoryQueryAgainFollowsTheStoreAndTheLoginFile)
{
    query(true);
    ASSERT_EQ(column(13), QStringList({"6.8", "45", "1.9", "25.6"})) << ui->texts().join('|').toStdString();
    store->execute("update lab_db.ut_check_result set test_value2 = '7.3' where ybh = 'SH0001' and item_code = 'K'");
    store->execute("delete from lab_db.ut_check_result where item_code = 'HGB'");
    query(true);
    EXPECT_EQ(column(13), QStringList({"7.3", "1.9", "25.6"}));

    writeLoginIni("SQLS=(EMBEDDED)\nSQLDB=nolab\n");
    query(true);
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown[0].text.startsWith("不期望的错误: "));
    EXPECT_EQ(w->VsfCharge->Rows(), 1);

    ui->clear();
    writeLoginIni("SQLS=(EMBEDDED)\nSQLDB=lab_db\n");
    query(true);
    EXPECT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    EXPECT_EQ(column(11), QStringList({"K", "GLU", "GLU"}));
}

TEST_F(CriticalValuesTest, DepartmentTypedWithoutItsCodeIsRefused)
{
    query(false, "内科一");
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->shown[0].text.contains("内科一"));
    EXPECT_EQ(w->VsfCharge->Rows(), 1);
}

TEST_F(CriticalValuesTest, ExportWritesEveryCellWithIdsAndDatesAsText)
{
    // A note holding control characters (a scanner's BEL, ESC, BS) is
    // written without them: the workbook still opens.
    store->execute(QStringLiteral("update exam.exam_report set Memo = ?"), {QStringLiteral("请复查\a\x1b结果\b")});
    query(false);
    const QString path = w->CmdExport_Click();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_EQ(ui->shown.size(), 1u);
    EXPECT_EQ(ui->shown[0].kind, UiRecorder::Shown::OpenDocument);
    WorkbookOnDisk book(path);
    ASSERT_TRUE(book.isOpen());
    const auto sheets = book.sheets();
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, "sheet1");
    const auto cells = book.cells(sheets[0].second);
    EXPECT_EQ(cells.at("A1").value, "序号");
    EXPECT_EQ(cells.at("P1").value, "备注");
    EXPECT_EQ(cells.at("A2").value, "1");
    EXPECT_EQ(cells.at("C2").value, "P0001");
    EXPECT_EQ(cells.at("C2").kind, "text");
    EXPECT_EQ(cells.at("B2").value, w->VsfCharge->TextMatrix(1, 1));
    EXPECT_EQ(cells.at("H4").value, "腹部B超");
    EXPECT_EQ(cells.count("A5"), 0u);
    EXPECT_EQ(book.xmlFault().toStdString(), "");
    EXPECT_EQ(cells.at("L2").value, "请复查结果");

    // An empty result exports its headings alone.
    w->dtStartDate->setDate(QDate(2020, 1, 1));
    w->dtEndDate->setDate(QDate(2020, 1, 1));
    query(false);
    const auto headingsOnly = WorkbookOnDisk(w->CmdExport_Click()).cells(sheets[0].second);
    EXPECT_EQ(headingsOnly.size(), 16u);
}

} // namespace

// Neither layout's headings are cut at the window's size, in the faces the
// program draws with, in the desktop's size and in a larger one.
TEST_F(CriticalValuesTest, HeadingsFitTheirColumns)
{
    w->show();
    for (int pointSize : {0, 12}) {
        const ProgramFonts fonts(pointSize);
        for (bool lab : {false, true}) {
            (lab ? w->OptJY : w->OptJC)->setChecked(true);
            w->SetGridLayout();
            EXPECT_TRUE(cellsFitTheirColumns(*w->VsfCharge, 0))
                << w->VsfCharge->font().pointSize() << " pt, " << (lab ? "laboratory" : "examinations");
        }
    }
}
