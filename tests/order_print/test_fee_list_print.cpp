// The fee list's print-outs as recorded pages: the detail list with its
// class runs, totals and the overlay's page totals, and the class summary
// in its narrow and wide layouts.

#include "db/Recordset.h"
#include "platform/VbValue.h"
#include "order_print/windows/FeeListDocuments.h"
#include "printing/FrmPrintPre.h"
#include "support/GoldenPages.h"
#include "ProcedureRows.h"
#include "FeeListPrintSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace FeeList;

namespace {

FeeListPatient patient(const char* bedNo, const char* id, const char* name, const char* dept = "内科一")
{
    FeeListPatient p;
    p.blank = false;
    p.BedNo = QString::fromUtf8(bedNo);
    p.PatientId = QString::fromUtf8(id);
    p.Name = QString::fromUtf8(name);
    p.DeptName = QString::fromUtf8(dept);
    p.PrePays = cur("3000");
    p.ValidMoney = cur("1234.5");
    p.UsableMoney = cur("500");
    p.AdmissionTime = QDateTime(QDate(2024, 2, 27), QTime(9, 30));
    return p;
}

// Item rows as the detail procedure gives them, read as the window reads them.
ItemLines items(const std::vector<std::vector<QVariant>>& rows)
{
    std::vector<std::vector<QVariant>> all;
    for (const auto& r : rows)
        all.push_back({r[0], r[1], r[2], r[3], r[4], QVariant::fromValue(CCur(r[5])), QVariant::fromValue(CCur(r[6]))});
    return itemLinesOf(
        Recordset({"Patient_Id", "inp_class", "Name", "Amount", "Unit", "Price", "Charges"}, std::move(all)));
}

class FeeListPrint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installPrinter16K();
        gSysParam.Hospital = QStringLiteral("示范医院");
        setFeeClasses({"西药费", "中成药费", "化验费", "检查费"});
    }
    void TearDown() override
    {
        PaperFormTestHooks::reset();
        gSysParam.Hospital.clear();
        gInpClasses = DictTable();
    }

    const FeeDays oneDay{true, QDate(2024, 3, 5), QDate(2024, 3, 5)};
    const FeeDays range{false, QDate(2024, 3, 1), QDate(2024, 3, 5)};
    const QDateTime printedAt{QDate(2024, 3, 6), QTime(8, 15, 30)};
};

// A class run broken by another class, a class the dictionary does not
// know, a patient typed but not found, and one without fees that day.
TEST_F(FeeListPrint, DetailListGroupsRunsByClassWithTheirTotals)
{
    FrmPrintPre preview;
    const ItemLines lines = items({
        {"P0001", "01", "青霉素 80万U", 2, "支", "1.5", "3"},
        {"P0001", "01", "0.9%氯化钠注射液 250ml", 1.5, "袋", "1234.567", "1851.85"},
        {"P0001", "03", "血常规", 1, "次", "20", "20"},
        {"P0001", "01", "维生素C", 3, "片", "0.335", "1.005"},
        {"P0001", "77", "陪护", 1, "天", "30", "30"},
    });
    FeeListPatient missing;
    DrawDetailList(preview, {patient("01", "P0001", "王建华"), missing, patient("03", "P0003", "李秀英")}, lines,
                      oneDay, printedAt);
    const std::vector<PrintPage>& pages = preview.vsPrint().pages();
    ASSERT_EQ(pages.size(), 3u);   // a page of its own for every patient
    EXPECT_TRUE(matchesGolden(withoutToday(pages), QStringLiteral("fee_detail_list")));
    EXPECT_EQ(preview.G_form, QStringLiteral("住院病人费用明细"));
    EXPECT_FALSE(preview.NoFooterPrint);
}

struct PrintedLine
{
    int page;
    int y;
    QString caption;   // the text at x 500 of the line, if any
    QString amount;    // the text at x 9500
    bool bold;
};

// Every line of the detail list that carries an amount, in drawing order.
std::vector<PrintedLine> amountLines(const std::vector<PrintPage>& pages)
{
    std::vector<PrintedLine> out;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::map<int, QString> captions;
        for (const PrintOp& op : pages[p].ops)
            if (op.kind == PrintOp::Text && !op.overlay && op.box.x() == 500)
                captions[op.box.y()] = op.text;
        for (const PrintOp& op : pages[p].ops)
            if (op.kind == PrintOp::Text && !op.overlay && op.box.x() == 9500 && op.text != QStringLiteral("金额"))
                out.push_back({int(p) + 1, op.box.y(), captions[op.box.y()], op.text, op.font.bold});
    }
    return out;
}

Currency amountOf(const QString& printed)
{
    QString digits = printed;
    digits.remove(QLatin1Char(','));
    return Currency::fromString(digits);
}

// Overlay lines: 本页合计金额：<total>      第<k>页 (共 <n> 页).
struct Footer
{
    Currency total;
    int page = 0;
    int of = 0;
};
Footer footerOf(const PrintPage& page)
{
    static const QRegularExpression re(QStringLiteral("^本页合计金额：([0-9,.-]+)$"));
    static const QRegularExpression pageRe(QStringLiteral("^      第(\\d+)页 \\(共 (\\d+) 页\\)$"));
    Footer f;
    for (const PrintOp& op : page.ops) {
        if (!op.overlay)
            continue;
        if (const auto m = re.match(op.text); m.hasMatch())
            f.total = amountOf(m.captured(1));
        if (const auto m = pageRe.match(op.text); m.hasMatch()) {
            f.page = m.captured(1).toInt();
            f.of = m.captured(2).toInt();
        }
    }
    return f;
}

// Long bills in amounts that round: every page's overlay total is the sum of
// the item amounts printed on it, every class total the sum of its run, and
// the patient's total the sum of the class totals and of his page totals.
TEST_F(FeeListPrint, DetailTotalsAddUpToTheCentOnEveryPage)
{
    const struct { const char* name; int lines; int runs; const char* charges[3]; } cases[] = {
        {"half cents", 130, 3, {"1.005", "2.675", "0.125"}},
        {"thousands", 61, 3, {"1234.5", "99999.994", "0.015"}},
        {"one page", 8, 3, {"0.335", "10", "7.7749"}},
        // A class total and its rule on the page's last lines.
        {"class total at the foot", 55, 2, {"1", "2", "3"}},
        {"class total at the second page's foot", 116, 2, {"1", "2", "3"}},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < c.lines; ++i) {
            const int cls = i * c.runs / c.lines;   // runs of about equal length
            rows.push_back({"P0001", QStringLiteral("0%1").arg(cls + 1), QStringLiteral("项目%1").arg(i), 1, "次",
                            c.charges[cls], c.charges[cls]});
        }
        rows.push_back({"P0002", "02", "中药", 1, "剂", "0.005", "0.005"});
        FrmPrintPre preview;
        DrawDetailList(preview, {patient("01", "P0001", "王建华"), patient("02", "P0002", "赵丽")}, items(rows),
                          oneDay, printedAt);
        const std::vector<PrintPage>& pages = preview.vsPrint().pages();

        std::map<int, Currency> itemsOnPage;
        std::map<QString, Currency> patientTotals;   // by the page number of the patient's first page
        Currency run, classTotals, sumOfRuns;
        int patient = 0;
        std::map<int, int> patientOfPage;
        for (const PrintedLine& l : amountLines(pages)) {
            if (!l.bold) {
                itemsOnPage[l.page] += amountOf(l.amount);
                run += amountOf(l.amount);
            } else if (l.caption == QStringLiteral("合计金额：")) {
                EXPECT_EQ(amountOf(l.amount), run) << c.name << " page " << l.page;
                classTotals += amountOf(l.amount);
                run = Currency();
            } else if (l.caption == QStringLiteral("总计金额：")) {
                EXPECT_EQ(amountOf(l.amount), classTotals) << c.name;
                patientTotals[QString::number(++patient)] = amountOf(l.amount);
                classTotals = Currency();
            }
            patientOfPage[l.page] = patient + (l.caption == QStringLiteral("总计金额：") ? 0 : 1);
        }
        ASSERT_EQ(patientTotals.size(), 2u) << c.name;

        std::map<int, Currency> fromFooters;
        for (size_t p = 0; p < pages.size(); ++p) {
            const Footer f = footerOf(pages[p]);
            EXPECT_EQ(f.total, itemsOnPage[int(p) + 1]) << c.name << " page " << p + 1;
            EXPECT_GE(f.of, f.page) << c.name;
            EXPECT_GE(f.page, 1) << c.name;
            fromFooters[patientOfPage[int(p) + 1]] += f.total;
            // The page ends above its foot line.
            for (const PrintOp& op : pages[p].ops) {
                if (!op.overlay) {
                    EXPECT_LE(op.box.bottom(), pages[p].height - 1000) << c.name << " " << op.text.toStdString();
                }
            }
        }
        EXPECT_EQ(fromFooters[1], patientTotals["1"]) << c.name;
        EXPECT_EQ(fromFooters[2], patientTotals["2"]) << c.name;
        EXPECT_EQ(patientTotals["2"], cur("0.01")) << c.name;
    }
}

// The admission day in the patient's heading: a stored "none" (the zero day,
// at any time, or no date at all) prints as nothing, not as 1899-12-30.
TEST_F(FeeListPrint, DetailHeadingAdmissionDay)
{
    const struct { const char* name; QDateTime admitted; const char* printed; } cases[] = {
        {"admitted", QDateTime(QDate(2024, 2, 27), QTime(9, 30)), "入院日期：2024-02-27"},
        {"zero day", dateZero(), "入院日期："},
        {"zero day with a time", dateZero().addSecs(8 * 3600), "入院日期："},
        {"no date", QDateTime(), "入院日期："},
    };
    for (const auto& c : cases) {
        FeeListPatient p = patient("01", "P0001", "王建华");
        p.AdmissionTime = c.admitted;
        FrmPrintPre preview;
        DrawDetailList(preview, {p}, items({{"P0001", "01", "维生素C", 3, "片", "0.335", "1.005"}}), oneDay, printedAt);
        QStringList printed;
        for (const PrintOp& op : preview.vsPrint().pages().at(0).ops)
            if (op.kind == PrintOp::Text && op.text.startsWith(QStringLiteral("入院日期：")))
                printed << op.text;
        EXPECT_EQ(printed.join(QLatin1Char('|')).toStdString(), c.printed) << c.name;
    }
}

// A new page repeats the headings and, on its first item, the class name.
TEST_F(FeeListPrint, DetailPageBreakRepeatsHeadingsAndClassName)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < 90; ++i)
        rows.push_back({"P0001", "01", QStringLiteral("项目%1").arg(i), 1, "次", "1", "1"});
    FrmPrintPre preview;
    DrawDetailList(preview, {patient("01", "P0001", "王建华")}, items(rows), oneDay, printedAt);
    const std::vector<PrintPage>& pages = preview.vsPrint().pages();
    ASSERT_EQ(pages.size(), 2u);
    const QStringList second = pages[1].texts();
    ASSERT_GE(second.size(), 8);
    EXPECT_EQ(second.mid(0, 5), (QStringList{"项目名称", "数量", "单位", "单价", "金额"}));
    EXPECT_EQ(second[6], QStringLiteral("西药费"));
    EXPECT_EQ(footerOf(pages[1]).page, 2);
    EXPECT_EQ(footerOf(pages[1]).of, 2);
}

TEST_F(FeeListPrint, NarrowSummarySheet)
{
    FrmPrintPre preview;
    ClassSums sums;
    sums["P0001"] = {{"01", cur("120.5")}, {"03", cur("35")}, {"04", cur("0")}, {"02", cur("8.125")}};
    // A class the list lacks and a class twice: printed apart, under 其他.
    sums["P0002"] = {{"02", cur("10")}, {"99", cur("4.5")}, {"02", cur("1")}};
    FeeListPatient missing;
    DrawSummarySheet(preview, {patient("01", "P0001", "王建华"), missing, patient("02", "P0002", "赵丽", "心血管内科病区监护室")},
                     sums, range);
    EXPECT_TRUE(preview.NoFooterPrint);
    EXPECT_TRUE(matchesGolden(preview.vsPrint().pages(), QStringLiteral("fee_summary_narrow")));
}

TEST_F(FeeListPrint, WideSummarySheet)
{
    QStringList classes;
    for (int i = 1; i <= 15; ++i)
        classes << QStringLiteral("费类%1").arg(i);
    setFeeClasses(classes);
    ClassSums sums;
    sums["P0001"] = {{"01", cur("1")}, {"06", cur("6.06")}, {"14", cur("14")}, {"15", cur("15.5")}};
    FrmPrintPre preview;
    DrawWideSummarySheet(preview, {patient("01", "P0001", "欧阳建华先生")}, sums, oneDay);
    EXPECT_TRUE(matchesGolden(preview.vsPrint().pages(), QStringLiteral("fee_summary_wide")));
}

// Where 合计 lands for class lists of several lengths: the slot after the
// last class, on the line of the row that holds it.
TEST_F(FeeListPrint, SummaryTotalStandsAfterTheLastClass)
{
    const struct { int classes; int slot; int rowOffset; } cases[] = {
        {3, 4, 1050},          // narrow, H = 1: classes 2 and 3 in slots 2 and 3
        {14, 10, 1050},
        {15, 2, 1050 + 750},
        {23, 1, 1050 + 1500},  // class 23 fills slot 9: 合计 opens a row of its own
    };
    for (const auto& c : cases) {
        QStringList classes;
        for (int i = 1; i <= c.classes; ++i)
            classes << QStringLiteral("类%1").arg(i);
        setFeeClasses(classes);
        FrmPrintPre preview;
        (c.classes > 14 ? DrawWideSummarySheet : DrawSummarySheet)(preview, {patient("01", "P0001", "王建华")}, {}, oneDay);
        const SummaryGeometry g = summaryGeometry(4, c.classes, c.classes > 14);
        const std::vector<PrintOp>& ops = preview.vsPrint().page(1).ops;
        const auto total = std::find_if(ops.begin(), ops.end(), [](const PrintOp& op) { return op.text == "合计"; });
        ASSERT_NE(total, ops.end()) << c.classes;
        EXPECT_EQ(total->box.x(), g.x(c.slot)) << c.classes;
        EXPECT_EQ(total->box.y(), 800 + c.rowOffset) << c.classes;
        const auto value = std::find_if(ops.begin(), ops.end(), [&](const PrintOp& op) {
            return op.box.x() == total->box.x() && op.box.y() == total->box.y() + 300;
        });
        ASSERT_NE(value, ops.end()) << c.classes;
        EXPECT_EQ(value->text, QStringLiteral("0.00")) << c.classes;
    }
}

// Blocks never split over two pages: each page holds whole blocks.
TEST_F(FeeListPrint, SummaryBlocksStayWholeOnTheirPage)
{
    for (int classes : {4, 15}) {
        QStringList names;
        for (int i = 1; i <= classes; ++i)
            names << QStringLiteral("类%1").arg(i);
        setFeeClasses(names);
        std::vector<FeeListPatient> ward;
        for (int i = 1; i <= 20; ++i)
            ward.push_back(patient("01", "P0001", "王建华"));
        FrmPrintPre preview;
        (classes > 14 ? DrawWideSummarySheet : DrawSummarySheet)(preview, ward, {}, oneDay);
        const std::vector<PrintPage>& pages = preview.vsPrint().pages();
        ASSERT_GT(pages.size(), 1u) << classes;
        int blocks = 0;
        for (const PrintPage& page : pages) {
            const QStringList texts = page.texts();
            const int heads = int(texts.count(QStringLiteral("科别")));
            EXPECT_EQ(int(texts.count(QStringLiteral("合计"))), heads) << classes;
            EXPECT_EQ(int(texts.count(QStringLiteral("0.00"))), heads) << classes;
            blocks += heads;
            for (const PrintOp& op : page.ops) {
                EXPECT_LE(op.box.bottom(), page.height) << classes;
            }
        }
        EXPECT_EQ(blocks, 20) << classes;
    }
}

} // namespace
