// Every window and dialog opens whole on a ward screen of 1024 x 768 less
// a 40-pixel panel: its frame inside the screen's free area and each of its
// controls inside the window, so that nothing a nurse needs is off an edge.
// The program runs on an offscreen screen of that free area
// (QT_QPA_PLATFORM=offscreen:configfile=WardScreen.json, set by ctest), and
// again on the smallest free area served, 1024 x 560 (WardScreenSmall.json),
// where a window taller than the area gives up height.

#include "app/Wiring.h"
#include "core/WindowRegistry.h"
#include "platform/UiServices.h"

#include "WindowsAsOpened.h"
#include "support/ProgramFonts.h"
#include "support/WardWorkstation.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QScrollBar>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

namespace {

// The ward's free area, and the smallest one the program serves.
const QRect WardScreenFreeAreas[] = {QRect(0, 0, 1024, 728), QRect(0, 0, 1024, 560)};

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
    const QRect freeArea = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_NE(std::find(std::begin(WardScreenFreeAreas), std::end(WardScreenFreeAreas), freeArea),
              std::end(WardScreenFreeAreas))
        << "run with QT_QPA_PLATFORM=offscreen:configfile=tests/app/WardScreen.json or WardScreenSmall.json";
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
    opener.move(freeArea.bottomRight() - QPoint(300, 200) - QPoint(20, 40));
    opener.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));

    for (const WindowCase& c : windows) {
        std::unique_ptr<QWidget> window(c.open());
        SCOPED_TRACE(std::string(c.name) + " " + window->objectName().toStdString());
        if (c.opens == Opens::OverItsOpener)
            window->setParent(&opener, window->windowFlags());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_TRUE(freeArea.contains(window->frameGeometry()))
            << "frame at " << shown(window->frameGeometry()) << ", minimum size " << window->minimumWidth() << "x"
            << window->minimumHeight();
        if (c.opens == Opens::OverItsOpener) {
            EXPECT_TRUE(window->frameGeometry().intersects(opener.frameGeometry()))
                << "frame at " << shown(window->frameGeometry()) << ", away from the window that opened it";
        }
        EXPECT_EQ(controlsCutOff(window.get()), "");
    }
}

// On a short screen the order editor's fields scroll: a field the nurse
// reaches by its letter is scrolled into view, from below the part shown and
// from above it.
TEST_F(WindowSizesTest, OrderFieldReachedByItsLetterIsScrolledIntoView)
{
    wireProgram();
    const ProgramFonts fonts;
    frmOrder editor;
    editor.SetAddMode();
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    auto* fields = editor.findChild<QAbstractScrollArea*>(QStringLiteral("fieldsArea"));
    ASSERT_TRUE(fields);
    QScrollBar* scroll = fields->verticalScrollBar();

    enum Scrolled { ToTheTop, ToTheEnd };
    const struct
    {
        Scrolled from;
        Qt::Key letter;
        QWidget* field;
    } cases[] = {
        {ToTheTop, Qt::Key_T, editor.mskStartTime},  // 起始时间, near the bottom
        {ToTheEnd, Qt::Key_Z, editor.chkSubOrder},   // 子医嘱, the first row
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        scroll->setValue(c.from == ToTheTop ? scroll->minimum() : scroll->maximum());
        QTest::keyClick(QApplication::focusWidget(), c.letter, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), c.field);
        const QRect shownAt(c.field->mapTo(fields->viewport(), QPoint()), c.field->size());
        EXPECT_TRUE(fields->viewport()->rect().contains(shownAt))
            << "at " << shown(shownAt) << " of the fields' " << shown(fields->viewport()->rect());
    }
    clearWindowRegistry();
}

} // namespace
