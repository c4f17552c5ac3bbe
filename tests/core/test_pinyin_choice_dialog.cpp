#include "core/PinyinChoiceDialog.h"
#include "support/KeyPresses.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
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
    const QModelIndex second = dialog.lvwItems->model()->index(1, 0);
    const QPointF at = dialog.lvwItems->visualRect(second).center();
    QWidget* viewport = dialog.lvwItems->viewport();
    const QPointF global = viewport->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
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
        collector.readLater([this](size_t rows, PinyinLookup::Collector& into) {
            for (size_t n = 0; n < rows && stepped < total; ++n, ++stepped) {
                const int item = twice ? stepped / 2 : stepped;
                const QByteArray code = "C" + QByteArray::number(item).rightJustified(5, '0');
                const QByteArray name = "项目" + QByteArray::number(item);
                const QByteArray input = item == lateExact ? QByteArray(" zz") : "ZZ" + code.mid(1);
                const QByteArrayView texts[] = {code, name, input};
                into.addUtf8(texts);
            }
            return stepped < total;
        });
        auto list = std::make_shared<PinyinLookup::EntryList>(collector.takeList());
        list->fill(first);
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

}  // namespace
