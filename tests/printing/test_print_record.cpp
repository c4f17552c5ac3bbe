#include "PrintTestSupport.h"

#include "support/ProgramFolderTest.h"
#include "support/ShownModally.h"

#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "printing/frmPrintPage.h"
#include "servers/OrdersAssistant.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>

namespace {

// One order-sheet row as the order sheet printing window hands it over:
// order number, sub number and the text in columns 0, 1 and 4.
struct SheetRow {
    QVariant orderNo, subNo, text;
};

struct RecordedLine {
    int line, orderNo, subNo;
    QString text;
    bool operator==(const RecordedLine&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RecordedLine& l)
{
    return os << "{" << l.line << ", " << l.orderNo << ", " << l.subNo << ", " << l.text.toStdString() << "}";
}

class PrintRecordTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The order sheet's own layout is another window's; a page will do.
        FrmPrintPre::installDocumentSetUp([](FrmPrintPre& w) { PrintTest::drawPages(w, 1); });
    }
    void TearDown() override
    {
        FrmPrintPre::installDocumentSetUp(nullptr);
        ProgramFolderTest::TearDown();
    }

    // A preview of a long-term or temporary sheet of the patient, printing into a PDF.
    std::unique_ptr<FrmPrintPre> sheet(const std::vector<SheetRow>& rows, qint16 type = 0, qint16 continuation = 0)
    {
        auto w = std::make_unique<FrmPrintPre>();
        w->G_form = QStringLiteral("OrderPrintNew");
        w->P_ls_brId = Demo::PatientAllOrders + QStringLiteral("  ");   // handed over untrimmed
        w->p_ls_visitid = 1;
        w->P_Ls_clbz = type;
        w->P_ls_cxbz = continuation;
        // The array's upper row bound is the row count: rows 0 … n-1 carry the
        // sheet, as the printing window dimensions it.
        w->G_content = VariantArray2D(0, 5, 0, int(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) {
            w->G_content(0, int(r)) = rows[r].orderNo;
            w->G_content(1, int(r)) = rows[r].subNo;
            w->G_content(4, int(r)) = rows[r].text;
        }
        w->show();
        QFile::remove(pdf());
        PrintTest::printToPdf(*w, pdf());
        return w;
    }
    QString pdf() const { return programDir.filePath(QStringLiteral("sheet.pdf")); }

    // The answers to the boxes after 打印: the note where the sheet went,
    // then the question whether it printed right.
    void answerPrintedQuestion(int answer)
    {
        ui.queueAnswer(vbOK);
        ui.queueAnswer(answer);
    }

    std::vector<RecordedLine> recorded(int sheetType)
    {
        std::vector<RecordedLine> lines;
        Recordset rs = store->execute(
            QStringLiteral("select line_no, order_no, order_sub_no, order_text from ordadm.dbo.order_print_record"
                           " where patient_id = ? and visit_id = 1 and sheet_type = ? order by line_no"),
            {Demo::PatientAllOrders, sheetType});
        for (; !rs.Eof(); rs.MoveNext())
            lines.push_back({rs.Fields("line_no").Lng(), rs.Fields("order_no").Lng(),
                             rs.Fields("order_sub_no").Lng(), rs.Fields("order_text").Text()});
        return lines;
    }

    UiRecorder ui;
};

TEST_F(PrintRecordTest, ConfirmedSheetReplacesTheRecordLineByLine)
{
    const std::vector<RecordedLine> before = recorded(0);
    ASSERT_EQ(before.size(), 4u);   // the demo patient's sheet printed yesterday

    struct Case {
        const char* name;
        std::vector<SheetRow> rows;
        qint16 type, continuation;
        int answer;
        std::vector<RecordedLine> expected;   // of the sheet type afterwards
    };
    const std::vector<Case> cases{
        {"three rows, yes", {{1, 1, QStringLiteral(" 一级护理 ")}, {3, 1, QStringLiteral("普食")}, {3, 2, QStringLiteral("青霉素")}},
         0, 0, vbYes,
         {{1, 1, 1, QStringLiteral("一级护理")}, {2, 3, 1, QStringLiteral("普食")}, {3, 3, 2, QStringLiteral("青霉素")}}},
        {"no keeps the record", {{7, 1, QStringLiteral("x")}}, 0, 0, vbNo, before},
        // Lines that were not printed (no text: unticked, or on paper
        // already) are not recorded; the printed ones keep their line numbers.
        {"continuation records the printed lines only", {{1, 1, QString()}, {2, 1, QStringLiteral("新医嘱")}}, 0, 1,
         vbYes, {{2, 2, 1, QStringLiteral("新医嘱")}}},
        {"blank texts are not printed lines", {{4, 1, QStringLiteral("  ")}, {5, 1, QStringLiteral("停")}}, 0, 0,
         vbYes, {{2, 5, 1, QStringLiteral("停")}}},
        {"leading numbers of the texts", {{QStringLiteral("12abc"), QStringLiteral("2.5"), QStringLiteral("a")},
                                          {QString(), QStringLiteral("3.5"), QStringLiteral("b")}},
         0, 0, vbYes, {{1, 12, 2, QStringLiteral("a")}, {2, 0, 4, QStringLiteral("b")}}},
        {"no rows clears the record", {}, 0, 0, vbYes, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from the demo record.
        SetUp();
        ui.clear();
        auto w = sheet(c.rows, c.type, c.continuation);
        answerPrintedQuestion(c.answer);
        w->mnuPrint_Click();
        ASSERT_EQ(ui.shown.size(), 2u) << c.name;
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("已打印到文件 ") + pdf());
        EXPECT_EQ(ui.shown[1].text, QStringLiteral("打印内容是否正确?"));
        EXPECT_EQ(ui.shown[1].title, QStringLiteral("提示！"));
        EXPECT_EQ(ui.shown[1].buttons, vbYesNo);
        EXPECT_EQ(ui.shown[1].icon, vbQuestion);
        EXPECT_EQ(recorded(c.type), c.expected) << c.name;
        w.reset();
        TearDown();
    }
}

TEST_F(PrintRecordTest, RecordCarriesTheTrimmedIdDateSheetTypeAndConstants)
{
    auto w = sheet({{5, 1, QStringLiteral("临时医嘱")}}, 1);
    answerPrintedQuestion(vbYes);
    w->mnuPrint_Click();
    Recordset rs = store->execute(QStringLiteral(
        "select patient_id, sheet_type, print_date, print_mark, mark1, mark2, mark3 from ordadm.dbo.order_print_record"
        " where visit_id = 1 and sheet_type = 1"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields("patient_id").Text(), Demo::PatientAllOrders);
    EXPECT_EQ(rs.Fields("print_date").Date().date(), QDate::currentDate());
    EXPECT_DOUBLE_EQ(rs.Fields("print_mark").Dbl(), 0.0);
    EXPECT_EQ(rs.Fields("mark1").Text() + rs.Fields("mark2").Text() + rs.Fields("mark3").Text(), QStringLiteral("000"));
    // The long-term sheet's record is another sheet's and stays.
    EXPECT_EQ(recorded(0).size(), 4u);
}

TEST_F(PrintRecordTest, FailureHalfWayLeavesTheEarlierRecordWholeAndSaysSo)
{
    const std::vector<RecordedLine> before = recorded(0);
    // The second row's order number does not fit the record's 16 bits.
    auto w = sheet({{1, 1, QStringLiteral("a")}, {40000, 1, QStringLiteral("b")}, {2, 1, QStringLiteral("c")}});
    answerPrintedQuestion(vbYes);
    w->mnuPrint_Click();
    EXPECT_EQ(recorded(0), before);
    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[2].icon, vbCritical);
    EXPECT_TRUE(ui.shown[2].text.contains(QStringLiteral("打印记录未更新"))) << ui.shown[2].text.toStdString();
    // The connection is usable again: the next print records.
    ui.clear();
    auto again = sheet({{1, 1, QStringLiteral("a")}});
    answerPrintedQuestion(vbYes);
    again->mnuPrint_Click();
    EXPECT_EQ(recorded(0), (std::vector<RecordedLine>{{1, 1, 1, QStringLiteral("a")}}));
}

TEST_F(PrintRecordTest, ServerBatchRollsBackWhenReleasedWithoutCommit)
{
    {
        auto assistant = CreateObjectAs<OrdersAssistant>(QStringLiteral("Quillan.OrdersAssistant"));
        ASSERT_NE(assistant, nullptr);
        assistant->BeginPrintRecord();
        qint16 visit = 1;
        assistant->orderprintdel(Demo::PatientAllOrders, visit, 0);
        assistant->OrderPrintAdd(Demo::PatientAllOrders, 1, 9, 1, QStringLiteral("x"), QStringLiteral("2024-03-05"),
                                 QStringLiteral("0"), 0.0f, QStringLiteral("0"), QStringLiteral("0"),
                                 QStringLiteral("0"), 1);
        EXPECT_EQ(recorded(0).size(), 1u);   // visible inside the batch
    }
    EXPECT_EQ(recorded(0).size(), 4u);
    EXPECT_FALSE(store->inTransaction());

    // Alone, each member stores at once; an untrimmed id clears the same record.
    auto assistant = CreateObjectAs<OrdersAssistant>(QStringLiteral("Quillan.OrdersAssistant"));
    qint16 visit = 1;
    assistant->orderprintdel(Demo::PatientAllOrders + QStringLiteral("   "), visit, 0);
    EXPECT_TRUE(recorded(0).empty());
    EXPECT_THROW(assistant->OrderPrintAdd(Demo::PatientAllOrders, 1, 1, 1, QString(), QStringLiteral("05/03/2024"),
                                          QStringLiteral("0"), 0.0f, QStringLiteral("0"), QStringLiteral("0"),
                                          QStringLiteral("0"), 1),
                 AppError);
}

TEST_F(PrintRecordTest, PageRangePrintOfASheetAsksNothingAndRecordsNothing)
{
    const std::vector<RecordedLine> before = recorded(0);
    auto w = sheet({{1, 1, QStringLiteral("a")}, {2, 1, QStringLiteral("b")}});
    // "全部" in the range dialog: the whole sheet, still without the question.
    ShownModally<frmPrintPage> shown([](frmPrintPage* dlg) {
        dlg->OptAll->setChecked(true);
        dlg->cmdOK->click();
    });
    w->mnuPrintPage_Click();
    EXPECT_TRUE(shown.wasModal);
    EXPECT_TRUE(QFile::exists(pdf()));
    EXPECT_EQ(ui.texts(), QStringList{QStringLiteral("已打印到文件 ") + pdf()});
    EXPECT_EQ(recorded(0), before);
}

TEST_F(PrintRecordTest, ClearingFindsTheRecordWhateverBlanksSurroundTheId)
{
    // The clearing member gets the id as the sheet carries it, the adding
    // member trimmed: both must address the same record, or the new lines
    // collide with the old ones.
    for (const QString& id : {Demo::PatientAllOrders + QStringLiteral("   "),
                              QStringLiteral("  ") + Demo::PatientAllOrders,
                              QStringLiteral(" ") + Demo::PatientAllOrders + QStringLiteral(" ")}) {
        SetUp();
        ASSERT_EQ(recorded(0).size(), 4u);
        auto assistant = CreateObjectAs<OrdersAssistant>(QStringLiteral("Quillan.OrdersAssistant"));
        qint16 visit = 1;
        assistant->orderprintdel(id, visit, 0);
        EXPECT_TRUE(recorded(0).empty()) << id.toStdString();
        assistant.reset();
        TearDown();
    }
}

}  // namespace
