#include "PrintTestSupport.h"

#include "support/DemoStoreTest.h"
#include "support/GoldenPages.h"
#include "support/Printer16K.h"

#include "core/OrderSheetPaper.h"
#include "core/SharedRecords.h"
#include "platform/UiServices.h"
#include "printing/ModPrintSet.h"
#include "printing/OrderSheets.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <functional>
#include <map>

namespace {

// One order line as the printing window hands it over: entries 0 … 12.
using Line = QStringList;

Line longTermLine(int orderNo, int sub, const QString& text)
{
    Line l{QString::number(orderNo), QString::number(sub), QStringLiteral("05/03"), QStringLiteral("09:00"), text,
           QStringLiteral("1g")};
    if (sub == 1)
        l << QStringLiteral("静脉滴注(bid)") << QStringLiteral("张建国") << QStringLiteral("周敏")
          << QStringLiteral("06/03") << QStringLiteral("08:00") << QStringLiteral("李明") << QStringLiteral("刘娟");
    while (l.size() < 13)
        l << QString();
    return l;
}

Line tempLine(int orderNo, const QString& text)
{
    return {QString::number(orderNo), QStringLiteral("1"), QStringLiteral("05/03"), QStringLiteral("10:30"), text,
            QStringLiteral("1支 肌肉注射"), QStringLiteral("张建国"), QStringLiteral("05/03 10:40"),
            QStringLiteral("周敏"), QStringLiteral("05/03 11:00"), QStringLiteral("刘娟"), QString(), QString()};
}

// n long-term lines, every third a sub-order of the line before.
std::vector<Line> longTermSheet(int n)
{
    std::vector<Line> lines;
    int order = 0;
    for (int i = 1; i <= n; ++i) {
        const bool sub = i % 3 == 0;
        if (!sub)
            ++order;
        lines.push_back(longTermLine(order, sub ? 2 : 1, QStringLiteral("医嘱内容%1").arg(i)));
    }
    return lines;
}

// Where a printed text's ink lies, measured with the face the surface draws
// it in. A table cell's text is laid out in its box as the surface wraps it,
// its lines one em apart; a text of the flow starts at its box, and its
// blanks carry no ink.
struct Ink
{
    double left = 0, right = 0;
    int lines = 0;
    double height = 0;
};

Ink inkOf(const PrintOp& op)
{
    const QFont face = printFace(op.font);
    const QFontMetricsF fm(face);
    Ink ink;
    if (op.table < 0) {
        const QString trimmed = op.text.trimmed();
        ink.left = op.box.left() + fm.horizontalAdvance(op.text.left(op.text.indexOf(trimmed)));
        ink.right = ink.left + fm.horizontalAdvance(trimmed);
        ink.lines = 1;
        ink.height = op.box.height();
        return ink;
    }
    QTextLayout layout(op.text, face);
    QTextOption option;
    option.setWrapMode(op.wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(op.box.width());
        widest = std::max(widest, line.naturalTextWidth());
        ink.height += op.font.size * 20;
        ++ink.lines;
    }
    layout.endLayout();
    switch (op.align % 3) {
    case 1: ink.left = op.box.left() + (op.box.width() - widest) / 2; break;
    case 2: ink.left = op.box.left() + op.box.width() - widest; break;
    default: ink.left = op.box.left(); break;
    }
    ink.right = ink.left + widest;
    return ink;
}

// What on a page crosses the sheet's ruling: a text whose ink reaches a
// rule (or comes closer to it than a rule's own clearance), a table cell
// whose column a rule runs through, a cell text that wraps where its column
// holds one line (more than `linesOfColumn4` in the order text) or that is
// taller than its row.
QStringList textsCrossingRules(const PrintPage& page, int linesOfColumn4)
{
    constexpr double clearance = 30;   // twips, about half a millimetre
    QStringList faults;
    for (const PrintOp& op : page.ops) {
        if (op.kind != PrintOp::Text || op.text.trimmed().isEmpty())
            continue;
        const Ink ink = inkOf(op);
        const QString what = QStringLiteral("\"%1\" at %2,%3").arg(op.text).arg(op.box.left()).arg(op.box.top());
        const double middle = op.box.center().y();
        if (op.table >= 0) {
            if (ink.lines > (op.col == 4 ? linesOfColumn4 : 1))
                faults << what + QStringLiteral(" takes %1 lines").arg(ink.lines);
            if (ink.height > op.box.height())
                faults << what + QStringLiteral(" is taller than its row");
        }
        for (const PrintOp& rule : page.ops) {
            if (rule.kind != PrintOp::Line || rule.table >= 0)
                continue;
            if (rule.x1 == rule.x2 && std::min(rule.y1, rule.y2) < middle && middle < std::max(rule.y1, rule.y2)) {
                const int x = rule.x1;
                if (x > ink.left - clearance && x < ink.right + clearance)
                    faults << what + QStringLiteral(" meets the rule at x %1").arg(x);
                else if (op.table >= 0 && x > op.box.left() && x < op.box.right())
                    faults << what + QStringLiteral(": its column is crossed by the rule at x %1").arg(x);
            } else if (rule.y1 == rule.y2 && std::min(rule.x1, rule.x2) < ink.right &&
                       ink.left < std::max(rule.x1, rule.x2) && rule.y1 > op.box.top() &&
                       rule.y1 < op.box.bottom()) {
                faults << what + QStringLiteral(" meets the rule at y %1").arg(rule.y1);
            }
        }
    }
    return faults;
}

class OrderSheetTest : public DemoStoreTest
{
protected:
    // The demo's operated patient's surgery order.
    QVariant operatedPatientsSurgery()
    {
        return scalar(QStringLiteral("select order_no from ordadm.orders where patient_id = ? and order_class = '手术'"),
                      {Demo::PatientYoung});
    }

    void SetUp() override
    {
        DemoStoreTest::SetUp();
        saved = gSysParam;
        savedMrNo = gPrintMrNo;
        savedSwitch = gSwOrderPrint;
        gSysParam.Hospital = QStringLiteral("示例人民医院");
        gSysParam.PrintMode = 1;
        gSysParam.PrintLines = 5;
        gSysParam.LongRule = 1;
        gSysParam.TempRule = 0;
        gSysParam.PrintCopyColumn = 0;
        gPrintMrNo = false;
        PaperFormTestHooks::setOsName([] { return QStringLiteral("Debian GNU/Linux 12 (bookworm)"); });
        installPrinter16K();
        installOrderSheetLayouts();
    }
    void TearDown() override
    {
        FrmPrintPre::installDocumentSetUp(nullptr);
        PaperFormTestHooks::reset();
        gSysParam = saved;
        gPrintMrNo = savedMrNo;
        gSwOrderPrint = savedSwitch;
        DemoStoreTest::TearDown();
    }

    // A preview of the sheet as the printing window hands it over: the lines
    // before `firstLine` (from 1) are on paper; they come with their texts,
    // which the preview does not print, and where a line has it with the
    // text its lines are counted by.
    std::unique_ptr<FrmPrintPre> sheet(const std::vector<Line>& lines, const QString& kind, qint16 type,
                                       int firstLine = 1)
    {
        auto w = std::make_unique<FrmPrintPre>();
        w->G_form = kind;
        w->p_ls_xm = QStringLiteral("王建华");
        w->p_ls_Sex = QStringLiteral("男");
        w->p_ls_Age = QStringLiteral("66岁");
        w->P_ls_bq = QStringLiteral("内科病区");
        w->P_ls_bedno = QStringLiteral("01");
        w->P_ls_brId = Demo::PatientAllOrders;
        w->P_ls_KS = QStringLiteral("内科一");
        w->P_ls_mr = QStringLiteral("MR000001");
        w->p_ls_visitid = 1;
        w->P_Ls_clbz = type;
        w->PrintMYYZ = newborn ? 2 : 9;
        w->P_ls_PageMaxline = qint16(firstLine);
        w->P_ls_cxbz = firstLine == 1 ? 0 : 1;
        w->G_content = VariantArray2D(0, LinesCountedByEntry, 0, int(lines.size()));
        for (size_t r = 0; r < lines.size(); ++r)
            for (int c = 0; c <= LinesCountedByEntry; ++c)
                w->G_content(c, int(r)) = lines[r].value(c);
        w->vsPrint();
        return w;
    }

    static int countTexts(const PrintPage& page, const QString& text)
    {
        return int(page.texts().count(text));
    }
    static int lineCount(const PrintPage& page)
    {
        return int(std::count_if(page.ops.begin(), page.ops.end(),
                                 [](const PrintOp& op) { return op.kind == PrintOp::Line; }));
    }

    SysParam saved;
    bool savedMrNo = false;
    bool savedSwitch = false;
    bool newborn = false;
    UiRecorder ui;
};

TEST_F(OrderSheetTest, FreshSheetsMatchTheirRecordedPages)
{
    struct Case {
        const char* golden;
        qint16 mode, type, copyColumn;
        std::vector<Line> lines;
    };
    std::vector<Line> temp;
    for (int i = 1; i <= 7; ++i)
        temp.push_back(tempLine(i, QStringLiteral("临时医嘱%1").arg(i)));
    const std::vector<Case> cases{
        {"order_sheet_a4_long", 1, 0, 0, longTermSheet(11)},
        {"order_sheet_a4_temp_copy", 1, 1, 1, temp},
        {"order_sheet_a4_temp", 1, 1, 0, temp},
        {"order_sheet_16k_long", 2, 0, 0, longTermSheet(11)},
        {"order_sheet_16k_temp", 0, 1, 1, temp},
    };
    for (const Case& c : cases) {
        gSysParam.PrintMode = c.mode;
        gSysParam.PrintCopyColumn = c.copyColumn;
        auto w = sheet(c.lines, QStringLiteral("OrderPrintNew"), c.type);
        EXPECT_TRUE(matchesGolden(w->vsPrint().pages(), QString::fromLatin1(c.golden))) << c.golden;
        EXPECT_TRUE(ui.shown.empty()) << c.golden;
    }
}

TEST_F(OrderSheetTest, PagesCarryTheirRowsHeaderAndNumberedFooter)
{
    struct Case {
        const char* name;
        qint16 mode;
        int lines, pages, lastPageRows;
        QString title, footer2;
    };
    const std::vector<Case> cases{
        {"A4, a full last page", 1, 10, 2, 5, QStringLiteral("长期医嘱单"), QStringLiteral("第 2页")},
        {"A4, one line over", 1, 6, 2, 1, QStringLiteral("长期医嘱单"), QStringLiteral("第 2页")},
        {"16K", 2, 11, 3, 1, QStringLiteral("长期医嘱单"),
         QStringLiteral("第 2页") + QString(10, QLatin1Char(' ')) + QStringLiteral("医生签名:")},
    };
    for (const Case& c : cases) {
        gSysParam.PrintMode = c.mode;
        auto w = sheet(longTermSheet(c.lines), QStringLiteral("OrderPrintNew"), 0);
        const auto& pages = w->vsPrint().pages();
        ASSERT_EQ(int(pages.size()), c.pages) << c.name;
        for (const PrintPage& page : pages) {
            EXPECT_EQ(countTexts(page, c.title), 1) << c.name;
            EXPECT_EQ(countTexts(page, QStringLiteral("示例人民医院")), 1) << c.name;
        }
        EXPECT_EQ(countTexts(pages[1], c.footer2), 1) << c.name;
        int rows = 0;
        for (const PrintOp& op : pages.back().ops)
            if (op.table >= 0 && op.col == 4 && op.row >= 1)
                ++rows;
        EXPECT_EQ(rows, c.lastPageRows) << c.name;
    }
}

TEST_F(OrderSheetTest, ContinuationStartsOnItsLineWithoutReprintingTheFrame)
{
    // Five lines a page, seven on paper: the print starts on page 2 at its
    // third line.
    auto w = sheet(longTermSheet(13), QStringLiteral("OrderPrintNew"), 0, 8);
    const auto& pages = w->vsPrint().pages();
    ASSERT_EQ(pages.size(), 2u);
    const PrintPage& first = pages[0];
    EXPECT_EQ(std::count_if(first.ops.begin(), first.ops.end(),
                            [](const PrintOp& op) { return op.kind == PrintOp::Line && op.table < 0; }),
              0);
    EXPECT_EQ(countTexts(first, QStringLiteral("长期医嘱单")), 0);
    EXPECT_EQ(countTexts(first, QStringLiteral("第 2页")), 0);
    // Lines 6 and 7 stay blank in their places; 8 to 10 print below them.
    QStringList texts;
    int firstRow = 0, topOfFirst = 0;
    for (const PrintOp& op : first.ops) {
        if (op.kind != PrintOp::Text || op.table < 0 || op.col != 4)
            continue;
        texts << op.text;
        if (firstRow == 0) {
            firstRow = op.row;
            topOfFirst = op.box.top();
        }
    }
    EXPECT_EQ(texts, QStringList({QStringLiteral("医嘱内容8"), QStringLiteral("医嘱内容9"),
                                  QStringLiteral("医嘱内容10")}));
    EXPECT_EQ(firstRow, 3);
    // The table begins one line below 2900, where the header on the paper ends.
    const int tableTop = topOfFirst - 2 * 432;
    EXPECT_GT(tableTop, 2900);
    EXPECT_LT(tableTop, 2900 + 432);
    // The next page is a whole one with its frame.
    EXPECT_EQ(countTexts(pages[1], QStringLiteral("长期医嘱单")), 1);
    EXPECT_EQ(countTexts(pages[1], QStringLiteral("第 3页")), 1);
    EXPECT_GT(lineCount(pages[1]), 10);
    EXPECT_TRUE(matchesGolden(pages, QStringLiteral("order_sheet_a4_long_continued")));

    // The paper set-up rebuilds the same pages: the start line is not used up.
    const QString before = goldenText(pages);
    w->mnuPaperSetup_Click();
    EXPECT_TRUE(matchesGolden(w->vsPrint().pages(), QStringLiteral("order_sheet_a4_long_continued")));
    EXPECT_EQ(w->P_ls_PageMaxline, 8);
}

TEST_F(OrderSheetTest, ContinuationOnAPageBoundaryPrintsTheWholeFrame)
{
    gSysParam.PrintMode = 2;
    auto w = sheet(longTermSheet(12), QStringLiteral("OrderPrintNew"), 0, 6);
    const auto& pages = w->vsPrint().pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(countTexts(pages[0], QStringLiteral("长期医嘱单")), 1);
    EXPECT_EQ(countTexts(pages[0], QStringLiteral("第 2页") + QString(10, QLatin1Char(' ')) +
                                      QStringLiteral("医生签名:")),
              1);
    EXPECT_TRUE(matchesGolden(pages, QStringLiteral("order_sheet_16k_long_continued")));
}

TEST_F(OrderSheetTest, PatientLineFollowsTheNewbornAndRecordNumberSwitches)
{
    struct Case {
        const char* name;
        qint16 mode;
        bool newborn, mrNo;
        QString line;
    };
    const std::vector<Case> cases{
        {"A4", 1, false, false,
         QStringLiteral("病区：内科病区  床号：01  姓名：王建华  性别：男  年龄：66岁  病人ID：P0001")},
        {"A4 newborn", 1, true, false,
         QStringLiteral("病区：内科病区  床号：01  姓名：王建华子女  性别：   年龄：   病人ID：P0001")},
        {"A4 with record number", 1, false, true,
         QStringLiteral("姓名：王建华  性别：男  年龄：66岁  科室：内科一  床号：01  住院号：MR000001")},
        {"16K ignores the record number switch", 2, true, true,
         QStringLiteral("病区：内科病区 床号：01  姓名：王建华子女  性别：   年龄：   病人ID：P0001")},
    };
    for (const Case& c : cases) {
        gSysParam.PrintMode = c.mode;
        newborn = c.newborn;
        gPrintMrNo = c.mrNo;
        auto w = sheet(longTermSheet(8), QStringLiteral("OrderPrintNew"), 0);
        for (const PrintPage& page : w->vsPrint().pages())
            EXPECT_EQ(countTexts(page, c.line), 1) << c.name;
    }
}

TEST_F(OrderSheetTest, PagesHoldNoMoreLinesThanFitAboveTheFooter)
{
    struct Case {
        qint16 mode, lines;
        int footerAboveFoot;   // the footer rule, from the paper's foot
    };
    for (const Case& c : {Case{2, 28, 500 + 1500}, Case{1, 40, 1200}}) {
        gSysParam.PrintMode = c.mode;
        gSysParam.PrintLines = c.lines;
        auto w = sheet(longTermSheet(50), QStringLiteral("OrderPrintNew"), 0);
        const int capacity = orderSheetLineCapacity(c.mode);
        ASSERT_LT(capacity, c.lines);
        const auto& pages = w->vsPrint().pages();
        ASSERT_EQ(int(pages.size()), (50 + capacity - 1) / capacity) << c.mode;
        const int footer = pages[0].height - c.footerAboveFoot;
        int rows = 0;
        for (const PrintOp& op : pages[0].ops) {
            if (op.table >= 0 && op.col == 4 && op.row >= 1) {
                ++rows;
                EXPECT_LE(op.box.bottom(), footer) << c.mode;
            }
        }
        EXPECT_EQ(rows, capacity) << c.mode;
    }
}

TEST_F(OrderSheetTest, SurgerySheetOnA4IsTheAnaesthesiaSheet)
{
    std::vector<Line> lines;
    for (int i = 1; i <= 6; ++i)
        lines.push_back({QString::number(i), QStringLiteral("1"), QStringLiteral("05/03"), QStringLiteral("14:00"),
                         QStringLiteral("手术医嘱%1").arg(i), QStringLiteral("1次 局麻"), QStringLiteral("王芳"),
                         QStringLiteral("05/03 14:30"), QStringLiteral("陈静"), QStringLiteral("05/03 14:10"),
                         QString(), QString(), QString()});
    auto w = sheet(lines, QStringLiteral("OrderSSPrint"), 1);
    const auto& pages = w->vsPrint().pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(countTexts(pages[0], QStringLiteral("麻醉医嘱单")), 1);
    EXPECT_TRUE(matchesGolden(pages, QStringLiteral("surgery_sheet_a4")));
}

// The 16K surgery sheet of the operated patient's order line, as the
// printing window hands it.
std::unique_ptr<FrmPrintPre> surgerySheet16K(const Line& line)
{
    auto w = std::make_unique<FrmPrintPre>();
    w->G_form = QStringLiteral("OrderSSPrint");
    w->P_ls_brId = Demo::PatientYoung;
    w->p_ls_visitid = 1;
    w->p_ls_xm = QStringLiteral("张志强");
    w->G_content = VariantArray2D(0, 12, 0, 1);
    for (int c = 0; c <= 12; ++c)
        w->G_content(c, 0) = line.value(c);
    w->vsPrint();
    return w;
}

// Every text of every sheet stays inside its column's rules: long but real
// values in every column (four-character names of compound surnames, a route
// with its frequency, times such as 08:02, a drug name the order column
// wraps), each on one line but the order text, and the headings.
TEST_F(OrderSheetTest, EveryTextStaysInsideItsColumnsRules)
{
    gSysParam.PrintLines = 3;
    gSwOrderPrint = true;
    const QString drug = QStringLiteral("0.9%氯化钠注射液 + 注射用头孢曲松钠");
    const QString nurse = QStringLiteral("司马护士");
    const QString doctor = QStringLiteral("欧阳明远");
    const Line longTerm{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("12/11"), QStringLiteral("08:02"),
                        drug, QStringLiteral("250ml"), QStringLiteral("静脉滴注(bid)"), doctor, nurse,
                        QStringLiteral("28/12"), QStringLiteral("18:48"), doctor, nurse};
    const Line longTermSub{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("12/11"), QStringLiteral("08:02"),
                           QStringLiteral("注射用头孢哌酮钠舒巴坦钠"), QStringLiteral("1000mg"), QString(), QString(),
                           QString(), QString(), QString(), QString(), QString()};
    const Line temporary{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("12/11"), QStringLiteral("08:02"),
                         drug, QStringLiteral("250ml 静脉滴注"), doctor, QStringLiteral("12/11 08:20"), nurse,
                         QStringLiteral("28/12 18:48"), nurse, QString(), QString()};
    const Line surgery{QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("12/11"), QStringLiteral("08:02"),
                       QStringLiteral("腹腔镜下阑尾切除术"), QStringLiteral("1次 硬膜外麻醉"), doctor,
                       QStringLiteral("12/11 08:20"), nurse, QStringLiteral("28/12 18:48"), QString(), QString(),
                       QString()};
    struct Case {
        const char* name;
        const char* kind;
        qint16 mode, type, copyColumn;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases{
        {"A4 long-term", "OrderPrintNew", 1, 0, 0, {longTerm, longTermSub}},
        {"16K long-term", "OrderPrintNew", 2, 0, 0, {longTerm, longTermSub}},
        {"A4 temporary", "OrderPrintNew", 1, 1, 0, {temporary}},
        {"A4 temporary with copy columns", "OrderPrintNew", 1, 1, 1, {temporary}},
        {"16K temporary", "OrderPrintNew", 2, 1, 0, {temporary}},
        {"A4 anaesthesia", "OrderSSPrint", 1, 1, 0, {surgery}},
    };
    for (const Case& c : cases) {
        gSysParam.PrintMode = c.mode;
        gSysParam.PrintCopyColumn = c.copyColumn;
        auto w = sheet(c.lines, QString::fromLatin1(c.kind), c.type);
        const auto& pages = w->vsPrint().pages();
        ASSERT_FALSE(pages.empty()) << c.name;
        EXPECT_GE(int(pages[0].texts().count(nurse)), 1) << c.name;
        const QStringList faults = textsCrossingRules(pages[0], 2);
        EXPECT_TRUE(faults.isEmpty()) << c.name << ":\n" << faults.join(u'\n').toStdString();
    }

    // The 16K surgery sheet prints the charged items of the operation.
    gSysParam.PrintMode = 2;
    const QVariant orderNo = operatedPatientsSurgery();
    ASSERT_TRUE(orderNo.isValid());
    store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set item_name = ?, item_spec = ?, unit = ?,"
                                  " amount = 12, charges = 1234.5, billing_time = '2024-12-28 18:48:00'"
                                  " where patient_id = ? and visit_id = 1 and order_no = ?"),
                   {QStringLiteral("一次性使用腹腔镜穿刺器(12mm)"), QStringLiteral("10ml"), QStringLiteral("支"),
                    Demo::PatientYoung, orderNo});
    store->execute(QStringLiteral("update ordadm.dbo.orders set doctor = ?, nurse = ?"
                                  " where patient_id = ? and visit_id = 1 and order_no = ?"),
                   {doctor, nurse, Demo::PatientYoung, orderNo});
    auto w = surgerySheet16K({orderNo.toString(), QStringLiteral("1"), QStringLiteral("12/11"),
                              QStringLiteral("08:02"), QStringLiteral("阑尾切除术")});
    const auto& pages = w->vsPrint().pages();
    ASSERT_FALSE(pages.empty());
    EXPECT_GE(int(pages[0].texts().count(nurse)), 1) << pages[0].texts().join(u'|').toStdString();
    const QStringList faults = textsCrossingRules(pages[0], 1);
    EXPECT_TRUE(faults.isEmpty()) << "16K surgery:\n" << faults.join(u'\n').toStdString();
}

// An order text of n characters, a drug order or a 嘱托 (an instruction
// to the patient), whose first words say what it is: a sheet that cuts a
// text at its beginning loses them.
QString orderTextOf(int n, bool entrusted)
{
    const QString words =
        entrusted ? QStringLiteral("嘱托：明晨空腹抽血查肝功能、肾功能、血脂、电解质及凝血功能，今晚二十二时后禁食禁水，"
                                   "术前备皮并更换病号服，通知家属明日七时到病房签署手术知情同意书，贵重物品交家属保管")
                  : QStringLiteral("注射用头孢哌酮钠舒巴坦钠(舒普深)2g+0.9%氯化钠注射液100ml，皮试阴性后静脉滴注，"
                                   "每日两次，滴速每分钟四十滴，注意观察有无皮疹、寒战、胸闷等过敏反应，如有不适立即停药");
    QString text;
    while (text.size() < n)
        text += words;
    return text.left(n);
}

// The order texts (column 4) of a sheet's pages in printing order, each with
// its page and the top of its line.
struct PrintedPiece
{
    int page;
    int top;
    QString text;
};

std::vector<PrintedPiece> orderTextPieces(const std::vector<PrintPage>& pages)
{
    std::vector<PrintedPiece> pieces;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const PrintOp& op : pages[p].ops)
            if (op.kind == PrintOp::Text && op.table >= 0 && op.col == 4)
                pieces.push_back({int(p), op.box.top(), op.text});
    return pieces;
}

// Every sheet order lines print on: its paper (PrintMode), sheet (0
// long-term, 1 temporary) and 打印转抄栏.
struct SheetKind
{
    const char* name;
    const char* kind;
    qint16 mode, type, copyColumn;
    bool surgery() const { return QString::fromLatin1(kind) == QLatin1String("OrderSSPrint"); }
    int rowHeight() const { return surgery() ? 382 : 432; }
    void use() const
    {
        gSysParam.PrintMode = mode;
        gSysParam.PrintCopyColumn = copyColumn;
    }
    // A main order's line of the sheet with its text.
    Line line(int orderNo, const QString& text) const
    {
        if (surgery())
            return {QString::number(orderNo), QStringLiteral("1"), QStringLiteral("12/11"), QStringLiteral("08:02"),
                    text, QStringLiteral("1次 硬膜外麻醉"), QStringLiteral("王芳"), QStringLiteral("12/11 08:20"),
                    QStringLiteral("陈静"), QStringLiteral("28/12 18:48"), QString(), QString(), QString()};
        return type == 0 ? longTermLine(orderNo, 1, text) : tempLine(orderNo, text);
    }
};

const std::vector<SheetKind> EverySheet{
    {"A4 long-term", "OrderPrintNew", 1, 0, 0},
    {"16K long-term", "OrderPrintNew", 2, 0, 0},
    {"A4 temporary", "OrderPrintNew", 1, 1, 0},
    {"A4 temporary with copy columns", "OrderPrintNew", 1, 1, 1},
    {"16K temporary", "OrderPrintNew", 2, 1, 0},
    {"A4 anaesthesia", "OrderSSPrint", 1, 1, 0},
};

// A long order text prints whole on every sheet: smaller, down to a size
// still read, and beyond that on as many of the sheet's lines as it needs,
// every character inside its cell. The lines an order takes count as the
// sheet's, so a continuation from any line prints each order line exactly
// where the whole sheet has it.
TEST_F(OrderSheetTest, LongOrderTextsPrintWholeAndContinuationsKeepTheirLines)
{
    const QString nurse = QStringLiteral("司马护士");
    const QString doctor = QStringLiteral("欧阳明远");
    // Order texts in sheet order: long ones of 25, 40, 60 and 80 characters,
    // drug orders and 嘱托, between short ones; one long order has a sub-order.
    struct Text {
        QString text;
        bool sub = false;
    };
    const std::vector<Text> texts{
        {QStringLiteral("医嘱内容1")},   {orderTextOf(25, false)}, {orderTextOf(40, true)},
        {orderTextOf(60, false)},        {QStringLiteral("0.9%氯化钠注射液100ml"), true},
        {orderTextOf(80, true)},         {orderTextOf(80, false)}, {QStringLiteral("医嘱内容8")},
        {orderTextOf(40, false)},        {orderTextOf(60, true)},  {orderTextOf(25, true)},
        {QStringLiteral("医嘱内容12")},
    };
    const auto linesOf = [&](const char* kind, qint16 type) {
        std::vector<Line> lines;
        int order = 0;
        for (const Text& t : texts) {
            order += t.sub ? 0 : 1;
            const QString no = QString::number(order);
            const QString sub = t.sub ? QStringLiteral("2") : QStringLiteral("1");
            if (QString::fromLatin1(kind) == QLatin1String("OrderSSPrint"))
                lines.push_back({no, sub, QStringLiteral("12/11"), QStringLiteral("08:02"), t.text,
                                 QStringLiteral("1次 硬膜外麻醉"), doctor, QStringLiteral("12/11 08:20"), nurse,
                                 QStringLiteral("28/12 18:48"), QString(), QString(), QString()});
            else if (type == 1)
                lines.push_back({no, sub, QStringLiteral("05/03"), QStringLiteral("10:30"), t.text,
                                 QStringLiteral("250ml 静脉滴注"), t.sub ? QString() : doctor,
                                 t.sub ? QString() : QStringLiteral("05/03 10:40"), t.sub ? QString() : nurse,
                                 t.sub ? QString() : QStringLiteral("05/03 11:00"), t.sub ? QString() : nurse,
                                 QString(), QString()});
            else if (t.sub)
                lines.push_back({no, sub, QString(), QString(), t.text, QStringLiteral("1000mg"), QString(),
                                 QString(), QString(), QString(), QString(), QString(), QString()});
            else
                lines.push_back({no, sub, QStringLiteral("05/03"), QStringLiteral("09:00"), t.text,
                                 QStringLiteral("1000mg"), QStringLiteral("静脉滴注(bid)"), doctor, nurse,
                                 QStringLiteral("06/03"), QStringLiteral("08:00"), doctor, nurse});
        }
        return lines;
    };
    for (const SheetKind& c : EverySheet) {
        SCOPED_TRACE(c.name);
        c.use();
        gSysParam.TempRule = 1;
        const std::vector<Line> lines = linesOf(c.kind, c.type);
        auto whole = sheet(lines, QString::fromLatin1(c.kind), c.type);
        const std::vector<PrintPage> pages = whole->vsPrint().pages();
        ASSERT_FALSE(pages.empty());
        for (const PrintPage& page : pages) {
            const QStringList faults = textsCrossingRules(page, 2);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
            for (const PrintOp& op : page.ops) {
                if (op.kind == PrintOp::Text && op.table >= 0) {
                    EXPECT_GE(op.font.size, 7) << op.text.toStdString();
                }
            }
        }
        // The pieces of the order texts, in printing order, make up the
        // texts whole and in order: which order line each sheet line is of.
        std::map<std::pair<int, int>, int> orderLineAt;   // page and top → order line
        const std::vector<PrintedPiece> pieces = orderTextPieces(pages);
        size_t next = 0;
        for (size_t r = 0; r < texts.size(); ++r) {
            QString printed;
            while (next < pieces.size() && printed.size() < texts[r].text.size()) {
                printed += pieces[next].text;
                orderLineAt[{pieces[next].page, pieces[next].top}] = int(r);
                ++next;
            }
            EXPECT_EQ(printed, texts[r].text) << "order line " << r + 1;
        }
        EXPECT_EQ(next, pieces.size());

        // A continuation from each line prints what the whole sheet has of
        // the lines from there on, each on its page and line, and nothing else.
        const auto drawnOf = [](const std::vector<PrintPage>& doc, const std::function<bool(int, const PrintOp&)>& take) {
            QStringList out;   // page counted from the end, place, column, size, text
            for (size_t p = 0; p < doc.size(); ++p)
                for (const PrintOp& op : doc[p].ops)
                    if (op.kind == PrintOp::Text && op.table >= 0 && take(int(p), op))
                        out << QStringLiteral("page -%1 at %2,%3 col %4 size %5 \"%6\"")
                                   .arg(doc.size() - p)
                                   .arg(op.box.left())
                                   .arg(op.box.top())
                                   .arg(op.col)
                                   .arg(op.font.size)
                                   .arg(op.text);
            out.sort();
            return out;
        };
        for (int firstLine = 2; firstLine <= int(lines.size()); ++firstLine) {
            const QStringList expected = drawnOf(pages, [&](int p, const PrintOp& op) {
                const auto at = orderLineAt.find({p, op.box.top()});
                return at != orderLineAt.end() && at->second + 1 >= firstLine;
            });
            auto continued = sheet(lines, QString::fromLatin1(c.kind), c.type, firstLine);
            const QStringList drawn = drawnOf(continued->vsPrint().pages(), [](int, const PrintOp&) { return true; });
            QStringList missing, extra;
            for (const QString& d : expected)
                if (!drawn.contains(d))
                    missing << d;
            for (const QString& d : drawn)
                if (!expected.contains(d))
                    extra << d;
            EXPECT_TRUE(missing.isEmpty() && extra.isEmpty() && drawn.size() == expected.size())
                << "continued from line " << firstLine << "\nmissing:\n" << missing.join(u'\n').toStdString()
                << "\nprinted besides:\n" << extra.join(u'\n').toStdString();
        }
    }
}

// An order that fits on a page is never split over two: one that would
// run past a page's last line starts the next page, all its sheet lines
// together, whichever line of the page it would have begun on.
TEST_F(OrderSheetTest, AnOrderNeverRunsOverAPageBreak)
{
    const QString longText = orderTextOf(80, false);
    for (const SheetKind& c : EverySheet) {
        c.use();
        for (int before = 0; before < gSysParam.PrintLines; ++before) {
            SCOPED_TRACE(std::string(c.name) + ", short lines before the long one: " + std::to_string(before));
            std::vector<Line> lines;
            for (int i = 1; i <= before; ++i)
                lines.push_back(c.line(i, QStringLiteral("医嘱内容%1").arg(i)));
            lines.push_back(c.line(before + 1, longText));
            lines.push_back(c.line(before + 2, QStringLiteral("末行")));
            auto w = sheet(lines, QString::fromLatin1(c.kind), c.type);
            std::vector<PrintedPiece> ofLong;
            for (const PrintedPiece& piece : orderTextPieces(w->vsPrint().pages()))
                if (longText.contains(piece.text))
                    ofLong.push_back(piece);
            ASSERT_GE(ofLong.size(), 2u);
            QString whole;
            for (size_t i = 0; i < ofLong.size(); ++i) {
                whole += ofLong[i].text;
                EXPECT_EQ(ofLong[i].page, ofLong[0].page) << "sheet line " << i + 1 << " of the order";
                EXPECT_EQ(ofLong[i].top, ofLong[0].top + int(i) * c.rowHeight()) << "sheet line " << i + 1;
            }
            EXPECT_EQ(whole, longText);
        }
    }
}

// A cancelled order's line, handed over with the text it is counted by
// (its own, without the mark), takes the sheet lines that text takes on
// every sheet: the marked text prints in them, smaller or cut short at its
// end, every line after it stays where it was, and a continuation after it
// prints where the sheet has it.
TEST_F(OrderSheetTest, ACancelledOrdersMarkTakesNoLineOfItsOwn)
{
    const QString mark = QStringLiteral("(取消 06/03 欧阳明远)");
    for (const SheetKind& c : EverySheet) {
        c.use();
        gSysParam.TempRule = 1;
        // Texts that fill their lines, from a few characters to several lines.
        for (const int n : {10, 30, 45, 48, 52, 70, 100}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " characters");
            const QString own = orderTextOf(n, false);
            std::vector<Line> plain{c.line(1, QStringLiteral("医嘱内容1")), c.line(2, own),
                                    c.line(3, QStringLiteral("医嘱内容3")), c.line(4, QStringLiteral("医嘱内容4"))};
            std::vector<Line> marked = plain;
            marked[1][4] = mark + own;
            marked[1] << own;   // entry 13: what its lines are counted by
            const auto placed = [](const std::vector<PrintPage>& pages) {
                std::vector<std::pair<int, int>> at;
                for (const PrintedPiece& piece : orderTextPieces(pages))
                    at.emplace_back(piece.page, piece.top);
                return at;
            };
            const std::vector<PrintPage> before = sheet(plain, QString::fromLatin1(c.kind), c.type)->vsPrint().pages();
            const std::vector<PrintPage> after = sheet(marked, QString::fromLatin1(c.kind), c.type)->vsPrint().pages();
            EXPECT_EQ(placed(after), placed(before));
            EXPECT_EQ(after.size(), before.size());
            for (const PrintPage& page : after) {
                const QStringList faults = textsCrossingRules(page, 2);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
                for (const PrintOp& op : page.ops)
                    if (op.kind == PrintOp::Text && op.table >= 0) {
                        EXPECT_GE(op.font.size, 7) << op.text.toStdString();
                    }
            }
            QString printed;
            for (const PrintedPiece& piece : orderTextPieces(after))
                if (!piece.text.startsWith(QStringLiteral("医嘱内容")))
                    printed += piece.text;
            EXPECT_TRUE(printed == mark + own ||
                        (printed.endsWith(QStringLiteral("…")) && (mark + own).startsWith(printed.chopped(1))))
                << printed.toStdString();
            // A continuation from the line after it prints as the whole sheet.
            const std::vector<PrintPage> continued =
                sheet(marked, QString::fromLatin1(c.kind), c.type, 3)->vsPrint().pages();
            std::vector<std::pair<int, int>> rest = placed(before);
            rest.erase(rest.begin(), rest.end() - 2);
            std::vector<std::pair<int, int>> continuedAt = placed(continued);
            const int skipped = int(before.size() - continued.size());
            for (auto& [page, top] : continuedAt)
                page += skipped;
            EXPECT_EQ(continuedAt, rest);
        }
    }
}

TEST_F(OrderSheetTest, SixteenKSurgerySheetPrintsTheChargedItemsOfTheHandedOrders)
{
    gSysParam.PrintMode = 2;
    gSwOrderPrint = true;
    // The operated patient's appendectomy, as the printing window hands it.
    const QVariant orderNo = operatedPatientsSurgery();
    ASSERT_TRUE(orderNo.isValid());
    std::vector<Line> lines{{orderNo.toString(), QStringLiteral("1"), QStringLiteral("03/03"), QStringLiteral("09:30"),
                             QStringLiteral("阑尾切除术"), QString(), QString(), QString(), QString(), QString(),
                             QString(), QString(), QString()}};
    auto build = [&] { return surgerySheet16K(lines[0]); };
    auto w = build();
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    const auto& pages = w->vsPrint().pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(countTexts(pages[0], QStringLiteral("手术医嘱单")), 1);
    EXPECT_EQ(countTexts(pages[0], QStringLiteral("第 1页") + QString(10, QLatin1Char(' ')) +
                                       QStringLiteral("医生签名:")),
              1);
    EXPECT_TRUE(matchesGolden(pages, QStringLiteral("surgery_sheet_16k")));
    // A rebuild prints the first row's date and time again.
    const QString before = goldenText(pages);
    w->mnuPaperSetup_Click();
    EXPECT_EQ(goldenText(w->vsPrint().pages()), before);

    // Nothing handed over to print: told, and an empty, ended document.
    lines[0][4].clear();
    ui.clear();
    auto empty = build();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("无医嘱可打！"));
    EXPECT_EQ(ui.shown[0].title, QStringLiteral("医嘱打印"));
    EXPECT_FALSE(empty->vsPrint().IsDocOpen());
}

// A charged item without a billing time (Null, or the zero date the store
// writes for none) prints no date or time: not "30/12 00:00".
TEST_F(OrderSheetTest, SixteenKSurgeryItemWithoutABillingTimePrintsNone)
{
    gSysParam.PrintMode = 2;
    gSwOrderPrint = true;
    const QVariant orderNo = operatedPatientsSurgery();
    ASSERT_TRUE(orderNo.isValid());
    for (const QVariant& none : {QVariant(QStringLiteral("1899-12-30 00:00:00")), QVariant()}) {
        SCOPED_TRACE(none.toString().toStdString());
        store->execute(QStringLiteral("update inpbill.dbo.inp_bill_detail set billing_time = ?"
                                      " where patient_id = ? and visit_id = 1 and order_no = ?"),
                       {none, Demo::PatientYoung, orderNo});
        auto w = surgerySheet16K({orderNo.toString(), QStringLiteral("1"), QStringLiteral("03/03"),
                                  QStringLiteral("09:30"), QStringLiteral("阑尾切除术")});
        const auto& pages = w->vsPrint().pages();
        ASSERT_EQ(pages.size(), 1u);
        const QString printed = goldenText(pages);
        EXPECT_FALSE(printed.contains(QStringLiteral("30/12"))) << printed.toStdString();
        EXPECT_FALSE(printed.contains(QStringLiteral("00:00"))) << printed.toStdString();
        EXPECT_FALSE(printed.contains(QStringLiteral("1899"))) << printed.toStdString();
    }
}

TEST_F(OrderSheetTest, SixteenKSurgeryRowThatCannotPrintIsToldOnceAndPassedOver)
{
    gSysParam.PrintMode = 2;
    gSwOrderPrint = true;
    // Two orders whose numbers the sheet cannot hold (past 16 bits), each with
    // a charged item, between two that print.
    for (int orderNo : {40000, 40001}) {
        store->execute(QStringLiteral("insert into ordadm.orders (patient_id, visit_id, order_no, order_sub_no,"
                                      " repeat_indicator, order_class, order_text, doctor, nurse)"
                                      " values (?, 1, ?, 1, 1, '手术', '手术', '王芳', '陈静')"),
                       {Demo::PatientYoung, orderNo});
        store->execute(QStringLiteral("insert into inpbill.inp_bill_detail (patient_id, visit_id, item_no, item_name,"
                                      " item_spec, amount, unit, charges, billing_time, order_no, order_sub_no)"
                                      " values (?, 1, ?, '超号项目', '/', 1, '次', 10, '2024-03-04 10:00:00', ?, 1)"),
                       {Demo::PatientYoung, orderNo, orderNo});
    }
    const QVariant surgery = scalar(QStringLiteral("select order_no from ordadm.orders where patient_id = ?"
                                                   " and order_class = '手术' and order_no < 40000"),
                                    {Demo::PatientYoung});
    auto w = std::make_unique<FrmPrintPre>();
    w->G_form = QStringLiteral("OrderSSPrint");
    w->P_ls_brId = Demo::PatientYoung;
    w->p_ls_visitid = 1;
    w->G_content = VariantArray2D(0, 12, 0, 3);
    const QVariant orders[] = {surgery, 40000, 40001};
    for (int r = 0; r < 3; ++r) {
        w->G_content(0, r) = orders[r];
        w->G_content(4, r) = QStringLiteral("手术");
    }
    w->vsPrint();
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(u'|').toStdString();
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
    const auto& pages = w->vsPrint().pages();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(w->vsPrint().IsDocOpen());
    const QStringList texts = pages[0].texts();
    EXPECT_EQ(texts.count(QStringLiteral("阑尾切除术")), 1) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.count(QStringLiteral("超号项目")), 0) << texts.join(u'|').toStdString();
}

TEST_F(OrderSheetTest, SetUpChoosesPaperAndMarginsByKindAndMode)
{
    struct Case {
        const char* name;
        const char* kind;
        qint16 mode;
        bool win98;
        int width, height, top, bottom, left, right;
    };
    const std::vector<Case> cases{
        {"sheet A4", "OrderPrintNew", 1, false, 11906, 16838, 1000, 900, 500, 500},
        {"sheet A4 Win98", "OrderPrintNew", 1, true, 12000, 17000, 1000, 900, 500, 500},
        {"sheet 16K", "OrderPrintNew", 0, false, 11339, 14740, 500, 500, 500, 730},
        {"sheet 16K Win98", "OrderPrintNew", 2, true, 11714, 14857, 500, 500, 500, 800},
        {"surgery A4", "OrderSSPrint", 1, false, 11906, 16838, 1000, 800, 500, 500},
        {"surgery 16K", "OrderSSPrint", 2, false, 11339, 14740, 500, 800, 500, 1000},
        {"surgery 16K Win98", "OrderSSPrint", 2, true, 11714, 14857, 500, 500, 600, 500},
    };
    for (const Case& c : cases) {
        gSysParam.PrintMode = c.mode;
        const bool win98 = c.win98;
        PaperFormTestHooks::setOsName([win98] { return win98 ? QStringLiteral("Win98") : QStringLiteral("Debian"); });
        auto w = sheet(longTermSheet(3), QString::fromLatin1(c.kind), 0);
        PrintSurface& p = w->vsPrint();
        EXPECT_NEAR(p.PageWidth(), c.width, 1) << c.name;
        EXPECT_NEAR(p.PageHeight(), c.height, 1) << c.name;
        EXPECT_EQ(p.MarginTop(), c.top) << c.name;
        EXPECT_EQ(p.MarginBottom(), c.bottom) << c.name;
        EXPECT_EQ(p.MarginLeft(), c.left) << c.name;
        EXPECT_EQ(p.MarginRight(), c.right) << c.name;
    }
    // Other kinds are drawn by their callers.
    for (const char* kind : {"", "住院病人费用明细", "orderprintnew", "OrderPrintNew "}) {
        auto w = sheet(longTermSheet(3), QString::fromUtf8(kind), 0);
        EXPECT_EQ(w->vsPrint().PageCount(), 0) << kind;
    }
}

}  // namespace
