#include "core/PinyinChoiceDialog.h"
#include "support/KeyPresses.h"

#include <QApplication>
#include <QMouseEvent>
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

}  // namespace
