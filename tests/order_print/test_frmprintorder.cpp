#include "support/DemoStoreTest.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/ShownModally.h"
#include "support/WorkbookOnDisk.h"
#include "support/BuildPaths.h"
#include "support/DisguisedTexts.h"
#include "support/GoldenPages.h"
#include "support/SecondUser.h"

#include "ProcedureRows.h"


#include "core/SharedRecords.h"
#include "core/SysParams.h"
#include "db/Connection.h"
#include "order_print/OrderSheetRules.h"
#include "order_print/windows/FrmOrderPrint.h"
#include "order_print/windows/frmPrintOrder.h"
#include "platform/AppPaths.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "platform/SettingsStore.h"
#include "platform/ShownText.h"
#include "platform/UiServices.h"
#include "printing/FrmPrintPre.h"
#include "printing/ModPrintSet.h"
#include "printing/OrderSheets.h"
#include "servers/CreateObject.h"
#include "servers/RegistryGroups.h"
#include "servers/SQLExcute.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <sys/stat.h>

namespace {

const QString Section = QStringLiteral("医嘱打印设置");

QString stored(const char* key)
{
    return GetSetting(QStringLiteral("Nuvarel"), Section, QString::fromUtf8(key));
}

class OrderPrintWindowTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        setSettingsFolderForTests(folder.filePath(QStringLiteral("config")));
        setProgramFolderForTests(folder.filePath(QStringLiteral("program")));
        QStandardPaths::setTestModeEnabled(true);
        saved = gSysParam;
        gSysParam.Ward_Code = Demo::WardCode;
        gSysParam.Ward_Name = Demo::WardName;
        gSysParam.Hospital = Demo::Hospital;
        PaperFormTestHooks::setOsName([] { return QStringLiteral("Debian"); });
        installOrderSheetLayouts();
    }
    void TearDown() override
    {
        FrmPrintPre::installDocumentSetUp(nullptr);
        PaperFormTestHooks::reset();
        gSysParam = saved;
        QStandardPaths::setTestModeEnabled(false);
        setProgramFolderForTests(QString());
        setSettingsFolderForTests(QString());
        DemoStoreTest::TearDown();
    }

    // The window with the bed's patient looked up, as the order list opens it.
    std::unique_ptr<frmPrintOrder> windowOfBed(const QString& bed)
    {
        auto w = std::make_unique<frmPrintOrder>();
        w->setMskBedNoText(bed);
        bool cancel = true;
        w->mskBedNo_Validate(cancel);
        return w;
    }

    static int lines(const frmPrintOrder& w) { return w.grdOrderList->Rows() - 1; }
    static QString ticks(const frmPrintOrder& w)
    {
        QString out;
        for (int r = 1; r < w.grdOrderList->Rows(); ++r)
            out += w.grdOrderList->isCellTicked(r, 0) ? u't' : u'u';
        return out;
    }

    // The nurse moves to a line's tick and presses space, as on the shown window.
    static void pressTick(frmPrintOrder& w, int row)
    {
        FlexGrid& g = *w.grdOrderList;
        w.show();
        g.setFocus();
        g.setRow(row);
        g.setCol(OrderSheet::ColTick);
        QTest::keyClick(&g, Qt::Key_Space);
    }
    // The nurse types over a cell's text and presses Enter.
    static void typeOver(frmPrintOrder& w, int row, int col, const QString& text)
    {
        FlexGrid& g = *w.grdOrderList;
        w.show();
        g.setFocus();
        g.setRow(row);
        g.setCol(col);
        QTest::keyClick(&g, Qt::Key_F2);
        QWidget* editor = g.editorWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // The sheet 导出 writes and opens, as the spreadsheet reads it back;
    // none, with the failure told, where it opened nothing.
    std::map<QString, WorkbookOnDisk::Cell> exportedCells(frmPrintOrder& w)
    {
        ui.clear();
        w.cmdDC_Click();
        if (ui.shown.size() != 1 || ui.shown[0].kind != UiRecorder::Shown::OpenDocument) {
            ADD_FAILURE() << "no sheet opened: " << ui.texts().join(u'|').toStdString();
            return {};
        }
        WorkbookOnDisk book(ui.shown[0].text);
        if (!book.isOpen()) {
            ADD_FAILURE() << "the sheet cannot be read: " << ui.shown[0].text.toStdString();
            return {};
        }
        return book.cells(book.sheets().at(0).second);
    }

    QTemporaryDir folder;
    SysParam saved;
    UiRecorder ui;
};

TEST_F(OrderPrintWindowTest, BedLookupShowsThePatientAndAnEmptyBedClearsHim)
{
    auto w = windowOfBed(QStringLiteral("01"));
    EXPECT_EQ(w->PatientID, Demo::PatientAllOrders);
    EXPECT_EQ(w->VisitID, 1);
    EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
    EXPECT_EQ(w->mskPatientID->text(), Demo::PatientAllOrders);
    EXPECT_EQ(w->txtMrNo->text(), w->TheMrNo);
    EXPECT_FALSE(w->TheMrNo.isEmpty());
    EXPECT_EQ(w->patient().bedNo, QStringLiteral("01"));
    EXPECT_EQ(w->patient().wardName, Demo::WardName);
    EXPECT_TRUE(w->mskPrepays->text().contains(QLatin1Char('.')));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    w->cmdQuery_Click();
    ASSERT_GT(lines(*w), 0);

    w->setMskBedNoText(Demo::EmptyBed);
    bool cancel = false;
    w->mskBedNo_Validate(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(ui.lastText(), QStringLiteral("空床,请重新输入床号"));
    EXPECT_EQ(ui.shown.back().title, QStringLiteral("错误"));
    EXPECT_TRUE(w->PatientID.isEmpty());
    EXPECT_EQ(w->VisitID, 0);
    // No header of the earlier patient is left over the empty bed.
    EXPECT_TRUE(w->txtName->text().isEmpty());
    EXPECT_FALSE(w->patient().isLoaded());
    EXPECT_EQ(lines(*w), 0);

    // By patient id: the bed box follows; the same id again looks nothing up.
    w->setMskPatientIDText(Demo::PatientYoung);
    cancel = false;
    w->mskPatientID_Validate(cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(w->mskBedNo->text(), QStringLiteral("03"));
    EXPECT_EQ(w->PatientID, Demo::PatientYoung);
}

// The header of a patient looked up before the window shows, and of one
// looked up while it is shown, reads and shows the same texts: what a box
// draws is its display text.
TEST_F(OrderPrintWindowTest, HeaderLookedUpBeforeOrAfterShowingShowsItsTexts)
{
    auto w = windowOfBed(QStringLiteral("01"));
    const std::pair<const char*, QLineEdit*> boxes[] = {
        {"mskBedNo", w->mskBedNo},     {"mskPatientID", w->mskPatientID}, {"txtName", w->txtName},
        {"txtSex", w->txtSex},         {"txtAge", w->txtAge},             {"txtMrNo", w->txtMrNo},
        {"mskPrepays", w->mskPrepays}, {"mskCharges", w->mskCharges},     {"mskValidMoney", w->mskValidMoney},
        {"txtDept", w->txtDept},       {"txtDiagonis", w->txtDiagonis},   {"txtDoctor", w->txtDoctor}};
    const auto expectShown = [&](const char* when) {
        for (const auto& [name, box] : boxes) {
            EXPECT_FALSE(box->text().isEmpty()) << when << ' ' << name;
            EXPECT_EQ(box->displayText(), box->text()) << when << ' ' << name;
        }
    };
    EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
    w->show();
    expectShown("looked up hidden");

    w->setMskBedNoText(QStringLiteral("03"));
    bool cancel = false;
    w->mskBedNo_Validate(cancel);
    EXPECT_EQ(w->PatientID, Demo::PatientYoung);
    expectShown("looked up shown");
    w->close();
}

TEST_F(OrderPrintWindowTest, QueryFillsTheGridAndContinuationUnticksThePrintedLines)
{
    frmPrintOrder none;
    none.cmdQuery_Click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("请选择病人!"));
    EXPECT_EQ(ui.shown.back().title, QStringLiteral("医嘱打印"));

    auto w = windowOfBed(QStringLiteral("01"));
    w->cmdQuery_Click();
    const int n = lines(*w);
    ASSERT_GT(n, 4);
    EXPECT_EQ(ticks(*w), QString(n, u't'));
    // The penicillin line belongs to the infusion: no date of its own.
    int penicillin = -1;
    for (int r = 1; r <= n; ++r)
        if (w->grdOrderList->TextMatrix(r, 3).startsWith(QStringLiteral("青霉素")))
            penicillin = r;
    ASSERT_GT(penicillin, 1);
    EXPECT_TRUE(w->grdOrderList->TextMatrix(penicillin, 1).isEmpty());
    EXPECT_FALSE(w->grdOrderList->TextMatrix(penicillin - 1, 1).isEmpty());
    EXPECT_EQ(w->grdOrderList->TextMatrix(penicillin, 13), w->grdOrderList->TextMatrix(penicillin - 1, 13));

    // 续打: the four lines already on paper come unticked.
    w->Option2[1]->setChecked(true);
    EXPECT_EQ(lines(*w), 0);   // a change of choice empties the grid
    w->cmdQuery_Click();
    EXPECT_EQ(ticks(*w), QStringLiteral("uuuu") + QString(n - 4, u't'));
    // None on the temporary sheet.
    w->Option1[1]->setChecked(true);
    w->cmdQuery_Click();
    EXPECT_EQ(ticks(*w), QString(lines(*w), u't'));

    // Unticking a line unticks those above; ticking one ticks those below.
    // The lines stay the lines read, not cells.
    w->Option1[0]->setChecked(true);
    w->Option2[0]->setChecked(true);
    w->cmdQuery_Click();
    ASSERT_EQ(ticks(*w), QString(n, u't'));
    pressTick(*w, penicillin);
    EXPECT_EQ(ticks(*w), QString(penicillin, u'u') + QString(n - penicillin, u't'));
    for (int r = 1; r <= n; ++r)
        EXPECT_EQ(w->grdOrderList->sourceRow(r), r - 1) << r;
    // A click on the first line's tick ticks it and every line below.
    FlexGrid& g = *w->grdOrderList;
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.visualRect(g.model()->index(1, OrderSheet::ColTick)).center());
    EXPECT_EQ(ticks(*w), QString(n, u't'));
    EXPECT_EQ(g.sourceRow(1), 0);
}

// A long stay's sheet of hundreds of lines: each line of the grid is the
// line its record of the procedure's set makes. A procedure that fails leaves the grid as it was and says why; a
// result no line can be made of empties it and says why.
TEST_F(OrderPrintWindowTest, TheGridShowsEachRecordsLineAndReportsWhatFails)
{
    auto w = windowOfBed(QStringLiteral("01"));
    for (int k = 1; k < 40 && lines(*w) < 300; ++k) {
        copyOrders(Demo::PatientAllOrders, k * 1000);
        w->cmdQuery_Click();
    }
    // Doses of every kind the store holds: none, whole, with decimals.
    store->execute(QStringLiteral("update ordadm.orders set dosage = case order_no % 4 when 0 then null when 1 then 0.25"
                                  " when 2 then 3 else dosage end where patient_id = ? and order_no >= 1000"),
                   {Demo::PatientAllOrders});
    // Order texts of every length: none, a character or a few, more than a
    // few, and many of thousands of characters; and frequency details of
    // every kind (none, empty, blank, a text the order's text is shown
    // with).
    Recordset orderNos = store->execute(QStringLiteral("select distinct order_no from ordadm.orders"
                                                       " where patient_id = ? and order_no >= 1000 order by order_no"),
                                        {Demo::PatientAllOrders});
    for (int k = 0; !orderNos.Eof(); orderNos.MoveNext(), ++k) {
        QString text = QString(k % 11, u'药') + QString(k % 5, u'x');
        if (k % 50 == 7)
            text = QString(8000 + k, u'液');
        else if (k == 40)
            text = QString(9000, u'片');
        const QVariant details[] = {QVariant(), QStringLiteral(""), QStringLiteral("  "), QStringLiteral(" 饭后 ")};
        store->execute(QStringLiteral("update ordadm.orders set order_text = ?, freq_detail = ?"
                                      " where patient_id = ? and order_no = ?"),
                       {text, details[k % 4], Demo::PatientAllOrders, orderNos.Fields(0).Value()});
        // Doctors, nurses, units and frequencies taking turns among a dozen
        // names, and coming back after a few orders and after many: none,
        // empty, a long name, one name in two fields, texts differing only
        // at their end.
        const QVariant names[] = {QVariant(),
                                  QStringLiteral(""),
                                  QStringLiteral("王"),
                                  QStringLiteral("欧阳明华"),
                                  QStringLiteral("ml"),
                                  QStringLiteral("mg"),
                                  QStringLiteral("长期医嘱护士签名长期医嘱护士签名"),
                                  QStringLiteral("长期医嘱护士签名长期医嘱护士签"),
                                  QStringLiteral("q8h"),
                                  QStringLiteral("张伟"),
                                  QStringLiteral("张伟 "),
                                  QStringLiteral("李")};
        auto name = [&](int shift) { return names[size_t((k / (1 + k % 3) + shift) % std::size(names))]; };
        // Routes likewise, shown as given unless they are numbers: none,
        // empty, numbers stored as texts (two of them shown alike), long
        // ones, texts nearly the same or of the same length (also differing
        // in their middle only).
        const QVariant routes[] = {QVariant(),
                                   QStringLiteral(""),
                                   QStringLiteral("2.50"),
                                   QStringLiteral("2.5"),
                                   QStringLiteral("1e3"),
                                   QStringLiteral("静脉滴注"),
                                   QStringLiteral("静脉滴注 "),
                                   QStringLiteral("静脉点注"),
                                   QStringLiteral("口服"),
                                   QStringLiteral("肌注"),
                                   QStringLiteral("ivgtt1"),
                                   QStringLiteral("静脉滴注静脉滴注"),
                                   QStringLiteral("静脉滴射静脉滴注"),
                                   QStringLiteral("静脉滴注静脉滴注静脉滴注"),
                                   QStringLiteral("静脉滴注静脉滴注静脉滴"),
                                   QStringLiteral("q8h")};
        const QVariant route = routes[size_t((k / (1 + k % 4) + k % 2) % std::size(routes))];
        store->execute(QStringLiteral("update ordadm.orders set doctor = ?, nurse = ?, dosage_unit = ?, frequency = ?,"
                                      " stop_doctor = ?, stop_nurse = ?, administration = ?"
                                      " where patient_id = ? and order_no = ?"),
                       {name(0), name(3), name(k % 2), name(5), name(0), name(7), route, Demo::PatientAllOrders,
                        orderNos.Fields(0).Value()});
    }
    w->cmdQuery_Click();
    const int n = lines(*w);
    ASSERT_GE(n, 300);
    {
        // The lines of the whole result taken as one set, then read as the
        // window reads rows.
        auto sql = CreateObjectAs<SQLExcute>(QString::fromLatin1(SQLExcute::ProgId));
        const std::vector<OrderSheet::SheetLine> made = sheetLinesOf(
            sql->ExecuteProcedure(OrderSheet::ordersCall(w->PatientID, w->VisitID, 0, 9, 1, QString())));
        ASSERT_EQ(int(made.size()), n);
        for (int r = 1; r <= n; ++r)
            for (int c = 0; c < OrderSheet::GridColumns; ++c)
                ASSERT_EQ(w->grdOrderList->TextMatrix(r, c), OrderSheet::cellText(made[size_t(r - 1)], c))
                    << "line " << r << " column " << c;
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();

    const QString name = QStringLiteral("ordadm.dbo.up_order_PFinds");
    // The store's own procedures again, also when a check below stops the test.
    const auto restore = qScopeGuard([] { registerOrderSheetProcedures(); });
    registerProcedure(name, [](Connection&, const QVariantList&) -> Recordset {
        throw AppError(ErrNo::SqlError, QStringLiteral("ordadm"), QStringLiteral("服务器忙"));
    });
    w->cmdQuery_Click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("服务器忙"));
    EXPECT_EQ(lines(*w), n);
    // A result without the nurse: no line can be made of it.
    registerProcedure(name, [](Connection& c, const QVariantList&) {
        return c.execute(QStringLiteral("select order_status, stop_time, doctor as Doctor, order_class as Order_CLass,"
                                        " repeat_indicator as Repeat_Indicator, duration as Duration,"
                                        " duration_units as Duration_Units, freq_detail, order_text, dosage as Dosage,"
                                        " dosage_unit, order_no, start_time, administration as Administration,"
                                        " frequency as Frequency, stop_doctor, stop_nurse, order_sub_no"
                                        " from ordadm.dbo.orders"));
    });
    ui.clear();
    w->cmdQuery_Click();
    EXPECT_FALSE(ui.shown.empty());
    EXPECT_EQ(lines(*w), 0);
    // A line too long to be kept as one text is shown all the same.
    registerOrderSheetProcedures();
    const ProcedureFn sheet = *findProcedure(name);
    const QString longText(70000, u'药');
    registerProcedure(name, [sheet, longText](Connection& c, const QVariantList& args) {
        Recordset whole = sheet(c, args);
        const QStringList names = whole.columnNames();
        std::vector<std::vector<QVariant>> rows = whole.takeRows();
        rows.resize(2);
        rows[0][size_t(names.indexOf(QStringLiteral("order_text")))] = longText;
        return Recordset(names, std::move(rows));
    });
    ui.clear();
    w->cmdQuery_Click();
    EXPECT_TRUE(ui.shown.empty());
    ASSERT_EQ(lines(*w), 2);
    EXPECT_EQ(w->grdOrderList->TextMatrix(1, OrderSheet::ColText), longText);
    EXPECT_EQ(w->grdOrderList->TextMatrix(1, OrderSheet::ColNurse), w->grdOrderList->TextMatrix(2, OrderSheet::ColNurse));
    EXPECT_FALSE(w->grdOrderList->TextMatrix(2, OrderSheet::ColText).isEmpty());

    // A line whose start is no date: every line is shown, that start blank,
    // and the one box tells the value.
    registerProcedure(name, [sheet](Connection& c, const QVariantList& args) {
        Recordset whole = sheet(c, args);
        const QStringList names = whole.columnNames();
        std::vector<std::vector<QVariant>> rows = whole.takeRows();
        rows.resize(3);
        rows[1][size_t(names.indexOf(QStringLiteral("order_no")))] = qlonglong(999999);
        rows[1][size_t(names.indexOf(QStringLiteral("start_time")))] = QStringLiteral("明天");
        return Recordset(names, std::move(rows));
    });
    ui.clear();
    w->cmdQuery_Click();
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("“明天”（类型不匹配）"))) << ui.shown[0].text.toStdString();
    EXPECT_EQ(lines(*w), 3);
    registerOrderSheetProcedures();
    w->cmdQuery_Click();
    EXPECT_EQ(lines(*w), n);
}

TEST_F(OrderPrintWindowTest, PrintHandsTheTickedLinesToThePreview)
{
    frmPrintOrder none;
    none.cmdPrint_Click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("请输入病人住院号或床号！"));
    EXPECT_EQ(ui.shown.back().title, QStringLiteral("提示"));

    auto w = windowOfBed(QStringLiteral("01"));
    w->optA4->setChecked(true);
    w->Option2[1]->setChecked(true);
    w->cmdQuery_Click();
    const int n = lines(*w);
    // A text the nurse corrects is printed as corrected.
    const QString corrected = QStringLiteral("Order 5, corrected");
    typeOver(*w, 5, OrderSheet::ColText, corrected);
    ASSERT_EQ(w->grdOrderList->TextMatrix(5, OrderSheet::ColText), corrected);
    ASSERT_EQ(ticks(*w), QStringLiteral("uuuu") + QString(n - 4, u't'));

    struct Seen {
        QString form, brId, bedno, bq, xm;
        qint16 visit = 0, clbz = -1, cxbz = -1, maxline = 0, whose = 0;
        int upper = -1;
        QVariant firstText, fifthText, fifthSubNo;
        QStringList page1;
        int pages = 0;
    } seen;
    {
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
            seen = {p->G_form, p->P_ls_brId, p->P_ls_bedno, p->P_ls_bq, p->p_ls_xm, p->p_ls_visitid, p->P_Ls_clbz,
                    p->P_ls_cxbz, p->P_ls_PageMaxline, p->PrintMYYZ, p->G_content.ubound(2), p->G_content(4, 0),
                    p->G_content(4, 4), p->G_content(1, 4), p->vsPrint().page(1).texts(), p->vsPrint().PageCount()};
        });
        w->cmdPrint_Click();
        EXPECT_TRUE(preview.shown);
        EXPECT_TRUE(preview.wasModal);
    }
    EXPECT_EQ(seen.form, QStringLiteral("OrderPrintNew"));
    EXPECT_EQ(seen.brId, Demo::PatientAllOrders);
    EXPECT_EQ(seen.bedno, QStringLiteral("01"));
    EXPECT_EQ(seen.bq, Demo::WardName);
    EXPECT_EQ(seen.xm, QStringLiteral("王建华"));
    EXPECT_EQ(seen.visit, 1);
    EXPECT_EQ(seen.clbz, 0);
    EXPECT_EQ(seen.whose, 9);
    EXPECT_EQ(seen.maxline, 5);
    EXPECT_EQ(seen.cxbz, 1);
    EXPECT_EQ(seen.upper, n);
    EXPECT_EQ(seen.fifthText.toString(), corrected);
    // The continuation starts mid-page: the header is on the paper already,
    // and so are the lines before the first ticked one, which are handed over
    // only to place the rest.
    EXPECT_EQ(seen.pages, 1);
    EXPECT_FALSE(seen.page1.contains(QStringLiteral("长期医嘱单")));
    EXPECT_TRUE(seen.page1.contains(corrected)) << seen.page1.join(u'|').toStdString();
    ASSERT_FALSE(seen.firstText.toString().isEmpty());
    EXPECT_FALSE(seen.page1.contains(seen.firstText.toString())) << seen.page1.join(u'|').toStdString();

    // Nothing ticked: nothing to print.
    ui.clear();
    pressTick(*w, n);
    ASSERT_EQ(ticks(*w), QString(n, u'u'));
    ShownModally<FrmPrintPre> never;
    w->cmdPrint_Click();
    EXPECT_FALSE(never.shown);
    EXPECT_EQ(ui.lastText(), QStringLiteral("没有选择要打印的医嘱!"));
}

// The A4 temporary sheet with 打印转抄栏 and 转抄医嘱打印执行时间 ticked: an
// order done at a known time shows that time in the transcription column;
// one the store holds no stop time for shows none, on the grid, on the page
// and in the export, however the store says "none": its date zero, Null, or
// an empty text, which reads back as 1900-01-01 00:00:00.
TEST_F(OrderPrintWindowTest, TemporarySheetShowsATranscriptionTimeOnlyWhereThereIsOne)
{
    const QString program = programFolder();
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::sourceDir) +
                                QStringLiteral("/src/order_print/templates/临时医嘱单.xlsx"),
                            program + QStringLiteral("/临时医嘱单.xlsx")));
    const QString patient = Demo::PatientAllOrders;
    const struct {
        const char* what;
        QVariant none;
    } cases[] = {
        {"date zero", QStringLiteral("1899-12-30 00:00:00")},
        {"Null", QVariant()},
        {"empty text", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store->execute(QStringLiteral("update ordadm.orders set stop_time = ?"
                                      " where patient_id = ? and repeat_indicator = 1"),
                       {c.none, patient});
        store->execute(QStringLiteral("update ordadm.orders set stop_time = '2024-03-05 10:40:00'"
                                      " where patient_id = ? and repeat_indicator = 1 and order_no ="
                                      " (select min(order_no) from ordadm.orders where patient_id = ? and repeat_indicator = 1)"),
                       {patient, patient});
        auto w = windowOfBed(QStringLiteral("01"));
        w->optA4->click();
        if (!w->chkZSSJ->isChecked())
            w->chkZSSJ->click();
        if (!w->chkZCZXSJ->isChecked())
            w->chkZCZXSJ->click();
        ASSERT_EQ(gSysParam.PrintCopyColumn, 1);
        ASSERT_EQ(gSysParam.CopyExecTime, 1);
        w->Option1[1]->click();
        w->cmdQuery_Click();
        ASSERT_GE(lines(*w), 2);
        int known = 0;
        for (int r = 1; r <= lines(*w); ++r) {
            const QString at = w->grdOrderList->TextMatrix(r, OrderSheet::ColStopAt);
            EXPECT_TRUE(at.isEmpty() || at == QStringLiteral("05/03 10:40")) << r << " " << at.toStdString();
            known += at.isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(known, 1);

        QStringList page;
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
            for (int n = 1; n <= p->vsPrint().PageCount(); ++n)
                page += p->vsPrint().page(n).texts();
        });
        w->cmdPrint_Click();
        ASSERT_TRUE(preview.shown) << ui.lastText().toStdString();
        EXPECT_TRUE(page.contains(QStringLiteral("05/03 10:40")));
        for (const QString& text : page) {
            EXPECT_FALSE(text.contains(QStringLiteral("30/12"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("01/01"))) << text.toStdString();
        }

        int stopped = 0;
        for (const auto& [ref, cell] : exportedCells(*w)) {
            EXPECT_FALSE(cell.value.contains(QStringLiteral("30/12"))) << ref.toStdString();
            EXPECT_FALSE(cell.value.contains(QStringLiteral("01/01"))) << ref.toStdString();
            stopped += cell.value == QStringLiteral("05/03  10:40") ? 1 : 0;
        }
        EXPECT_EQ(stopped, 1);
    }
}

// The legal record: a confirmed print-out records the lines that went onto
// the paper, and the next continuation starts after them.
TEST_F(OrderPrintWindowTest, ConfirmedPrintOutMovesTheNextContinuationOn)
{
    auto w = windowOfBed(QStringLiteral("01"));
    w->optA4->setChecked(true);
    w->Option2[1]->setChecked(true);
    w->cmdQuery_Click();
    const int n = lines(*w);
    ASSERT_EQ(ticks(*w), QStringLiteral("uuuu") + QString(n - 4, u't'));
    // The nurse leaves the fifth line out as well.
    pressTick(*w, 5);
    const int printed = int(ticks(*w).count(u't'));
    ASSERT_GT(printed, 0);
    ASSERT_EQ(ticks(*w), QString(n - printed, u'u') + QString(printed, u't'));

    const QString pdf = folder.filePath(QStringLiteral("sheet.pdf"));
    {
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
            p->vsPrint().printer().setOutputFormat(QPrinter::PdfFormat);
            p->vsPrint().printer().setOutputFileName(pdf);
            ui.queueAnswer(vbOK);   // where the sheet went
            ui.queueAnswer(vbYes);
            p->mnuPrint_Click();
        });
        w->cmdPrint_Click();
        ASSERT_TRUE(preview.shown);
    }
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_TRUE(ui.texts().contains(QStringLiteral("打印内容是否正确?")));
    const QVariant highest = scalar(QStringLiteral("select max(line_no) from ordadm.order_print_record"
                                                   " where patient_id = ? and sheet_type = 0"),
                                    {Demo::PatientAllOrders});
    EXPECT_EQ(highest.toInt(), n);
    // Only the printed lines are on record.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ordadm.order_print_record"
                                    " where patient_id = ? and sheet_type = 0"),
                     {Demo::PatientAllOrders})
                  .toInt(),
              printed);

    // Orders given since come ticked after the lines on paper.
    copyOrders(Demo::PatientAllOrders, 1000);
    w->cmdQuery_Click();
    const int now = lines(*w);
    ASSERT_GT(now, n);
    EXPECT_EQ(ticks(*w), QString(n, u'u') + QString(now - n, u't'));
}

// The order texts (column 4) of a sheet's pages with the page and the top
// of the sheet line each stands on.
struct PlacedText
{
    int page, top;
    QString text;
};

std::vector<PlacedText> placedOrderTexts(const std::vector<PrintPage>& pages)
{
    std::vector<PlacedText> out;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const PrintOp& op : pages[p].ops)
            if (op.kind == PrintOp::Text && op.table >= 0 && op.col == 4)   // the order text's entry
                out.push_back({int(p), op.box.top(), op.text});
    return out;
}

// The legal record: lines on paper never move. An order printed with a text
// that fills its sheet line, and cancelled afterwards, takes no more lines
// with its mark "(取消 …)": the next continuation prints where it would have
// without the cancellation (no blank line left on the paper, no page break
// moved), and the cancelled order printed again stands in the lines it took.
TEST_F(OrderPrintWindowTest, CancellingAPrintedOrderMovesNoLineAfterIt)
{
    const QString patient = Demo::PatientAllOrders;
    // Times of their own, so that the recorded pages hold on any day.
    store->execute(QStringLiteral("update ordadm.orders set start_time = '2024-03-05 09:00:00', stop_time ="
                                  " case when stop_time is null then null else '2024-03-06 08:00:00' end"
                                  " where patient_id = ?"),
                   {patient});
    // A drug order whose text of 48 characters fills one A4 sheet line.
    const QString longText = QStringLiteral("硝苯地平控释片(拜新同)30mg，晨起空腹整片吞服，不可掰开或嚼碎，服药期间每日早晚各测血压一次");
    ASSERT_EQ(longText.size(), 48);
    const QVariant longOrder = scalar(QStringLiteral("select order_no from ordadm.orders where patient_id = ?"
                                                     " and order_text = '硝苯地平片 10mg'"),
                                      {patient});
    ASSERT_TRUE(longOrder.isValid());
    store->execute(QStringLiteral("update ordadm.orders set order_text = ? where patient_id = ? and order_no = ?"),
                   {longText, patient, longOrder});
    // Nine lines a page: the order given below is the first page's last.
    SaveSetting(QStringLiteral("Nuvarel"), Section, QStringLiteral("打印方式"), QStringLiteral("1"));
    SaveSetting(QStringLiteral("Nuvarel"), Section, QStringLiteral("打印行数"), QStringLiteral("9"));
    SaveSetting(QStringLiteral("Nuvarel"), Section, QStringLiteral("长期医嘱打横线"), QStringLiteral("1"));

    auto w = windowOfBed(QStringLiteral("01"));
    w->Option2[1]->click();
    w->cmdQuery_Click();
    ASSERT_EQ(lines(*w), 8);
    ASSERT_EQ(ticks(*w), QStringLiteral("uuuutttt"));
    ASSERT_EQ(w->grdOrderList->TextMatrix(6, OrderSheet::ColText), longText);

    // Printed and confirmed: the long order's sheet lines are on paper.
    std::vector<PlacedText> printedLong;
    {
        std::unique_ptr<FrmPrintPre> p = w->previewOfTickedLines();
        ASSERT_NE(p, nullptr);
        for (const PlacedText& t : placedOrderTexts(p->vsPrint().pages()))
            if (longText.contains(t.text))
                printedLong.push_back(t);
        p->vsPrint().printer().setOutputFormat(QPrinter::PdfFormat);
        p->vsPrint().printer().setOutputFileName(folder.filePath(QStringLiteral("sheet.pdf")));
        ui.queueAnswer(vbOK);   // where the sheet went
        ui.queueAnswer(vbYes);
        p->mnuPrint_Click();
    }
    ASSERT_EQ(printedLong.size(), 1u);
    ASSERT_EQ(scalar(QStringLiteral("select max(line_no) from ordadm.order_print_record"
                                    " where patient_id = ? and sheet_type = 0"),
                     {patient})
                  .toInt(),
              8);

    // An order given since: the continuation prints it below the paper's last line.
    const QVariant newOrder = scalar(QStringLiteral("select max(order_no) + 1 from ordadm.orders where patient_id = ?"),
                                     {patient});
    {
        const Recordset shape = store->execute(QStringLiteral("select * from ordadm.orders where 1 = 0"));
        QStringList names, copied;
        for (int i = 0; i < shape.FieldCount(); ++i) {
            names << shape.FieldName(i);
            copied << (names.last().compare(QLatin1String("order_no"), Qt::CaseInsensitive) == 0 ? QStringLiteral("?")
                       : names.last().compare(QLatin1String("order_text"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("'阿司匹林肠溶片 100mg'")
                           : names.last());
        }
        store->execute(QStringLiteral("insert into ordadm.orders (") + names.join(QStringLiteral(", ")) +
                           QStringLiteral(") select ") + copied.join(QStringLiteral(", ")) +
                           QStringLiteral(" from ordadm.orders where patient_id = ? and order_no = ?"),
                       {newOrder, patient, longOrder});
    }
    const auto continuation = [&] {
        w->cmdQuery_Click();
        EXPECT_EQ(ticks(*w), QStringLiteral("uuuuuuuut"));
        std::unique_ptr<FrmPrintPre> p = w->previewOfTickedLines();
        return p ? p->vsPrint().pages() : std::vector<PrintPage>{};
    };
    const std::vector<PrintPage> uncancelled = continuation();
    ASSERT_FALSE(uncancelled.empty());
    EXPECT_TRUE(matchesGolden(uncancelled, QStringLiteral("order_sheet_continued_after_cancel")));

    // The long order is cancelled: the continuation is the same to the twip.
    store->execute(QStringLiteral("update ordadm.orders set order_status = 4, stop_time = '2024-03-06 10:00:00'"
                                  " where patient_id = ? and order_no = ?"),
                   {patient, longOrder});
    const std::vector<PrintPage> cancelled = continuation();
    ASSERT_TRUE(w->grdOrderList->TextMatrix(6, OrderSheet::ColText).startsWith(QStringLiteral("(取消 06/03 ")));
    EXPECT_TRUE(matchesGolden(cancelled, QStringLiteral("order_sheet_continued_after_cancel")));

    // The nurse prints the cancelled order again: with its mark it stands in
    // the line it took, and the new order stays on its line.
    pressTick(*w, 6);
    ASSERT_EQ(ticks(*w), QStringLiteral("uuuuutttt"));
    std::unique_ptr<FrmPrintPre> again = w->previewOfTickedLines();
    ASSERT_NE(again, nullptr);
    const std::vector<PlacedText> reprinted = placedOrderTexts(again->vsPrint().pages());
    const std::vector<PlacedText> newLine = placedOrderTexts(uncancelled);
    ASSERT_EQ(newLine.size(), 1u);
    std::vector<PlacedText> cancelledLines;
    for (const PlacedText& t : reprinted)
        if (t.page == printedLong[0].page && t.top == printedLong[0].top)
            cancelledLines.push_back(t);
    ASSERT_EQ(cancelledLines.size(), 1u);
    const QString mark = w->grdOrderList->TextMatrix(6, OrderSheet::ColText).chopped(longText.size());
    EXPECT_TRUE(cancelledLines[0].text.startsWith(mark)) << cancelledLines[0].text.toStdString();
    // Its line, the two after it and the new order's, each where they were.
    ASSERT_EQ(reprinted.size(), 4u);
    EXPECT_EQ(reprinted[0].top, printedLong[0].top);
    EXPECT_EQ(reprinted.back().page, newLine[0].page);
    EXPECT_EQ(reprinted.back().top, newLine[0].top);
    EXPECT_EQ(reprinted.back().text, newLine[0].text);
    for (size_t i = 1; i < reprinted.size(); ++i)
        EXPECT_EQ(reprinted[i].top - reprinted[i - 1].top, 432) << i;
    for (const PrintPage& page : again->vsPrint().pages())
        for (const PrintOp& op : page.ops)
            if (op.kind == PrintOp::Text && op.table >= 0) {
                EXPECT_GE(op.font.size, 7) << op.text.toStdString();
            }
}

TEST_F(OrderPrintWindowTest, SettingsAreLoadedShownAndStoredAtOnce)
{
    SaveSetting(QStringLiteral("Nuvarel"), Section, QStringLiteral("打印方式"), QStringLiteral("0"));
    SaveSetting(QStringLiteral("Nuvarel"), Section, QStringLiteral("打印行数"), QStringLiteral("20"));
    SaveSetting(QStringLiteral("Nuvarel"), Section, QStringLiteral("临时医嘱打横线"), QStringLiteral("1"));
    frmPrintOrder w;
    w.ensureLoaded();
    // A stored 0 is 16K and is written back as 2.
    EXPECT_TRUE(w.optK16->isChecked());
    EXPECT_EQ(stored("打印方式"), QStringLiteral("2"));
    EXPECT_EQ(w.txtDYHS->text(), QStringLiteral("20"));
    EXPECT_TRUE(w.chkLSHX->isChecked());
    EXPECT_FALSE(w.chkHX->isChecked());
    EXPECT_EQ(gSysParam.TempRule, 1);

    w.chkHX->setChecked(true);
    EXPECT_EQ(stored("长期医嘱打横线"), QStringLiteral("1"));
    EXPECT_EQ(gSysParam.LongRule, 1);
    w.optA4->setChecked(true);
    EXPECT_EQ(stored("打印方式"), QStringLiteral("1"));
    EXPECT_EQ(gSysParam.PrintMode, 1);

    // Lines per page: a number the paper holds is stored as it is typed;
    // any other is refused where it was typed and not stored.
    struct Case {
        const char* text;
        bool accepted;
        const char* storedAfter;
    };
    const Case cases[] = {{"2", true, "2"}, {"25", true, "25"}, {"29", false, "25"},
                          {"0", false, "25"}, {"", false, "25"}, {"abc", false, "25"}};
    for (const Case& c : cases) {
        ui.clear();
        EXPECT_EQ(typeAndLeave(w.txtDYHS, QString::fromUtf8(c.text)), c.accepted) << c.text;
        EXPECT_EQ(ui.shown.size(), c.accepted ? 0u : 1u) << c.text;
        EXPECT_EQ(stored("打印行数"), QString::fromUtf8(c.storedAfter)) << c.text;
    }
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("28"))) << ui.lastText().toStdString();

    // 保存 writes all eleven, and refuses with the lines box refused.
    typeIntoBox(w.txtDYHS, QStringLiteral("24"));
    w.chkZSSJ->setChecked(true);
    DeleteSetting(QStringLiteral("Nuvarel"), Section);
    w.cmdSave_Click();
    EXPECT_EQ(GetAllSettings(QStringLiteral("Nuvarel"), Section).size(), 11);
    EXPECT_EQ(stored("打印行数"), QStringLiteral("24"));
    EXPECT_EQ(stored("打印转抄栏"), QStringLiteral("1"));
    DeleteSetting(QStringLiteral("Nuvarel"), Section);
    // Set, not typed: keys would store the 9 on the way, put back when the
    // box is left; it is 保存's own refusal asked here.
    w.txtDYHS->setText(QStringLiteral("99"));
    ui.clear();
    w.cmdSave_Click();
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(GetAllSettings(QStringLiteral("Nuvarel"), Section).isEmpty());
}

TEST_F(OrderPrintWindowTest, ExportFillsTheSheetsTemplateForTheShownPatient)
{
    const QString program = programFolder();
    ASSERT_TRUE(QDir().mkpath(program));
    for (const char* name : {"长期医嘱单.xlsx", "临时医嘱单.xlsx"})
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::sourceDir) + QStringLiteral("/src/order_print/templates/") + QString::fromUtf8(name),
                                program + QLatin1Char('/') + QString::fromUtf8(name)));

    frmPrintOrder none;
    none.cmdDC_Click();
    EXPECT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.back().kind, UiRecorder::Shown::Message);

    // An order text longer than its column: whole in its cell, which wraps
    // it over as many lines as it takes.
    const QString longText =
        QStringLiteral("青霉素 80万U 皮试阴性后肌肉注射，每日两次，注射后留观三十分钟，注意观察有无皮疹、胸闷、呼吸困难等过敏反应，"
                       "如有不适立即停药并通知医生处理");
    store->execute(QStringLiteral("update ordadm.orders set order_text = ? where patient_id = ? and order_text = ?"),
                   {longText, Demo::PatientAllOrders, QStringLiteral("青霉素 80万U")});

    auto w = windowOfBed(QStringLiteral("01"));
    w->optPrintSSYZ->setChecked(true);
    ui.clear();
    w->cmdDC_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown.back().kind, UiRecorder::Shown::Message);
    w->optPrintYZ->setChecked(true);

    struct Case {
        int sheet;
        std::map<QString, QString> cells;
    };
    const std::vector<Case> cases{
        {0,
         {{"A1", Demo::Hospital},
          {"A4", QStringLiteral("病区:") + Demo::WardName},
          {"D4", QStringLiteral("床号:01")},
          {"E4", QStringLiteral("姓名:王建华")},
          {"J4", QStringLiteral("病人ID:P0001")},
          {"A5", QStringLiteral("开  始")},      // the template's own head stays
          {"C9", QStringLiteral("0.9%氯化钠注射液 250ml")},
          {"C10", longText}}},
        {1,
         {{"A4", QStringLiteral("病区:") + Demo::WardName + QStringLiteral("    床号:01    姓名:王建华    性别:男    年龄:") +
                     w->txtAge->text() + QStringLiteral("    病人ID:P0001")},
          {"C7", QStringLiteral("血常规")}}},
    };
    // The sheet holds a patient's orders: his alone whatever the umask.
    const mode_t umaskBefore = ::umask(022);
    const auto restoreUmask = qScopeGuard([&] { ::umask(umaskBefore); });
    for (const Case& c : cases) {
        w->Option1[size_t(c.sheet)]->setChecked(true);
        ui.clear();
        w->cmdDC_Click();
        ASSERT_EQ(ui.shown.size(), 1u) << ui.lastText().toStdString();
        ASSERT_EQ(ui.shown[0].kind, UiRecorder::Shown::OpenDocument) << ui.lastText().toStdString();
        const QString path = ui.shown[0].text;
        EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        EXPECT_TRUE(path.endsWith(QStringLiteral("P0001") + (c.sheet == 0 ? QStringLiteral("长期医嘱单.xlsx")
                                                                           : QStringLiteral("临时医嘱单.xlsx"))));
        EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                  QFile::ReadOwner | QFile::WriteOwner);
        WorkbookOnDisk book(path);
        ASSERT_TRUE(book.isOpen()) << path.toStdString();
        const auto cells = book.cells(book.sheets().at(0).second);
        for (const auto& [ref, text] : c.cells) {
            ASSERT_TRUE(cells.count(ref)) << ref.toStdString();
            EXPECT_EQ(cells.at(ref).value, text) << ref.toStdString();
        }
        // Every order text wraps in its cell, on rows of no fixed height
        // that the spreadsheet makes as high as their texts.
        for (const auto& [ref, cell] : cells)
            if (ref.startsWith(u'C') && ref.mid(1).toInt() >= 7) {
                EXPECT_TRUE(book.wrapsText(cell.style)) << ref.toStdString();
            }
        const pugi::xml_document xml = book.xml(book.sheets().at(0).second);
        for (pugi::xml_node row : xml.child("worksheet").child("sheetData").children("row"))
            if (row.attribute("r").as_int() >= 7) {
                EXPECT_FALSE(row.attribute("customHeight").as_bool()) << row.attribute("r").value();
            }
    }
    // A link planted at the export's name (anyone knows a patient's id) is
    // refused: what it points at stays as it was, and nothing is opened.
    const QString exported = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        + QStringLiteral("/P0001长期医嘱单.xlsx");
    const QString target = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                               .filePath(QStringLiteral("病历.txt"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not to be overwritten");
    }
    ASSERT_TRUE(QFile::remove(exported));
    ASSERT_TRUE(QFile::link(target, exported));
    w->Option1[0]->setChecked(true);
    ui.clear();
    w->cmdDC_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_NE(ui.shown[0].kind, UiRecorder::Shown::OpenDocument);
    EXPECT_TRUE(ui.lastText().contains(exported)) << ui.lastText().toStdString();
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("not to be overwritten"));
    }
    EXPECT_TRUE(QFileInfo(exported).isSymLink());
    QFile::remove(exported);
    QFile::remove(target);

    // A template that is missing is told, and nothing is opened.
    QFile::remove(program + QStringLiteral("/长期医嘱单.xlsx"));
    w->Option1[0]->setChecked(true);
    ui.clear();
    w->cmdDC_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::Message);
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("模板"))) << ui.lastText().toStdString();
}

// The program folder may be one all users of the PC write: a template
// another user put there is not filled, and the box names it and why.
TEST_F(OrderPrintWindowTest, ExportRefusesATemplateAnotherUserPutInTheProgramFolder)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    const QString program = programFolder();
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 01777), 0);
    QFile original(QString::fromUtf8(BuildPaths::sourceDir) + QStringLiteral("/src/order_print/templates/长期医嘱单.xlsx"));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QString templ = program + QStringLiteral("/长期医嘱单.xlsx");
    ASSERT_TRUE(SecondUser::writeFile(QFile::encodeName(templ), original.readAll(), 0644));

    auto w = windowOfBed(QStringLiteral("01"));
    w->optPrintYZ->setChecked(true);
    w->Option1[0]->setChecked(true);
    ui.clear();
    w->cmdDC_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::Message);
    EXPECT_TRUE(ui.lastText().contains(templ)) << ui.lastText().toStdString();
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("属于其他用户"))) << ui.lastText().toStdString();
}

// Whatever the store's order texts hold, the export is a workbook the
// spreadsheet opens: a control character a scanner or a pasted text left in
// an order is not written. A refused export says why in Chinese: with the
// file's path taken out, no word of Latin letters is left in its box.
TEST_F(OrderPrintWindowTest, ExportHoldsOnlyWhatAWorkbookMayAndItsRefusalsAreChinese)
{
    const QString program = programFolder();
    ASSERT_TRUE(QDir().mkpath(program));
    const QString templ = program + QStringLiteral("/长期医嘱单.xlsx");
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::sourceDir) + QStringLiteral("/src/order_print/templates/长期医嘱单.xlsx"), templ));
    store->execute(QStringLiteral("update ordadm.orders set order_text = ? where patient_id = ? and order_text = ?"),
                   {QStringLiteral("青霉素\x1b 80万U\a皮试\b"), Demo::PatientAllOrders, QStringLiteral("青霉素 80万U")});
    auto w = windowOfBed(QStringLiteral("01"));
    w->optPrintYZ->setChecked(true);
    w->Option1[0]->setChecked(true);
    w->cmdDC_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    ASSERT_EQ(ui.shown[0].kind, UiRecorder::Shown::OpenDocument) << ui.lastText().toStdString();
    const QString exported = ui.shown[0].text;
    {
        WorkbookOnDisk book(exported);
        ASSERT_TRUE(book.isOpen());
        EXPECT_EQ(book.xmlFault().toStdString(), "");
        QStringList texts;
        for (const auto& [ref, cell] : book.cells(book.sheets().at(0).second))
            texts << cell.value;
        EXPECT_TRUE(texts.contains(QStringLiteral("青霉素 80万U皮试"))) << texts.join(u'|').toStdString();
    }

    const auto readsInChinese = [](QString text, const QString& path) {
        text.remove(path);
        return !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2,}")));
    };
    const QString target = QFileInfo(exported).dir().filePath(QStringLiteral("病历.txt"));
    const struct
    {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"a link at the export's name",
         [&] {
             QFile f(target);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(QFile::remove(exported));
             ASSERT_TRUE(QFile::link(target, exported));
         }},
        {"a template that is no workbook",
         [&] {
             QFile::remove(exported);
             QFile::remove(templ);
             QFile f(templ);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("not a workbook");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        ui.clear();
        w->cmdDC_Click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::Message);
        EXPECT_TRUE(readsInChinese(ui.lastText(), exported)) << ui.lastText().toStdString();
        EXPECT_TRUE(readsInChinese(ui.shown[0].title, exported)) << ui.shown[0].title.toStdString();
    }
    QFile::remove(exported);
    QFile::remove(target);
}

// A workstation that has stored no paper, or only the paper: start-up's
// defaults pass the start window's own check when saved as they stand, and
// the printing window opened from it shows the same paper and lines.
// A patient's name and order texts stored with format controls that would
// turn a dose around: the window's header and list, the printed sheet and the
// exported sheet show every character in its stored order, the controls as
// markers.
TEST_F(OrderPrintWindowTest, DisguisedStoredTextsPrintAndExportInStoredOrder)
{
    guardTextBoxes();
    const QString program = programFolder();
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::sourceDir) + QStringLiteral("/src/order_print/templates/长期医嘱单.xlsx"),
                            program + QStringLiteral("/长期医嘱单.xlsx")));
    const std::vector<DisguisedText> texts = disguisedTexts();
    const DisguisedText& name = texts[1];
    const DisguisedText& order = texts[0];
    store->execute(QStringLiteral("update inpadm.patient_master set name = ? where patient_id = ?"),
                   {name.stored, Demo::PatientAllOrders});
    store->execute(QStringLiteral("update ordadm.orders set order_text = ? where patient_id = ? and order_text = ?"),
                   {order.stored, Demo::PatientAllOrders, QStringLiteral("0.9%氯化钠注射液 250ml")});

    auto w = windowOfBed(QStringLiteral("01"));
    w->show();
    EXPECT_EQ(w->txtName->text(), name.shown);
    w->cmdQuery_Click();
    QStringList listed;
    for (int r = 1; r < w->grdOrderList->Rows(); ++r)
        listed << w->grdOrderList->displayText(r, OrderSheet::ColText);
    EXPECT_TRUE(listed.contains(order.shown)) << listed.join(u'|').toStdString();

    QStringList printed;
    {
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
            for (int page = 1; page <= p->vsPrint().PageCount(); ++page)
                printed << p->vsPrint().page(page).texts();
        });
        w->cmdPrint_Click();
        ASSERT_TRUE(preview.shown) << ui.lastText().toStdString();
    }
    EXPECT_TRUE(printed.join(QString()).contains(order.shown)) << printed.join(u'|').toStdString();
    for (const QString& text : printed)
        EXPECT_FALSE(hasFormatControls(text)) << text.toStdString();

    w->optPrintYZ->setChecked(true);
    w->Option1[0]->setChecked(true);
    auto cells = exportedCells(*w);
    EXPECT_EQ(cells[QStringLiteral("E4")].value, QStringLiteral("姓名:") + name.shown);
    EXPECT_EQ(cells[QStringLiteral("C9")].value, order.shown);
}

TEST_F(OrderPrintWindowTest, StartWindowsDefaultsAreAcceptedAndThePrintingWindowAgrees)
{
    struct Case {
        const char* name;
        const char* storedPaper;   // nullptr: none stored
        bool a4;
        const char* lines;
    };
    const Case cases[] = {
        {"fresh workstation", nullptr, true, "28"},
        {"16K paper stored without lines", "2", false, "23"},
    };
    for (const Case& c : cases) {
        DeleteSetting(QStringLiteral("Nuvarel"), Section);
        if (c.storedPaper)
            SaveSetting(QStringLiteral("Nuvarel"), Section, QStringLiteral("打印方式"), QString::fromUtf8(c.storedPaper));
        GetSysParam(gSysParam);
        ui.clear();
        FrmOrderPrint w;
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w)) << c.name;
        EXPECT_EQ(w.Option4->isChecked(), c.a4) << c.name;
        EXPECT_EQ(w.Option3->isChecked(), !c.a4) << c.name;
        EXPECT_EQ(w.Text4->text(), QString::fromUtf8(c.lines)) << c.name;

        QTest::mouseClick(w.cmdSave, Qt::LeftButton);
        EXPECT_TRUE(ui.shown.empty()) << c.name << ": " << ui.lastText().toStdString();
        EXPECT_EQ(stored("打印方式"), QString::number(c.a4 ? 1 : 2)) << c.name;
        EXPECT_EQ(stored("打印行数"), QString::fromUtf8(c.lines)) << c.name;

        // 医嘱打印 before any patient is found.
        QTest::mouseClick(w.cmdPrint, Qt::LeftButton);
        frmPrintOrder* printing = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<frmPrintOrder*>(top); found && found->isVisible())
                printing = found;
        ASSERT_NE(printing, nullptr) << c.name;
        printing->ensureLoaded();
        EXPECT_EQ(printing->optA4->isChecked(), c.a4) << c.name;
        EXPECT_EQ(printing->optK16->isChecked(), !c.a4) << c.name;
        EXPECT_EQ(printing->txtDYHS->text(), QString::fromUtf8(c.lines)) << c.name;
        printing->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(OrderPrintWindowTest, StartWindowKeepsPaperAndLinesAndOpensThePrintingWindow)
{
    gSysParam.PrintMode = 0;
    gSysParam.PrintLines = 28;
    FrmOrderPrint w;
    EXPECT_TRUE(w.Option1->isChecked());
    EXPECT_TRUE(w.Option3->isChecked());
    EXPECT_EQ(w.Text4->text(), QStringLiteral("28"));

    // 28 lines do not fit on 16K paper: refused, nothing stored.
    w.cmdSave_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(GetAllSettings(QStringLiteral("Nuvarel"), Section).isEmpty());
    typeIntoBox(w.Text4, QStringLiteral(" 20 "));
    w.cmdSave_Click();
    EXPECT_EQ(stored("打印方式"), QStringLiteral("2"));
    EXPECT_EQ(stored("打印行数"), QStringLiteral("20"));
    EXPECT_EQ(gSysParam.PrintLines, 20);

    // By patient id; the patient found is the one printed for, at his bed,
    // without asking for it.
    w.Option2->setChecked(true);
    EXPECT_TRUE(typeAndLeave(w.mskBedNo, Demo::PatientAllOrders));
    EXPECT_EQ(w.txtName->text(), QStringLiteral("王建华"));
    EXPECT_EQ(w.PatientID, Demo::PatientAllOrders);
    ui.clear();
    QWidget* opened = w.cmdPrint_Click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    auto* printing = qobject_cast<frmPrintOrder*>(opened);
    ASSERT_NE(printing, nullptr);
    EXPECT_TRUE(printing->isModal());
    EXPECT_EQ(printing->mskBedNo->text(), QStringLiteral("01"));
    EXPECT_EQ(printing->txtName->text(), QStringLiteral("王建华"));
    EXPECT_EQ(printing->PatientID, Demo::PatientAllOrders);
    EXPECT_EQ(printing->ls_BrId, Demo::PatientAllOrders);
    EXPECT_EQ(printing->Ls_VisitId, 1);
    printing->close();

    // By patient id with no patient found: the bed is asked.
    typeIntoBox(w.mskBedNo, QStringLiteral("NOSUCH"));
    pressKey(w.mskBedNo, Qt::Key_Tab);
    ui.clear();
    ui.queueInput(QStringLiteral("01"));
    printing = qobject_cast<frmPrintOrder*>(w.cmdPrint_Click());
    ASSERT_NE(printing, nullptr);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].kind, UiRecorder::Shown::Input);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("由于您输入的是病人ID,请再次输入此病人的床号！"));
    EXPECT_EQ(printing->mskBedNo->text(), QStringLiteral("01"));
    EXPECT_EQ(printing->txtDept->text(), Demo::WardName);
    printing->close();

    // By bed; an empty bed is told and clears the patient.
    w.Option1->setChecked(true);
    ui.clear();
    EXPECT_FALSE(typeAndLeave(w.mskBedNo, Demo::EmptyBed));
    EXPECT_EQ(ui.lastText(), QStringLiteral("空床,请重新输入床号"));
    EXPECT_TRUE(w.PatientID.isEmpty());
    EXPECT_TRUE(w.txtName->text().isEmpty());
}

// Opened from the main menu beside other windows, the start window finds
// the bed the nurse types, hands the patient it shows to 医嘱打印, whose 查询
// lists his orders at once, and its 退出 closes it alone.
TEST_F(OrderPrintWindowTest, StartWindowFindsATypedBedPrintsForItsPatientAndLeavesAlone)
{
    QWidget other;   // a charge sheet with typed rows, say
    other.setWindowTitle(QStringLiteral("计价处理"));
    other.show();
    auto* w = new FrmOrderPrint;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<FrmOrderPrint> alive(w);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    ASSERT_EQ(QApplication::focusWidget(), w->mskBedNo);

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(w->txtName->text(), QStringLiteral("王建华"));
    EXPECT_EQ(w->PatientID, Demo::PatientAllOrders);

    QTest::mouseClick(w->cmdPrint, Qt::LeftButton);
    frmPrintOrder* printing = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<frmPrintOrder*>(top); found && found->isVisible())
            printing = found;
    ASSERT_NE(printing, nullptr);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(printing->mskBedNo->text(), QStringLiteral("01"));
    EXPECT_EQ(printing->txtName->text(), QStringLiteral("王建华"));
    QTest::mouseClick(printing->cmdQuery, Qt::LeftButton);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_GT(lines(*printing), 0);
    printing->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QTest::mouseClick(w->cmdExit, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
    EXPECT_TRUE(other.isVisible());
    delete alive.data();
}

}  // namespace

// An order of the sheet whose dose cannot be read: the sheet's lines are all
// shown, that dose blank, and one box names the patient, the table and the
// field.
TEST_F(OrderPrintWindowTest, ADoseThatCannotBeReadIsBlankAndTold)
{
    auto w = windowOfBed(QStringLiteral("01"));
    w->cmdQuery_Click();
    const int n = lines(*w);
    ASSERT_GT(n, 1);
    store->execute(QStringLiteral("update ordadm.orders set dosage = 'x' where rowid = (select min(rowid)"
                                  " from ordadm.orders where patient_id = ? and dosage > 0)"),
                   {Demo::PatientAllOrders});
    ui.clear();
    w->cmdQuery_Click();
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(u'|').toStdString();
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("病人王建华(P0001)"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("ordadm.orders.dosage：“x”（类型不匹配）")))
        << ui.shown[0].text.toStdString();
    EXPECT_EQ(lines(*w), n);
}
