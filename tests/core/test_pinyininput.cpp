/*
 * Tests the pinyin-code lookups for price items, drugs and departments, the drug size query, and
 * the age texts made from a birth date. The fixture builds on ProgramFolderTest. UiRecorder
 * collects every message box shown, and PickerRecorder gives back a queued choice whenever several
 * entries match. Each lookup fills an InputItem and answers true when nothing was chosen. The age
 * tests pin the date through setAgeClockForTests, and TearDown unpins it.
 */
#include "support/ProgramFolderTest.h"

#include "core/PinyinInput.h"
#include "core/SharedRecords.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/PickerServices.h"
#include "servers/PinyinLookup.h"
#include "support/MessageBoxes.h"

#include <QTemporaryDir>
#include <algorithm>

namespace {

class PinyinInputTest : public ProgramFolderTest
{
protected:
    // The age clock is cleared before the base teardown, so a fixed date set by one test never
    // reaches a later test.
    void TearDown() override
    {
        setAgeClockForTests({});
        ProgramFolderTest::TearDown();
    }

    // Every field starts as "old", so a test can tell which fields a lookup overwrote and which it
    // left alone.
    static InputItem oldItem()
    {
        InputItem item;
        item.ItemCode = "old";
        item.ItemName = "old";
        item.AliasName = "old";
        item.Extra1 = "old";
        return item;
    }

    // Tests that expect silence check that ui.shown is still empty at the end.
    UiRecorder ui;
    // The user's pick among several entries.
    PickerRecorder pickers;
};

TEST_F(PinyinInputTest, AChosenEntryFillsTheRecordAndAnswersFalse)
{
    using Lookup = std::function<bool(InputItem&)>;
    // The answer field is the index the picker returns, and -1 queues no choice at all. The
    // nothing field is the return value expected from the lookup.
    struct Case {
        const char* what;
        Lookup lookup;
        int answer;
        bool nothing;
        const char* code;
        const char* name;
        const char* alias;
    };
    // "X" matches several price items. With answer 1 the picker picks C0003, 血糖. With -1 the item
    // keeps "old". A drug found under its own name also gets that name as AliasName. A drug found
    // under an alias gets the alias as ItemName, and its AliasName stays "old".
    const std::vector<Case> cases = {
        {"price item", [](InputItem& i) { return InputPriceByPym("C", "XCG", i); }, 0, false, "C0001", "血常规", "old"},
        {"price item picked among several", [](InputItem& i) { return InputPriceByPym("C", "X", i); }, 1, false,
         "C0003", "血糖", "old"},
        {"price item, none picked", [](InputItem& i) { return InputPriceByPym("C", "X", i); }, -1, true, "old", "old",
         "old"},
        {"price item not found", [](InputItem& i) { return InputPriceByPym("C", "NOSUCH", i); }, 0, true, "old", "old",
         "old"},
        {"drug under its own name", [](InputItem& i) { return InputPhamByPym("TBQSN", i); }, 0, false, "Y0002",
         "头孢曲松钠", "头孢曲松钠"},
        {"drug under an alias", [](InputItem& i) { return InputPhamByPym("LSF", i); }, 0, false, "Y0002", "罗氏芬",
         "old"},
        {"drug not found", [](InputItem& i) { return InputPhamByPym("ZZZ", i); }, 0, true, "old", "old", "old"},
        {"department", [](InputItem& i) { return InputDeptByPym("xyf", i); }, 0, false, "1101",
         "西药房", "old"},
        {"department not found", [](InputItem& i) { return InputDeptByPym("QQQ", i); }, 0, true, "old", "old", "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first keeps an answer the previous case did not use from being taken by this
        // case.
        pickers.clear();
        pickers.queueEntry(c.answer < 0 ? std::nullopt : std::optional<int>(c.answer));
        InputItem item = oldItem();
        EXPECT_EQ(c.lookup(item), c.nothing);
        EXPECT_EQ(item.ItemCode, QString::fromUtf8(c.code));
        EXPECT_EQ(item.ItemName, QString::fromUtf8(c.name));
        EXPECT_EQ(item.AliasName, QString::fromUtf8(c.alias));
        EXPECT_EQ(item.Extra1, "old");
    }
    // No case shows a message box, including the cases where nothing is found or nothing is
    // picked.
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// When the server object cannot be created, the lookup answers true, leaves the item as it was,
// and shows one critical box naming the function and the object.
TEST_F(PinyinInputTest, AFailingLookupIsReportedAndChoosesNothing)
{
    struct Case {
        const char* progId;
        std::function<bool(InputItem&)> lookup;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"Pommerin.LocalPriceNameInput", [](InputItem& i) { return InputPriceByPym("C", "XCG", i); },
         "InputPriceByPym 不能创建对象Pommerin.LocalPriceNameInput"},
        {"Pommerin.LocalPhamNameInput", [](InputItem& i) { return InputPhamByPym("LSF", i); },
         "InputPhamByPym 不能创建对象Pommerin.LocalPhamNameInput"},
        {"Pommerin.LocalDeptInput", [](InputItem& i) { return InputDeptByPym("XYF", i); },
         "InputDeptByPym 不能创建对象Pommerin.LocalDeptInput"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progId);
        ui.clear();
        // The reset after each case makes the next progId the only one that cannot be created.
        ServerTestHooks::setNotCreatable(c.progId, true);
        InputItem item = oldItem();
        EXPECT_TRUE(c.lookup(item));
        EXPECT_EQ(item.ItemCode, "old");
        EXPECT_EQ(item.ItemName, "old");
        ASSERT_TRUE(oneCriticalBox(ui, QString(), QString::fromUtf8(c.text)));
        ServerTestHooks::reset();
    }

    // A dictionary that cannot be read is a failure too, not "nothing found".
    ui.clear();
    // With its table gone, the price query fails instead of returning no rows.
    store->execute("drop table hiscomm.dbo.price_list");
    InputItem item = oldItem();
    EXPECT_TRUE(InputPriceByPym("C", "XCG", item));
    EXPECT_EQ(item.ItemCode, "old");
    EXPECT_EQ(ui.shown.size(), 1u);
}

TEST_F(PinyinInputTest, TheDrugsSizesOrEmpty)
{
    // There is one row per size of the drug, and the size is the first column of each row.
    const QVariantList rows = GetPhamSpecInfo(Demo::DrugInTwoPharmacies).toList();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toList().value(0).toString(), "100ml");
    EXPECT_EQ(rows[1].toList().value(0).toString(), "250ml");
    // An unknown code gives an invalid value with no message. A server that cannot be created also
    // gives an invalid value, but with a box.
    EXPECT_FALSE(GetPhamSpecInfo("NOSUCH").isValid());
    EXPECT_TRUE(ui.shown.empty());

    ServerTestHooks::setNotCreatable("Sollen20.phaminfo", true);
    EXPECT_FALSE(GetPhamSpecInfo(Demo::DrugInTwoPharmacies).isValid());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "GetPhamSpecInfo 不能创建对象Sollen20.phaminfo");
}

TEST_F(PinyinInputTest, AgeTextsCountCompletedYearsMonthsAndDays)
{
    // Fixed today is 2009-03-05. Born 2008-12-20 gives 2月 to 2009-02-20, then 8 days to the end of
    // February plus 5 more, which makes 13天.
    setAgeClockForTests([] { return QDate(2009, 3, 5); });
    struct Case {
        QDate born;
        const char* text;
        const char* detail;
    };
    // Born 2005-11-20: 2009-2005 is 4, and because March comes before November it drops to 3. The
    // months run from 2008-11-20, which gives 3月. Birth today gives an empty text. Past six years
    // the short text keeps years only, as with 34岁, while the detail text still shows 34岁9月.
    const std::vector<Case> cases = {
        {QDate(2005, 11, 20), "3岁3月", "3岁3月"},
        {QDate(2008, 12, 20), "2月13天", "2月13天"},
        {QDate(2009, 1, 20), "1月13天", "1月13天"},
        {QDate(2009, 3, 5), "", ""},
        {QDate(2009, 3, 4), "1天", "1天"},
        {QDate(2008, 3, 5), "1岁", "1岁"},
        {QDate(2008, 3, 6), "11月27天", "11月27天"},
        // Seven calendar years, but only six completed.
        {QDate(2002, 12, 31), "6岁2月", "6岁2月"},
        {QDate(2002, 3, 6), "6岁11月", "6岁11月"},
        {QDate(2002, 3, 5), "7岁", "7岁"},
        {QDate(1974, 6, 1), "34岁", "34岁9月"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.born.toString(Qt::ISODate).toStdString());
        const QDateTime birthday(c.born, QTime(8, 30));
        EXPECT_EQ(GetAgeText(birthday), QString::fromUtf8(c.text));
        EXPECT_EQ(GetAgeDetail(birthday), QString::fromUtf8(c.detail));
    }
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

TEST_F(PinyinInputTest, AnUnlikelyBirthDateIsQuestionedAndStillAged)
{
    // A future birth date, or one 129 years back, shows a single information box with an OK
    // button, and an age text is still returned.
    setAgeClockForTests([] { return QDate(2009, 3, 5); });
    struct Case {
        QDate born;
        bool viaAgeText;
        const char* text;
    };
    const std::vector<Case> cases = {
        {QDate(2010, 1, 10), true, "1月"},           // in the future: at most a month part
        {QDate(1880, 1, 1), false, "129岁2月"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.born.toString(Qt::ISODate).toStdString());
        ui.clear();
        const QDateTime birthday(c.born, QTime());
        EXPECT_EQ(c.viaAgeText ? GetAgeText(birthday) : GetAgeDetail(birthday), QString::fromUtf8(c.text));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "请确认病人的出生日期是否输入错误");
        EXPECT_EQ(ui.shown[0].title, "提示");
        EXPECT_EQ(ui.shown[0].icon, vbInformation);
        EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    }
    // Far back, the short text asks nothing.
    ui.clear();
    // GetAgeText on the 1880 date gives 129岁 without asking, so only GetAgeDetail questions the
    // old date.
    EXPECT_EQ(GetAgeText(QDateTime(QDate(1880, 1, 1), QTime())), "129岁");
    EXPECT_TRUE(ui.shown.empty());
}

// The whole-years text is made without the "##岁" pattern: it must agree
// with the pattern for every age the text can hold, whatever the dates.
TEST_F(PinyinInputTest, TheWholeYearsTextIsThePatternsTextForEveryAge)
{
    const QDate todays[] = {QDate(2024, 2, 29), QDate(2023, 2, 28), QDate(2023, 3, 1), QDate(2025, 1, 1),
                            QDate(2025, 12, 31), QDate(9999, 12, 31)};
    const QDate monthDays[] = {QDate(2000, 1, 1), QDate(2000, 2, 28), QDate(2000, 2, 29), QDate(2000, 3, 1),
                               QDate(2000, 6, 30), QDate(2000, 12, 31)};
    int checked = 0;
    for (const QDate& today : todays) {
        // Years more than 200 back are stepped by 97 to keep the loop short, then every year up to
        // five before today is checked.
        for (int born = 1; born <= today.year() - 5; born += born < today.year() - 200 ? 97 : 1) {
            for (const QDate& monthDay : monthDays) {
                // The day is clamped to the month's length, so Feb 29 in a year that is not a leap
                // year becomes Feb 28.
                const QDate birth(born, monthDay.month(),
                                  std::min(monthDay.day(), QDate(born, monthDay.month(), 1).daysInMonth()));
                // Completed years are computed here independently of the code under test. Born
                // 2000-12-31 and checked on 2025-01-01: 25 minus 1 gives 24.
                int years = today.year() - birth.year();
                if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
                    --years;
                const QDateTime birthday(birth, QTime(23, 59));
                // Up to six years the short text must equal the detail text. Only above six must
                // it equal the pattern.
                const QString expected = years > 6 ? Format(years, QStringLiteral("##岁")) : GetAgeDetail(birthday, today);
                ASSERT_EQ(GetAgeText(birthday, today), expected)
                    << birth.toString(Qt::ISODate).toStdString() << " on " << today.toString(Qt::ISODate).toStdString();
                ++checked;
            }
        }
    }
    // This guards against the loops silently checking few or no dates.
    EXPECT_GT(checked, 1000);
}

TEST_F(PinyinInputTest, ABirthDateThatIsNoDateIsReportedAsZero)
{
    // An invalid birth time gives "0" from both calls, and each call shows its own critical box.
    EXPECT_EQ(GetAgeText(QDateTime()), "0");
    EXPECT_EQ(GetAgeDetail(QDateTime()), "0");
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
}

}  // namespace
