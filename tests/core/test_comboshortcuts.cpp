/*
 * Tests the combo-list shortcut helpers: the hint that labels entries, picking an entry by key
 * code, paging a list by a given page size with the page kept in the list's ComboTagProperty,
 * selecting by exact text, and the shared lookups for SQL quoting, pinyin heads, code names and
 * imported order numbers. Each test starts from a temporary program folder, cleared shared records
 * and gKeepComboIndex false. A UiRecorder catches every message box, so a test can check which
 * dialogs appeared. TearDown also resets the server hooks, so a forced failure stays in its own
 * test.
 */
#include "core/ComboShortcuts.h"
#include "core/SharedRecords.h"
#include "core/TextHelpers.h"
#include "platform/AppPaths.h"
#include "platform/Keys.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "support/MessageBoxes.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <tuple>

namespace {

// Names the entries "e0" to "e{count-1}", so an expected hint or index can be read off the entry's
// number; entries(11) ends with "e10", labelled B.
QStringList entries(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("e%1").arg(i);
    return list;
}

// A list with entries, nothing selected yet, and every dialog recorded.
class ComboShortcutsTest : public ::testing::Test
{
protected:
    // The folder must exist before it is handed over as the program folder; the flag and shared
    // tables are cleared so an earlier test cannot change picking or lookups.
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        setProgramFolderForTests(programDir.path());
        gKeepComboIndex = false;
        resetSharedRecords();
    }

    // Restores every global the tests touch, including hooks such as setNotCreatable, so nothing
    // leaks into the next test.
    void TearDown() override
    {
        gKeepComboIndex = false;
        resetSharedRecords();
        ServerTestHooks::reset();
        setProgramFolderForTests(QString());
    }

    // Clearing the tag means each case starts with no stored page, since PageShortcutList reads
    // the page shown from that property.
    void fill(const QStringList& items, int selected = -1)
    {
        list.clear();
        list.addItems(items);
        list.setCurrentIndex(selected);
        list.setProperty(ComboTagProperty, QVariant());
    }

    // The page the paging code last wrote, as text; empty when nothing wrote it.
    QString tag() const { return list.property(ComboTagProperty).toString(); }

    QTemporaryDir programDir;
    UiRecorder ui;
    QComboBox list;
};

// Each label is followed by a blank, the last one too, and an empty list gives empty text.
TEST_F(ComboShortcutsTest, TheHintLabelsEntriesOneToNineThenLetters)
{
    fill({"口服", "静滴", "肌注"});
    EXPECT_EQ(GetShortcutText(&list), "1.口服 2.静滴 3.肌注 ");
    fill({});
    EXPECT_EQ(GetShortcutText(&list), "");

    fill(entries(11));
    EXPECT_EQ(GetShortcutText(&list), "1.e0 2.e1 3.e2 4.e3 5.e4 6.e5 7.e6 8.e7 9.e8 A.e9 B.e10 ");
    // Past Z come the characters that follow it.
    fill(entries(36));
    // Entries 0 to 8 take 1 to 9 and entries 9 to 34 take A to Z, so with 36 entries, entry 35
    // gets the next character after Z, '['.
    EXPECT_TRUE(GetShortcutText(&list).endsWith("Z.e34 [.e35 "));
}

TEST_F(ComboShortcutsTest, ADigitOrLetterKeyPicksItsEntryWhenTheListHasIt)
{
    struct Case {
        int count;
        int key;
        int selected;  // -1: nothing changes
    };
    const std::vector<Case> cases = {
        {2, '3', -1},
        {2, '2', 1},
        {2, vbKeyNumpad0 + 2, 1},
        {9, '9', 8},
        {10, 'A', 9},
        {9, 'A', -1},
        {35, 'Z', 34},
        {20, '0', -1},
        {20, vbKeyNumpad0, -1},
        {20, vbKeyReturn, -1},
        {20, vbKeyOemPeriod, -1},
        {0, '1', -1},
    };
    // Numpad keys count as their digit, so numpad 2 picks entry 1; 'A' needs at least 10 entries;
    // '0', numpad 0, Return and period pick nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " entries, key " + std::to_string(c.key));
        fill(entries(c.count));
        int changes = 0;
        // Counting change signals checks that a pick emits exactly one and a refused key none.
        auto connection = QObject::connect(&list, &QComboBox::currentIndexChanged, [&] { ++changes; });
        ShortcutToListIndex(c.key, &list);
        QObject::disconnect(connection);
        EXPECT_EQ(list.currentIndex(), c.selected);
        EXPECT_EQ(changes, c.selected >= 0 ? 1 : 0);
    }
}

TEST_F(ComboShortcutsTest, KeysTheWindowsReceiveMapToTheirEntries)
{
    // The windows pass the key code of their key events; shifted or not, a
    // digit key is its digit.
    fill(entries(12));
    // With A as entry 9, shifted B is entry 10; keypad 5 is entry 4, the same as plain 5.
    for (auto [qtKey, mods, expected] : std::vector<std::tuple<int, Qt::KeyboardModifiers, int>>{
             {Qt::Key_3, Qt::NoModifier, 2},
             {Qt::Key_B, Qt::ShiftModifier, 10},
             {Qt::Key_5, Qt::KeypadModifier, 4}}) {
        QKeyEvent event(QEvent::KeyPress, qtKey, mods);
        ShortcutToListIndex(toVbKeyCode(&event), &list);
        EXPECT_EQ(list.currentIndex(), expected);
    }
}

// Twenty entries in pages of nine give page 0 (e0 to e8), page 1 (e9 to e17) and page 2 (e18,
// e19). Period and plus move forwards, comma and minus move backwards, and neither moves past
// either end.
TEST_F(ComboShortcutsTest, PagesOfNineWalkForwardsAndBackwards)
{
    fill(entries(20), 4);
    // An out-parameter that each call overwrites; the steps check the value it is left with.
    int state = 0;
    struct Step {
        int key;
        const char* tag;
        const char* line;
        int state;
    };
    const std::vector<Step> steps = {
        {vbKeyOemPeriod, "1", " 1.e9 2.e10 3.e11 4.e12 5.e13 6.e14 7.e15 8.e16 9.e17", 3},
        {vbKeyOemPlus, "2", " 1.e18 2.e19", 2},
        {vbKeyOemPeriod, "2", " 1.e18 2.e19", 2},  // no page further
        {vbKeyOemComma, "1", " 1.e9 2.e10 3.e11 4.e12 5.e13 6.e14 7.e15 8.e16 9.e17", 3},
        {vbKeyOemMinus, "0", " 1.e0 2.e1 3.e2 4.e3 5.e4 6.e5 7.e6 8.e7 9.e8", 1},
        {vbKeyOemComma, "0", " 1.e0 2.e1 3.e2 4.e3 5.e4 6.e5 7.e6 8.e7 9.e8", 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.key) + " to page " + s.tag);
        EXPECT_EQ(PageShortcutList(&list, 9, s.key, state), s.line);
        EXPECT_EQ(tag(), s.tag);
        EXPECT_EQ(state, s.state);
        EXPECT_EQ(list.currentIndex(), 4);  // paging picks nothing
    }
    // Paging to either end shows no dialog.
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// Eighteen entries fill pages 0 and 1 exactly, so a second forward step reaches a page 2 with no
// entries and returns empty text, while the tag still records "2".
TEST_F(ComboShortcutsTest, AnExactMultipleOfThePageSizeOffersAnEmptyLastPage)
{
    fill(entries(18));
    int state = 0;
    PageShortcutList(&list, 9, vbKeyOemPeriod, state);
    EXPECT_EQ(PageShortcutList(&list, 9, vbKeyOemPeriod, state), "");
    EXPECT_EQ(tag(), "2");
    EXPECT_EQ(state, 2);

    // A list that fits on its first page.
    fill(entries(3), 0);
    // Key -1 redraws the current page without paging.
    EXPECT_EQ(PageShortcutList(&list, 9, -1, state), " 1.e0 2.e1 3.e2");
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(tag().isEmpty());  // only the paging keys write the page
}

// Each case selects entry 5 and stores the page in the tag. A digit picks page*size + digit - 1:
// page 1, size 9, key '3' gives 9 + 2 = 11. An index past the list or the page leaves entry 5. Key
// -1 picks the page's first entry. The keep flag leaves the selection alone.
TEST_F(ComboShortcutsTest, DigitsPickWithinThePageShown)
{
    struct Case {
        int count, size, page;
        int key;
        bool keep;
        int selected;
    };
    const std::vector<Case> cases = {
        {20, 9, 1, '3', false, 11},
        {20, 9, 1, vbKeyNumpad0 + 3, false, 11},
        {20, 9, 1, '3', true, 5},      // the redraw keeps the selection
        {20, 9, 1, -1, false, 9},      // -1: the first entry of the page
        {20, 9, 0, -1, false, 0},
        {20, 9, 2, '2', false, 19},
        {20, 9, 2, '3', false, 5},     // beyond the list
        {20, 5, 1, '7', false, 5},     // beyond the page: entry 11 is on the next page
        {20, 5, 1, '5', false, 9},
        {20, 9, 0, 'A', false, 5},     // letters are no paged keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " size " + std::to_string(c.size) + " key " +
                     std::to_string(c.key));
        fill(entries(c.count), 5);
        list.setProperty(ComboTagProperty, QString::number(c.page));
        // The flag is set only around this call and cleared at once, so the next case starts
        // without it.
        gKeepComboIndex = c.keep;
        int state = 0;
        PageShortcutList(&list, c.size, c.key, state);
        gKeepComboIndex = false;
        EXPECT_EQ(list.currentIndex(), c.selected);
    }
}

// Page 1 with key '4' picks 9 + 3 = 12. The handler fires once; its own call, made with the flag
// set, neither picks again nor moves the page, so the tag stays "1" and the hint starts at e9.
TEST_F(ComboShortcutsTest, APickThatRedrawsTheHintFromTheListsOwnHandlerKeepsIt)
{
    // As a window wires it: the list's selection handler redraws the hint
    // with the flag set, so the nested call neither picks nor pages.
    fill(entries(20), 0);
    QString hint;
    int nested = 0;
    QObject::connect(&list, &QComboBox::currentIndexChanged, [&] {
        ++nested;
        gKeepComboIndex = true;
        int state = 0;
        hint = PageShortcutList(&list, 9, -1, state);
        gKeepComboIndex = false;
    });
    list.setProperty(ComboTagProperty, "1");
    int state = 0;
    PageShortcutList(&list, 9, '4', state);
    EXPECT_EQ(list.currentIndex(), 12);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(hint.startsWith(" 1.e9 "));
    EXPECT_EQ(tag(), "1");
}

// A null list and a tag that is not a number both return empty text and leave the state and the
// selection as they were. The two failures record two messages, the first one critical.
TEST_F(ComboShortcutsTest, AFailingPagedHintIsReportedAndLeavesTheState)
{
    int state = 7;
    EXPECT_EQ(PageShortcutList(nullptr, 9, -1, state), "");
    EXPECT_EQ(state, 7);
    fill(entries(20), 2);
    list.setProperty(ComboTagProperty, "页");
    EXPECT_EQ(PageShortcutList(&list, 9, '1', state), "");
    EXPECT_EQ(state, 7);
    EXPECT_EQ(list.currentIndex(), 2);
    ASSERT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
}

// Matching is exact: "Qd" misses "qd", and a trailing blank or empty text matches nothing. "静滴"
// occurs twice and the first one, index 1, wins. On a miss, KeepSelection leaves the earlier index
// and ClearSelection sets -1.
TEST_F(ComboShortcutsTest, AListEntryIsSelectedByItsExactText)
{
    struct Case {
        const char* text;
        int selected;  // -1: no entry has the text
    };
    for (const Case& c : std::vector<Case>{{"静滴", 1}, {"Qd", -1}, {"qd", 2}, {"静滴 ", -1}, {"", -1}}) {
        SCOPED_TRACE(c.text);
        // The entry shown before stays, or goes, when no entry has the text.
        for (const auto& [missing, before, after] :
             {std::tuple{ComboTextMissing::KeepSelection, 3, 3}, std::tuple{ComboTextMissing::KeepSelection, -1, -1},
              std::tuple{ComboTextMissing::ClearSelection, 3, -1}}) {
            fill({"口服", "静滴", "qd", "静滴"});
            list.setCurrentIndex(before);
            SelectComboText(&list, QString::fromUtf8(c.text), missing);
            EXPECT_EQ(list.currentIndex(), c.selected >= 0 ? c.selected : after);
        }
    }
}

// Double quotes pass untouched; the 40000-character case checks that the last apostrophe is still
// doubled.
TEST_F(ComboShortcutsTest, SqlQuoteDoublesEverySingleQuote)
{
    struct Case {
        QString text;
        QString quoted;
    };
    const std::vector<Case> cases = {
        {"''", "''''"}, {"", ""}, {"abc", "abc"}, {"O'Neil", "O''Neil"}, {"'a'b'", "''a''b''"},
        {"\"双引号\"", "\"双引号\""},
        // Long texts are quoted to the end.
        {QString(40000, 'x') + "'", QString(40000, 'x') + "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlQuote(c.text), c.quoted);
}

// The heads are the uppercase initials from the Pommerin.GetPhonetic object. When that object
// cannot be created, the result is empty and one message names the function and the object.
TEST_F(ComboShortcutsTest, PinyinHeadsComeFromTheInputServer)
{
    EXPECT_EQ(GetPinyinHead("青霉素注射液"), "QMSZSY");
    EXPECT_EQ(GetPinyinHead(""), "");
    EXPECT_TRUE(ui.shown.empty());

    ServerTestHooks::setNotCreatable("Pommerin.GetPhonetic", true);
    EXPECT_EQ(GetPinyinHead("青霉素"), "");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "GetPinyinHead 不能创建对象Pommerin.GetPhonetic");
}

// Codes and names are compared and returned trimmed, so " 02" finds "02" and " 01 " maps to "内科".
// The first matching row wins over the later "01". An unknown code comes back as given.
TEST_F(ComboShortcutsTest, CodeNamesComeTrimmedFromTheSharedTable)
{
    // Never filled: the code stands for itself, without a message.
    EXPECT_EQ(GetCodeName(" 1101"), " 1101");
    EXPECT_TRUE(ui.shown.empty());

    gCodeNames = {{" 01 ", " 内科 "}, {"02", "外科"}, {"01", "重复"}};
    struct Case {
        const char* code;
        const char* name;
    };
    for (const Case& c : std::vector<Case>{{"01", "内科"}, {" 02", "外科"}, {"03", "03"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(GetCodeName(c.code), QString::fromUtf8(c.name));
    }
    EXPECT_TRUE(ui.shown.empty());

    // A row with only a code gives an empty name and one message.
    gCodeNames = {{"01"}};
    EXPECT_EQ(GetCodeName("01"), "");
    EXPECT_EQ(ui.shown.size(), 1u);
}

// A match needs imported orders flagged, the template's order number and sub-number 1; the first
// match wins. "5 " reads as 5 and "102号" as 102. A new number of 40000, too large for qint16, is
// passed over for the next match. Without a match newNo keeps 99.
TEST_F(ComboShortcutsTest, TheNewNumberOfAnImportedMainOrder)
{
    auto imported = [](QVariant orderNo, QVariant subNo, QVariant newNo) {
        return ImportedOrder{"T01", std::move(orderNo), std::move(subNo), std::move(newNo), 1};
    };
    struct Case {
        const char* what;
        bool has;
        std::vector<ImportedOrder> orders;
        qint16 templateOrderNo;
        bool found;
        qint16 newNo;  // 99: left as it was
    };
    const std::vector<Case> cases = {
        {"nothing imported", false, {imported(5, 1, 101)}, 5, false, 99},
        {"the main order", true, {imported(4, 1, 100), imported(5, 1, 101)}, 5, true, 101},
        {"the first match wins", true, {imported(5, 1, 101), imported(5, 1, 201)}, 5, true, 101},
        {"only a sub-order", true, {imported(5, 2, 101)}, 5, false, 99},
        {"numbers as texts", true, {imported("5 ", "1", "102号")}, 5, true, 102},
        {"an empty entry", true, {ImportedOrder{}}, 0, false, 99},
        {"a number past 16 bits", true, {imported(40000, 1, 7), imported(5, 1, 8)}, 5, true, 8},
        {"a new number past 16 bits", true, {imported(5, 1, 40000), imported(5, 1, 9)}, 5, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gHasImportedOrders = c.has;
        gImportedOrders = c.orders;
        qint16 newNo = 99;
        EXPECT_EQ(GetImportedOrderNo(c.templateOrderNo, newNo), c.found);
        EXPECT_EQ(newNo, c.newNo);
    }
    EXPECT_TRUE(ui.shown.empty());
}

}  // namespace
