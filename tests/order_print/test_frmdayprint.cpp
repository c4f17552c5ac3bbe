// The fee list window on the demo store: its choices, the patients a print
// takes, the procedure the setting row chooses, and the paths that open no
// preview.

#include "FeeListPrintSupport.h"
#include "core/BedPatients.h"
#include "core/Dictionaries.h"
#include "order_print/windows/FrmDayPrint.h"
#include "platform/UiServices.h"
#include "printing/FrmPrintPre.h"
#include "support/DemoStoreTest.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/MessageBoxes.h"
#include "support/ShownModally.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace FeeList;

namespace {

// Each test gets a fresh FrmDayPrint on the demo store, dated `day`, with the ward, hospital and
// dictionary globals filled; TearDown resets every one of them so no global carries over to the
// next test.
class FrmDayPrintTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        // The globals and tables are filled before `new FrmDayPrint`, so the window is built
        // against the demo ward's data; ui.clear() drops whatever the loading steps recorded.
        DemoStoreTest::SetUp();
        installPrinter16K();
        gSysParam.Ward_Code = Demo::WardCode;
        gSysParam.Hospital = QStringLiteral("示范医院");
        InitDeptArray();
        GetInpClasses();
        GetPatWithBed();
        ui.clear();
        window = new FrmDayPrint;
        // A fixed day, not the window's default of yesterday, so billedTotal and the spoiled-row
        // test can select the same bill lines the print covers.
        window->dtStartDate->setDate(day);
    }
    void TearDown() override
    {
        // The window goes first, before the bed patients and classes it was built on are reset.
        delete window;
        resetBedPatients();
        gInpClasses = DictTable();
        gSysParam.Hospital.clear();
        PaperFormTestHooks::reset();
        DemoStoreTest::TearDown();
    }

    // Presses OK; the pages of the preview it showed (none: no preview).
    std::vector<PrintPage> print()
    {
        // The pages are copied inside the callback, while the preview still exists; an empty
        // result alone cannot tell "no preview" from "a preview without pages", hence
        // previewShown.
        std::vector<PrintPage> pages;
        ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) { pages = p->vsPrint().pages(); });
        window->cmdOK->click();
        previewShown = preview.shown;
        return pages;
    }

    // OptOne comes first because it enables Frame1, the group the patient kind and the bed box sit
    // in.
    void choosePatients(QRadioButton* kind, const QString& typed)
    {
        window->OptOne->setChecked(true);
        kind->setChecked(true);
        typeIntoBox(window->TxtBed, typed);
    }

    // A patient's bill lines of the day, summed by class and each class in
    // cents as it prints: the total his block must show.
    Currency billedTotal(const QString& id)
    {
        // Charges are summed raw per fee class, and only each class sum is turned into cents;
        // converting each line instead could give a different total from the one the block prints.
        std::map<QString, Currency> byClass;
        Recordset rs = store->execute(QStringLiteral("select inp_class, charges from inpbill.inp_bill_detail "
                                                     "where patient_id = ? and billing_time like ?"),
                                      {id, day.toString(Qt::ISODate) + QLatin1Char('%')});
        for (; !rs.Eof(); rs.MoveNext())
            byClass[rs.Fields(0).Text()] += rs.Fields(1).Cur();
        Currency total;
        for (const auto& [cls, amount] : byClass)
            total += toCents(amount);
        return total;
    }

    UiRecorder ui;
    FrmDayPrint* window = nullptr;
    bool previewShown = false;
    const QDate day{2024, 3, 4};
};

TEST_F(FrmDayPrintTest, OpensWithTheWholeWardYesterdayByClassAndEnablesWhatEachChoiceNeeds)
{
    FrmDayPrint fresh;
    EXPECT_EQ(fresh.windowTitle(), QStringLiteral("病人费用清单打印"));
    EXPECT_TRUE(fresh.OptAll->isChecked());
    EXPECT_FALSE(fresh.Frame1->isEnabled());
    EXPECT_TRUE(fresh.OptBed->isChecked());
    EXPECT_TRUE(fresh.OptDay->isChecked());
    EXPECT_EQ(fresh.dtStartDate->date(), QDate::currentDate().addDays(-1));
    EXPECT_EQ(fresh.dtEndDate->date(), QDate::currentDate().addDays(-1));
    EXPECT_FALSE(fresh.dtEndDate->isEnabled());
    EXPECT_TRUE(fresh.OptSum->isChecked());
    EXPECT_FALSE(fresh.ExamChk->isEnabled());

    fresh.OptOne->setChecked(true);
    EXPECT_TRUE(fresh.Frame1->isEnabled());
    fresh.OptDayS->setChecked(true);
    EXPECT_TRUE(fresh.dtEndDate->isEnabled());
    fresh.OptDetail->setChecked(true);
    EXPECT_TRUE(fresh.ExamChk->isEnabled());
    fresh.ExamChk->setChecked(true);
    fresh.OptSum->setChecked(true);
    // The tick stays for the next detail print.
    EXPECT_FALSE(fresh.ExamChk->isEnabled());
    EXPECT_TRUE(fresh.ExamChk->isChecked());
    fresh.OptAll->setChecked(true);
    EXPECT_FALSE(fresh.Frame1->isEnabled());
}

// Every patient of the ward gets a block, and his 合计 is what was billed.
TEST_F(FrmDayPrintTest, WardSummaryShowsEveryPatientWithHisBilledTotal)
{
    const std::vector<PrintPage> pages = print();
    ASSERT_TRUE(previewShown);
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(window->AllPatients, true);
    EXPECT_EQ(window->StartDate.date(), day);

    // The geometry assumes the narrow layout, so the test stops if the demo store has more classes
    // than NarrowClassLimit.
    const int n = gInpClasses.count();
    ASSERT_LE(n, NarrowClassLimit);
    // Column positions depend on the hospital name's length and the class count; `false` asks for
    // the layout used for the whole-ward summary.
    const SummaryGeometry g = summaryGeometry(int(gSysParam.Hospital.size()), n, false);
    const Selection ward = selectAll(gBedPatients);
    ASSERT_GE(ward.ids.size(), 3);
    int found = 0;
    for (const QString& id : ward.ids) {
        for (const PrintPage& page : pages) {
            for (const PrintOp& idOp : page.ops) {
                // An id cell is recognised by its text and by standing in column 3; the same text
                // elsewhere is not counted.
                if (idOp.text != id || idOp.box.x() != g.x(3))
                    continue;
                ++found;
                const auto total = std::find_if(page.ops.begin(), page.ops.end(), [&](const PrintOp& op) {
                    // The 合计 cell is found in its column, 750 units below the row of the id, on
                    // the same page.
                    return op.box.x() == g.x(n + 2 - g.H) && op.box.y() == idOp.box.y() + 750;
                });
                ASSERT_NE(total, page.ops.end()) << id.toStdString();
                EXPECT_EQ(Currency::fromString(total->text), billedTotal(id)) << id.toStdString();
            }
        }
    }
    // The number of id cells found must equal the number of ward patients; a patient with no block
    // lowers the count.
    EXPECT_EQ(found, ward.ids.size());
}

// Up to 14 fee classes the sixth stands on the first row beside the
// patient; from 15 on the first row holds five and the sixth opens the next.
TEST_F(FrmDayPrintTest, FifteenFeeClassesTakeTheWideSheet)
{
    // 14 and 15 are the two sides of the layout switch; each run replaces the class list and
    // prints anew.
    for (int n : {14, 15}) {
        QStringList classes;
        for (int i = 1; i <= n; ++i)
            classes << QStringLiteral("类%1").arg(i);
        setFeeClasses(classes);
        const std::vector<PrintPage> pages = print();
        ASSERT_TRUE(previewShown) << n;
        const std::vector<PrintOp>& ops = pages.at(0).ops;
        auto y = [&](const QString& text) {
            const auto op = std::find_if(ops.begin(), ops.end(), [&](const PrintOp& o) { return o.text == text; });
            // -1 marks a text that is absent, so the comparisons below fail instead of matching by
            // chance.
            return op == ops.end() ? -1 : op->box.y();
        };
        ASSERT_GT(y(QStringLiteral("床号")), 0) << n;
        // For n = 14, 类6 shares the 床号 row; for n = 15 it must not.
        EXPECT_EQ(y(QStringLiteral("类6")) == y(QStringLiteral("床号")), n == 14) << n;
        // 类5 stays on the first row in both layouts.
        EXPECT_EQ(y(QStringLiteral("类5")), y(QStringLiteral("床号"))) << n;
    }
}

TEST_F(FrmDayPrintTest, DetailForTypedBedsTakesTheProcedureTheSettingRowChooses)
{
    // The beds are separated by the full-width comma, as the window's hint shows.
    choosePatients(window->OptBed, QStringLiteral("01，03"));
    window->OptDetail->setChecked(true);
    // The cases run in order on one window: the setting row is deleted in the third case and stays
    // deleted for the fourth, where the second delete finds nothing.
    const struct { const char* name; bool ticked; bool dropRow; const char* procedure; } cases[] = {
        {"setting 1", false, false, "ordadm.dbo.up_totalPatDaydetailNew"},
        {"setting 1, exam items", true, false, "ordadm.dbo.up_totalPatDaydetailNewChk"},
        {"no setting row", false, true, "ordadm.dbo.up_totalPatDaydetail"},
        {"no setting row, exam items", true, true, "ordadm.dbo.up_totalPatDaydetailChk"},
    };
    for (const auto& c : cases) {
        if (c.dropRow)
            store->execute(QStringLiteral("delete from hiscomm.global_parame_setup where parame_name = '护士工作站(设置2)'"));
        window->ExamChk->setChecked(c.ticked);
        const std::vector<PrintPage> pages = print();
        ASSERT_TRUE(previewShown) << c.name;
        EXPECT_EQ(window->DetailProc, QString::fromLatin1(c.procedure)) << c.name;
        int titles = 0;
        QStringList patientsShown;
        for (const PrintPage& page : pages)
            for (const QString& text : page.texts()) {
                titles += text == QStringLiteral("住院病人费用明细清单");
                if (text.startsWith(QStringLiteral("病人床号：")))
                    patientsShown << text;
            }
        // Exactly one title per typed bed: 01 and 03.
        EXPECT_EQ(titles, 2) << c.name;
        EXPECT_EQ(patientsShown, (QStringList{"病人床号：01", "病人床号：03"})) << c.name;
    }
}

// The window's own hint, "如 3，6", typed with keys: the demo ward's beds
// "03" and "06" are printed, not "病人不存在".
TEST_F(FrmDayPrintTest, BedsTypedAsTheHintShowsThemAreTheWardsBeds)
{
    // The window must be active, so the mouse clicks and the typed keys reach the focused widget.
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The click lands 6 units from the left edge and halfway down, inside the radio's indicator.
    QTest::mouseClick(window->OptOne, Qt::LeftButton, {}, QPoint(6, window->OptOne->height() / 2));
    ASSERT_TRUE(window->OptBed->isChecked());
    QTest::mouseClick(window->TxtBed, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), window->TxtBed);
    // Typed with an ASCII comma, unlike the hint's full-width one; both forms must select the
    // beds.
    typeToFocus(QStringLiteral("3,6"));
    ASSERT_EQ(window->TxtBed->text(), QStringLiteral("3,6"));
    const std::vector<PrintPage> pages = print();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    ASSERT_TRUE(previewShown);
    QStringList names;
    for (const PrintPage& page : pages)
        for (const QString& text : page.texts())
            if (text.contains(QStringLiteral("张志强")) || text.contains(QStringLiteral("陈国庆")))
                names << text;
    EXPECT_FALSE(names.filter(QStringLiteral("张志强")).isEmpty()) << names.join(u'|').toStdString();
    EXPECT_FALSE(names.filter(QStringLiteral("陈国庆")).isEmpty()) << names.join(u'|').toStdString();
}

// Nothing found: the nurse is told, no preview opens, and what she typed
// stays in the box for correction.
TEST_F(FrmDayPrintTest, NobodyFoundIsToldAndOpensNoPreview)
{
    window->show();
    QApplication::setActiveWindow(window);
    // Each case clears the recorder, so exactly one box is expected per case; the typed text and
    // the focus are checked after it.
    const struct { const char* name; bool byBed; const char* typed; bool summary; } cases[] = {
        {"no patient in the bed", true, "99", true},
        {"nothing typed", true, "", false},
        {"unknown id", false, "P9999", false},
        {"an id with a quote", false, "P0001'", true},
    };
    for (const auto& c : cases) {
        ui.clear();
        choosePatients(c.byBed ? window->OptBed : window->OptPat, QString::fromUtf8(c.typed));
        (c.summary ? window->OptSum : window->OptDetail)->setChecked(true);
        print();
        EXPECT_FALSE(previewShown) << c.name;
        ASSERT_EQ(ui.shown.size(), 1u) << c.name;
        EXPECT_EQ(ui.shown[0].text, QStringLiteral("病人不存在，请重新输入！")) << c.name;
        EXPECT_EQ(ui.shown[0].title, QStringLiteral("提示")) << c.name;
        EXPECT_EQ(window->TxtBed->text(), QString::fromUtf8(c.typed)) << c.name;
        EXPECT_EQ(QApplication::focusWidget(), window->TxtBed) << c.name;
        // Any wait cursor set during the attempt must be released even though no preview opened.
        EXPECT_EQ(ui.waitDepth, 0) << c.name;
    }
    // With the bed patients reset, even the whole-ward choice finds nobody and gives the same
    // message.
    resetBedPatients();
    ui.clear();
    window->OptAll->setChecked(true);
    print();
    EXPECT_FALSE(previewShown);
    EXPECT_EQ(ui.lastText(), QStringLiteral("病人不存在，请重新输入！"));
}

// A fee query that fails is reported and shows no list of patients
// without fees.
TEST_F(FrmDayPrintTest, FailedFeeQueryIsReportedAndOpensNoPreview)
{
    // Without the bill table, the fee query fails for both the summary and the detail print.
    store->execute(QStringLiteral("drop table inpbill.inp_bill_detail"));
    for (QRadioButton* kind : {window->OptSum, window->OptDetail}) {
        ui.clear();
        kind->setChecked(true);
        print();
        EXPECT_FALSE(previewShown) << kind->objectName().toStdString();
        EXPECT_TRUE(oneCriticalBox(ui)) << kind->objectName().toStdString();
        EXPECT_EQ(ui.waitDepth, 0);
    }
}

} // namespace

// A bill line of the day whose amount cannot be read: the print-out is made
// of the other lines, and one box names whose lines, the table and the
// field.
TEST_F(FrmDayPrintTest, AnAmountThatCannotBeReadIsLeftOutAndTold)
{
    const struct
    {
        const char* name;
        bool summary;
        const char* spoiled;
        const char* told;
    } cases[] = {
        {"summary, no number", true, "charges = 'x'", "inpbill.inp_bill_detail.charges：“x”（类型不匹配）"},
        {"summary, past the range", true, "charges = 1e16",
         "inpbill.inp_bill_detail.charges：“10000000000000000”（溢出）"},
        {"detail, no number", false, "charges = 'x'", "inpbill.inp_bill_detail.charges：“x”（类型不匹配）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store and window for each case, so one case's spoiled row does not carry into
        // the next.
        TearDown();
        SetUp();
        // Only one bill line is spoiled: the lowest rowid among that patient's lines of the day.
        store->execute(QStringLiteral("update inpbill.inp_bill_detail set ") + QString::fromUtf8(c.spoiled)
                           + QStringLiteral(" where rowid = (select min(rowid) from inpbill.inp_bill_detail"
                                            " where patient_id = ? and billing_time like ?)"),
                       {Demo::PatientAllOrders, day.toString(Qt::ISODate) + QLatin1Char('%')});
        if (!c.summary) {
            choosePatients(window->OptBed, QStringLiteral("01"));
            window->OptDetail->setChecked(true);
        }
        // Told before the preview shows.
        size_t toldBefore = 0;
        {
            // The callback runs while the preview is shown, so toldBefore counts the boxes that
            // came before it appeared.
            ShownModally<FrmPrintPre> preview([&](FrmPrintPre*) { toldBefore = ui.shown.size(); });
            window->cmdOK->click();
            EXPECT_TRUE(preview.shown);
        }
        EXPECT_EQ(toldBefore, 1u);
        ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join(u'|').toStdString();
        // The box opens with 病区 and the ward code, names the day in ISO form, and gives the table,
        // the field and the unreadable value.
        EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("病区") + Demo::WardCode))
            << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral(" 2024-03-04的费用"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8(c.told))) << ui.shown[0].text.toStdString();
    }
}
