/*
 * Checks the window registry: a class registered under a WindowId yields a factory whose shared
 * instance is the class's own sharedInstance() and is reused across calls. The test expects that
 * instance to be reset through openAsNew() only when it is requested again after being closed, and
 * expects newInstance() to give separate windows that are deleted once closed. A second test
 * checks that deleting the shared window leads to exactly one fresh construction, counted by a
 * static counter.
 */
#include "core/SharedWindow.h"
#include "core/WindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class PlainWindow : public QWidget, public ReopenedWindow
{
public:
    PlainWindow() { ++made; }
    static PlainWindow* sharedInstance() { return sharedWindow<PlainWindow>(); }
    void openAsNew() override { ++openedAsNew; }
    // Counts constructions across all tests in the process, so tests compare against a value read
    // beforehand rather than an absolute count.
    static inline int made = 0;
    int openedAsNew = 0;
};

class WindowRegistryTest : public ::testing::Test
{
protected:
    // Clears registrations left by an earlier test so findWindow() only sees what this test
    // registered.
    void SetUp() override { clearWindowRegistry(); }
    void TearDown() override
    {
        // Deletes the shared PlainWindow so no test inherits one already shown, closed or reset by
        // another.
        delete PlainWindow::sharedInstance();
        clearWindowRegistry();
    }
    // Deletions queued as DeferredDelete events only happen when those events are dispatched; with
    // no event loop running, this dispatches them at once.
    static void deleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(WindowRegistryTest, AClassServesOneSharedWindowAndNewOnesThatGoWhenClosed)
{
    registerWindowClass<PlainWindow>(WindowId::FrmMiseDaoRu);
    const WindowFactory* factory = findWindow(WindowId::FrmMiseDaoRu);
    ASSERT_NE(factory, nullptr);

    QWidget* shared = factory->sharedInstance();
    EXPECT_EQ(shared, PlainWindow::sharedInstance());
    EXPECT_EQ(factory->sharedInstance(), shared);
    // Closing the shared window keeps it for the next opening, which gets
    // it as new; chosen while open, it stays as it is.
    shared->show();
    // Read rather than assumed to be zero, because making or first handing out the shared window
    // may already have counted a reset.
    const int resets = PlainWindow::sharedInstance()->openedAsNew;
    EXPECT_EQ(factory->sharedInstance(), shared);
    EXPECT_EQ(PlainWindow::sharedInstance()->openedAsNew, resets);
    shared->close();
    deleteClosed();
    EXPECT_EQ(factory->sharedInstance(), shared);
    EXPECT_EQ(PlainWindow::sharedInstance()->openedAsNew, resets + 1);

    QPointer<QWidget> opened = factory->newInstance();
    ASSERT_TRUE(opened);
    EXPECT_NE(opened, shared);
    EXPECT_NE(dynamic_cast<PlainWindow*>(opened.data()), nullptr);
    opened->show();
    opened->close();
    deleteClosed();
    // QPointer clears itself when its QObject is destroyed, so null here shows the new window was
    // deleted after closing.
    EXPECT_TRUE(opened.isNull());
}

// A shared window that was deleted is made anew, never handed out dangling.
TEST_F(WindowRegistryTest, ADeletedSharedWindowIsMadeAnew)
{
    delete PlainWindow::sharedInstance();
    const int before = PlainWindow::made;
    PlainWindow* second = PlainWindow::sharedInstance();
    EXPECT_EQ(PlainWindow::made, before + 1);
    EXPECT_EQ(PlainWindow::sharedInstance(), second);
    EXPECT_EQ(PlainWindow::made, before + 1);
}

} // namespace
