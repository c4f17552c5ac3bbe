// Every window and dialog opens whole on a ward screen of 1024 x 768 less
// a 40-pixel panel: its frame inside the screen's free area and each of its
// controls inside the window, so that nothing a nurse needs is off an edge.
// The program runs on an offscreen screen of that free area
// (QT_QPA_PLATFORM=offscreen:configfile=WardScreen.json, set by ctest).

#include "app/Wiring.h"
#include "core/WindowRegistry.h"
#include "platform/UiServices.h"

#include "WindowsAsOpened.h"
#include "support/ProgramFonts.h"
#include "support/WardWorkstation.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <memory>
#include <string>

namespace {

const QRect WardScreenFreeArea(0, 0, 1024, 728);

class WindowSizesTest : public WardWorkstationTest
{
protected:
    UiRecorder ui;
};

// A control inside a scrolled area is brought into view by scrolling.
bool scrolledIntoView(const QWidget* control, const QWidget* window)
{
    for (const QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget()))
            if (w == area->viewport())
                return true;
    return false;
}

// The visible controls that lie partly outside the one they sit on, and so
// are cut off by the window's edge or by their own frame.
std::string controlsCutOff(const QWidget* window)
{
    std::string cut;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isWindow() || !control->isVisible() || scrolledIntoView(control, window))
            continue;
        const QWidget* on = control->parentWidget();
        if (!on->rect().contains(control->geometry())) {
            const QRect r(control->mapTo(window, QPoint()), control->size());
            cut += " " + control->objectName().toStdString() + "(" + control->metaObject()->className() + " at "
                   + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
                   + std::to_string(r.height()) + " on " + on->objectName().toStdString() + " "
                   + std::to_string(on->width()) + "x" + std::to_string(on->height()) + ")";
        }
    }
    return cut;
}

std::string shown(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

TEST_F(WindowSizesTest, EveryWindowOpensWholeInsideTheScreensFreeArea)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->availableGeometry(), WardScreenFreeArea)
        << "run with QT_QPA_PLATFORM=offscreen:configfile=tests/app/WardScreen.json";
    // As the program shows its windows (its composition root installs how),
    // in the faces it draws them with.
    wireProgram();
    const ProgramFonts fonts;

    registerProgramWindows();
    std::vector<WindowCase> windows;
    for (WindowId id : registeredWindows())
        windows.push_back({"window", findWindow(id)->newInstance, Opens::Alone});
    clearWindowRegistry();
    ASSERT_FALSE(windows.empty());
    for (const WindowCase& c : everyWindow())
        windows.push_back(c);

    // A dialog opens over the window that opens it, which may lie anywhere
    // (here in the free area's lower right corner), and stays on the screen.
    QWidget opener;
    opener.setObjectName(QStringLiteral("opener"));
    opener.resize(300, 200);
    opener.move(WardScreenFreeArea.bottomRight() - QPoint(300, 200) - QPoint(20, 40));
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));

    for (const WindowCase& c : windows) {
        std::unique_ptr<QWidget> window(c.open());
        SCOPED_TRACE(std::string(c.name) + " " + window->objectName().toStdString());
        if (c.opens == Opens::OverItsOpener)
            window->setParent(&opener, window->windowFlags());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(WardScreenFreeArea.contains(window->frameGeometry()))
            << "frame at " << shown(window->frameGeometry()) << ", minimum size " << window->minimumWidth() << "x"
            << window->minimumHeight();
        if (c.opens == Opens::OverItsOpener) {
            EXPECT_TRUE(window->frameGeometry().intersects(opener.frameGeometry()))
                << "frame at " << shown(window->frameGeometry()) << ", away from the window that opened it";
        }
        EXPECT_EQ(controlsCutOff(window.get()), "");
    }
}

} // namespace
