#include "core/PinyinChoiceDialog.h"
#include "core/QtPickers.h"
#include "servers/PickerServices.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/ShownModally.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

PinyinLookup::Entries entries(std::vector<PinyinLookup::Entry> rows)
{
    return std::make_shared<const std::vector<PinyinLookup::Entry>>(std::move(rows));
}

void showDialog(PinyinChoiceDialog& dialog)
{
    dialog.show();
    QApplication::processEvents();
    dialog.lvwItems->setFocus();
}

// The pick list itself, driven by keys as the user drives it.
TEST(PinyinChoiceDialogTest, EnterTakesTheCurrentRowAndEscTakesNone)
{
    const PinyinLookup::Entries rows =
        entries({{"C0001", "血常规", "XCG", {}}, {"C0003", "血糖", "XT", {}}, {"C0100", "血型", "XX", {}}});
    struct Case {
        std::vector<Qt::Key> keys;
        int result;
        int chosen;
    };
    const std::vector<Case> cases = {
        {{Qt::Key_Return}, QDialog::Accepted, 0},
        {{Qt::Key_Down, Qt::Key_Enter}, QDialog::Accepted, 1},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, QDialog::Accepted, 1},
        {{Qt::Key_Down, Qt::Key_Escape}, QDialog::Rejected, -1},
    };
    for (const Case& c : cases) {
        PinyinChoiceDialog dialog("选择收费项目", rows);
        showDialog(dialog);
        EXPECT_EQ(dialog.lvwItems->model()->rowCount(), 3);
        for (Qt::Key key : c.keys)
            pressKey(dialog.lvwItems, key);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.chosenRow(), c.chosen);
    }
}

TEST(PinyinChoiceDialogTest, ADoubleClickTakesTheRow)
{
    PinyinChoiceDialog dialog("选择药品", entries({{"Y0003", "氯化钠", "LHN", {}}, {"Y0002", "罗氏芬", "LSF", {}}}));
    showDialog(dialog);
    doubleClickCell(dialog.lvwItems, 1, 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenRow(), 1);
}

// A long lookup's list handed over before its rows are all read: `total`
// rows for the text "zz", code Cnnnnn and input code ZZnnnnn; each row
// repeats the one before it when `twice` (the list gets each once), and the
// row at `lateExact` has the input code " zz", the typed text itself with a
// blank the store's comparison does not ignore, so that it is met among the
// others, not first.
struct LongLookup {
    int total = 5000;
    bool twice = false;
    int lateExact = -1;
    int stepped = 0;  // rows handed over so far

    PinyinLookup::Entries start(size_t first)
    {
        PinyinLookup::Collector collector(QStringLiteral("zz"));
        const auto row = [this](int n) {
            const int item = twice ? n / 2 : n;
            const QString code = "C" + QString::number(item).rightJustified(5, '0');
            const QString input = item == lateExact ? QStringLiteral(" zz") : "ZZ" + code.mid(1);
            return PinyinLookup::Entry{code, "项目" + QString::number(item), input, {}};
        };
        for (; stepped < total && collector.size() < first; ++stepped)
            collector.add(row(stepped));
        collector.readLater([this, row](PinyinLookup::Collector& into) {
            for (; stepped < total; ++stepped)
                into.add(row(stepped));
        });
        auto list = std::make_shared<PinyinLookup::EntryList>(collector.takeList());
        return PinyinLookup::Entries(std::shared_ptr<const PinyinLookup::EntryList>(list));
    }
};

QString codeAt(const PinyinChoiceDialog& dialog, int row)
{
    return dialog.lvwItems->model()->index(row, 0).data().toString();
}

// Keys and scrolling reach entries that were not read when the list was
// shown; what is read later goes in where the whole list has it.
TEST(PinyinChoiceDialogTest, AListShownBeforeItsRowsAreReadReachesEveryEntry)
{
    struct Case {
        const char* what;
        std::vector<Qt::Key> keys;
        bool scrollToEnd;
        int chosen;  // -1: the last entry
    };
    const std::vector<Case> cases = {
        {"End", {Qt::Key_End, Qt::Key_Return}, false, -1},
        {"End, Up", {Qt::Key_End, Qt::Key_Up, Qt::Key_Return}, false, -2},
        {"PageDown", {}, false, 0},
        {"the scroll bar pulled down", {Qt::Key_End, Qt::Key_Return}, true, -1},
    };
    for (const bool twice : {false, true}) {
        for (Case c : cases) {
            if (c.keys.empty()) {
                c.keys.assign(15, Qt::Key_PageDown);
                c.keys.push_back(Qt::Key_Return);
            }
            SCOPED_TRACE(std::string(c.what) + (twice ? ", rows twice" : ""));
            LongLookup lookup;
            lookup.twice = twice;
            const int entries = twice ? lookup.total / 2 : lookup.total;
            PinyinChoiceDialog dialog("选择收费项目", lookup.start(128));
            ASSERT_LT(dialog.lvwItems->model()->rowCount(), 1000);
            showDialog(dialog);
            if (c.scrollToEnd) {
                // Each time the bar reaches its end the view asks for more.
                for (int i = 0; i < 100 && dialog.lvwItems->model()->rowCount() < entries; ++i) {
                    QScrollBar* bar = dialog.lvwItems->verticalScrollBar();
                    bar->setValue(bar->maximum());
                    QApplication::processEvents();
                }
                EXPECT_EQ(dialog.lvwItems->model()->rowCount(), entries);
            }
            int paged = -1;
            for (Qt::Key key : c.keys) {
                if (key == Qt::Key_Return)
                    paged = dialog.lvwItems->currentIndex().row();
                pressKey(dialog.lvwItems, key);
            }
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            const int chosen = c.chosen < 0 ? entries + c.chosen : paged;
            if (c.chosen < 0) {
                EXPECT_EQ(dialog.chosenRow(), chosen);
            } else {
                EXPECT_GT(chosen, 128);  // the pages down passed what was read first
                EXPECT_EQ(dialog.chosenRow(), chosen);
            }
            EXPECT_EQ(codeAt(dialog, chosen), QStringLiteral("C%1").arg(chosen, 5, 10, QLatin1Char('0')));
        }
    }
}

// Once painted the list reads the rest on its own, and the entry that is
// the typed text itself, met late, goes in front of the others.
TEST(PinyinChoiceDialogTest, TheRestIsReadAfterThePaintExactEntriesFirst)
{
    LongLookup lookup;
    lookup.lateExact = 4321;
    const PinyinLookup::Entries entries = lookup.start(128);
    PinyinChoiceDialog dialog("选择收费项目", entries);
    showDialog(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return entries->complete(); }, 5000));
    QAbstractItemModel* model = dialog.lvwItems->model();
    ASSERT_EQ(model->rowCount(), lookup.total);
    EXPECT_EQ(entries->exactCount(), 1u);
    const std::vector<std::pair<int, QString>> expected = {
        {0, "C04321"}, {1, "C00000"}, {4321, "C04320"}, {4322, "C04322"}, {lookup.total - 1, "C04999"}};
    for (const auto& [row, code] : expected) {
        EXPECT_EQ(codeAt(dialog, row), code) << row;
        EXPECT_EQ((*entries)[size_t(row)].code, code) << row;
    }
    pressKey(dialog.lvwItems, Qt::Key_Home);
    pressKey(dialog.lvwItems, Qt::Key_Return);
    EXPECT_EQ(dialog.chosenRow(), 0);
}

// The lists a window keeps for its lookups, driven through the Qt pickers
// as a lookup drives them: the window the nurse types in is the active one.
class KeptPickListTest : public ::testing::Test
{
protected:
    void SetUp() override { installQtPickers(); }
    void TearDown() override { PickerServices::install(nullptr); }

    static void showWindow(QWidget& window)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // What a lookup's list showed, and what the lookup got back.
    struct Lookup {
        QPointer<PinyinChoiceDialog> shown;
        QString title;
        QStringList codes;
        std::optional<int> row;
    };
    // Over `window`, active again as it is when the nurse types in it once
    // the list before has closed; none: over no window.
    static Lookup lookUp(QWidget* window, const QString& title, const PinyinLookup::Entries& rows,
                         std::vector<Qt::Key> keys)
    {
        QApplication::setActiveWindow(window);
        Lookup seen;
        ShownModally<PinyinChoiceDialog> picker([&](PinyinChoiceDialog* dialog) {
            seen.shown = dialog;
            seen.title = dialog->windowTitle();
            for (int row = 0; row < dialog->lvwItems->model()->rowCount(); ++row)
                seen.codes << codeAt(*dialog, row);
            for (Qt::Key key : keys)
                pressKey(dialog->lvwItems, key);
        });
        seen.row = PickerServices::instance().chooseEntry(title, rows);
        return seen;
    }
};

// The window's second lookup lists its own rows and picks from them, however
// the first one ended.
TEST_F(KeptPickListTest, EachLookupListsAndPicksItsOwnRows)
{
    const PinyinLookup::Entries first =
        entries({{"C0001", "血常规", "XCG", {}}, {"C0003", "血糖", "XT", {}}, {"C0100", "血型", "XX", {}}});
    const PinyinLookup::Entries second = entries({{"Y0003", "氯化钠", "LHN", {}}, {"Y0002", "罗氏芬", "LSF", {}}});
    struct Case {
        const char* what;
        std::vector<Qt::Key> firstKeys;
        std::optional<int> firstRow;
    };
    const std::vector<Case> cases = {
        {"after Esc", {Qt::Key_Down, Qt::Key_Escape}, std::nullopt},
        {"after a pick", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        showWindow(window);
        const Lookup one = lookUp(&window, "选择收费项目", first, c.firstKeys);
        EXPECT_EQ(one.row, c.firstRow);
        EXPECT_EQ(one.codes, QStringList({"C0001", "C0003", "C0100"}));

        const Lookup two = lookUp(&window, "选择药品", second, {Qt::Key_Down, Qt::Key_Return});
        ASSERT_TRUE(two.shown);
        EXPECT_EQ(two.shown, one.shown);  // the window's own list, shown again
        EXPECT_EQ(two.shown->parentWidget(), &window);
        EXPECT_EQ(two.title, QStringLiteral("选择药品"));
        EXPECT_EQ(two.codes, QStringList({"Y0003", "Y0002"}));
        EXPECT_EQ(two.row, 1);
        // Hidden again, holding no rows until the next lookup.
        EXPECT_FALSE(two.shown->isVisible());
        EXPECT_EQ(two.shown->lvwItems->model()->rowCount(), 0);

        // A third, left with Esc at once, picks nothing from what came before.
        EXPECT_EQ(lookUp(&window, "选择药品", second, {Qt::Key_Escape}).row, std::nullopt);
    }
}

// A long list given to the kept dialog after another: it opens at its top
// with only its first rows read, however far the one before was read or
// scrolled, and then reads the rest on its own, the exact entry first.
TEST_F(KeptPickListTest, ALongListReadsItsOwnRowsFromItsStart)
{
    struct Case {
        const char* what;
        bool scrollToEnd;
        std::vector<Qt::Key> keys;
    };
    const std::vector<Case> cases = {
        {"the first scrolled to its end, left with Esc", true, {Qt::Key_Escape}},
        {"the first's last row taken", false, {Qt::Key_End, Qt::Key_Return}},
        {"the first left with Esc at once", false, {Qt::Key_Escape}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        PinyinChoiceDialog& dialog = PinyinChoiceDialog::of(&window);
        LongLookup before;
        before.total = 3000;
        dialog.offer("选择收费项目", before.start(128));
        showDialog(dialog);
        for (int i = 0; c.scrollToEnd && i < 100 && dialog.lvwItems->model()->rowCount() < before.total; ++i) {
            QScrollBar* bar = dialog.lvwItems->verticalScrollBar();
            bar->setValue(bar->maximum());
            QApplication::processEvents();
        }
        for (Qt::Key key : c.keys)
            pressKey(dialog.lvwItems, key);
        ASSERT_FALSE(dialog.isVisible());
        dialog.releaseEntries();

        LongLookup lookup;
        lookup.lateExact = 4321;
        const PinyinLookup::Entries next = lookup.start(128);
        dialog.offer("选择药品", next);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("选择药品"));
        EXPECT_LT(dialog.lvwItems->model()->rowCount(), 1000);
        showDialog(dialog);
        EXPECT_LT(dialog.lvwItems->model()->rowCount(), 1000);
        EXPECT_EQ(dialog.lvwItems->verticalScrollBar()->value(), 0);
        EXPECT_EQ(dialog.lvwItems->currentIndex().row(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return next->complete(); }, 5000));
        ASSERT_EQ(dialog.lvwItems->model()->rowCount(), lookup.total);
        EXPECT_EQ(codeAt(dialog, 0), QStringLiteral("C04321"));
        EXPECT_EQ(codeAt(dialog, lookup.total - 1), QStringLiteral("C04999"));
        pressKey(dialog.lvwItems, Qt::Key_PageDown);
        pressKey(dialog.lvwItems, Qt::Key_Return);
        EXPECT_GT(dialog.chosenRow(), 0);
        EXPECT_EQ(codeAt(dialog, dialog.chosenRow()), QStringLiteral("C%1").arg(dialog.chosenRow() - 1, 5, 10, QLatin1Char('0')));
    }
}

// A window's list goes with the window; the next lookup, from another window
// or from none, shows a list of its own and picks from it.
TEST_F(KeptPickListTest, AClosedWindowTakesItsListWithIt)
{
    const PinyinLookup::Entries rows = entries({{"C0001", "血常规", "XCG", {}}, {"C0003", "血糖", "XT", {}}});
    QPointer<PinyinChoiceDialog> gone;
    {
        auto first = std::make_unique<QWidget>();
        showWindow(*first);
        gone = lookUp(first.get(), "选择收费项目", rows, {Qt::Key_Escape}).shown;
        ASSERT_TRUE(gone);
        first->setAttribute(Qt::WA_DeleteOnClose);
        first.release()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(gone);

    QWidget other;
    showWindow(other);
    const Lookup there = lookUp(&other, "选择收费项目", rows, {Qt::Key_Down, Qt::Key_Return});
    ASSERT_TRUE(there.shown);
    EXPECT_EQ(there.shown->parentWidget(), &other);
    EXPECT_EQ(there.row, 1);

    other.hide();
    const Lookup none = lookUp(nullptr, "选择收费项目", rows, {Qt::Key_Down, Qt::Key_Return});
    EXPECT_TRUE(none.codes == QStringList({"C0001", "C0003"}));
    EXPECT_EQ(none.row, 1);
}

// A window prepares its list once it is shown and painted, as the child of
// the window its widget is in, and never shows it: the list appears when a
// lookup asks for it, and is the one that lookup uses.
TEST_F(KeptPickListTest, APreparedListIsNeverShownBeforeALookup)
{
    // Every show of a pick list, from the moment the window is made.
    struct ShowsSeen : QObject {
        int shows = 0;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Show && qobject_cast<PinyinChoiceDialog*>(watched))
                ++shows;
            return false;
        }
    } seen;
    qApp->installEventFilter(&seen);

    QWidget window;
    auto* box = new QWidget(&window);  // the widget the nurse types in
    preparePickList(box);
    QApplication::processEvents();
    EXPECT_EQ(PinyinChoiceDialog::keptBy(&window), nullptr);  // not before the window is shown

    showWindow(window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PinyinChoiceDialog::keptBy(&window) != nullptr; }, 2000));
    PinyinChoiceDialog* prepared = PinyinChoiceDialog::keptBy(&window);
    EXPECT_EQ(PinyinChoiceDialog::keptBy(box), nullptr);
    QTest::qWait(50);
    EXPECT_FALSE(prepared->isVisible());
    ASSERT_NE(prepared->windowHandle(), nullptr);
    EXPECT_FALSE(prepared->windowHandle()->isVisible());
    EXPECT_EQ(prepared->lvwItems->model()->rowCount(), 0);
    EXPECT_EQ(seen.shows, 0);

    const Lookup lookup = lookUp(&window, "选择收费项目", entries({{"C0001", "血常规", "XCG", {}}, {"C0003", "血糖", "XT", {}}}),
                                 {Qt::Key_Down, Qt::Key_Return});
    EXPECT_EQ(lookup.shown, prepared);
    EXPECT_EQ(lookup.title, QStringLiteral("选择收费项目"));
    EXPECT_EQ(lookup.codes, QStringList({"C0001", "C0003"}));
    EXPECT_EQ(lookup.row, 1);
    EXPECT_EQ(seen.shows, 1);
    qApp->removeEventFilter(&seen);
}

}  // namespace
