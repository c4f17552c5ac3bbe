#include "support/ShownModally.h"

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

// The watcher the tests set on the dialogs the code under test shows sees a
// showing as it happens, not when a poll comes round: on a loaded machine a
// dialog ended before a late poll went unseen, and a test that a dialog is
// never shown passed over one that was.

TEST(ShownModallyTest, ADialogShownAndGoneBeforeAnyEventIsSeen)
{
    ShownModally<QDialog> watcher;
    QDialog dialog;
    dialog.show();
    dialog.hide();
    dialog.show();
    dialog.hide();
    EXPECT_TRUE(watcher.shown);
    EXPECT_EQ(watcher.times, 2);
}

TEST(ShownModallyTest, TheActionRunsInTheDialogsOwnWait)
{
    QWidget window;
    QDialog left;
    left.show();
    QDialog dialog(&window);
    QDialog* acted = nullptr;
    ShownModally<QDialog> watcher([&](QDialog* shown) {
        acted = shown;
        shown->accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(acted, &dialog);
    EXPECT_TRUE(watcher.wasModal);
    EXPECT_EQ(watcher.owner, &window);
    EXPECT_EQ(watcher.times, 1);
    // One open before the watcher was made is not the code's.
    EXPECT_TRUE(left.isVisible());
}
