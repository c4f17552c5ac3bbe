// Windows open with their whole frame, title bar and borders, inside the
// screen's free area under a real window manager: openbox on a display of
// this run's own, with a 40-pixel panel (a dock window holding its strut)
// along the bottom edge. The frames are read from the X server, as the
// window manager drew them. Runs under run_on_display on the xcb platform,
// on screens of a ward's sizes (ctest gives each its own run).

#include "app/Wiring.h"
#include "core/FrmMain.h"
#include "core/frmSysSet.h"
#include "platform/QtUiServices.h"
#include "platform/UiServices.h"

#include "support/BuildPaths.h"
#include "support/ProgramFonts.h"
#include "support/ShownModally.h"
#include "support/WardWorkstation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int PanelHeight = 40;
// A window manager answers in far less; this only ends a run that would
// otherwise wait forever for one that never does.
constexpr int AnswerMs = 60000;

std::string shown(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
           + std::to_string(r.height());
}

// The display's own view of the windows, through a connection of the test's.
class XView
{
public:
    XView() : c_(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(c_))
            screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~XView() { xcb_disconnect(c_); }
    XView(const XView&) = delete;
    XView& operator=(const XView&) = delete;

    bool connected() const { return screen_ != nullptr; }
    QSize screenSize() const { return {screen_->width_in_pixels, screen_->height_in_pixels}; }

    bool windowManagerRunning() { return !cardinals(screen_->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1).empty(); }

    // The work area the window manager tells, the screen less the panels.
    std::optional<QRect> workArea()
    {
        const std::vector<uint32_t> area = cardinals(screen_->root, "_NET_WORKAREA", XCB_ATOM_CARDINAL, 4);
        if (area.size() < 4)
            return std::nullopt;
        return QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    }

    // A window's client area on the screen.
    std::optional<QRect> clientOf(xcb_window_t window)
    {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, window, screen_->root, 0, 0), nullptr);
        std::optional<QRect> client;
        if (geometry && origin)
            client = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        std::free(geometry);
        std::free(origin);
        return client;
    }

    // A window's frame on the screen, once the window manager has framed and
    // mapped it.
    std::optional<QRect> frameOf(xcb_window_t window)
    {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        const std::vector<uint32_t> extents = cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
        if (!viewable || extents.size() < 4)
            return std::nullopt;
        const std::optional<QRect> client = clientOf(window);
        if (!client)
            return std::nullopt;
        return client->marginsAdded(QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
    }

private:
    std::vector<uint32_t> cardinals(xcb_window_t window, const char* name, xcb_atom_t type, uint32_t count)
    {
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 1, uint16_t(std::strlen(name)), name), nullptr);
        std::vector<uint32_t> values;
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, window, atom->atom, type, 0, count), nullptr);
            if (reply && reply->format == 32) {
                const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
                values.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        std::free(atom);
        return values;
    }

    xcb_connection_t* c_;
    const xcb_screen_t* screen_ = nullptr;
};

// openbox and the panel, for the whole program's cases.
class WardDesktop
{
public:
    WardDesktop()
    {
        if (!x.connected())
            return;
        // The panel stands before the window manager comes, as a desktop's
        // own does, and is taken over with the windows already shown.
        panel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        panel.start(QString::fromStdString(BuildPaths::panelStandIn), {QString::number(PanelHeight)});
        if (!panel.waitForReadyRead(AnswerMs) || !panel.readLine().startsWith("mapped"))
            return;
        windowManager.setProcessChannelMode(QProcess::ForwardedChannels);
        windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!windowManager.waitForStarted()
            || !QTest::qWaitFor([this] { return x.windowManagerRunning(); }, AnswerMs))
            return;
        const QSize size = x.screenSize();
        freeArea = QRect(0, 0, size.width(), size.height() - PanelHeight);
        // The window manager takes the panel's strut off its work area, and
        // the program's screen follows.
        ready = QTest::qWaitFor(
            [this] {
                return x.workArea() == freeArea && QGuiApplication::primaryScreen()->availableGeometry() == freeArea;
            },
            AnswerMs);
    }
    ~WardDesktop()
    {
        for (QProcess* process : {&panel, &windowManager})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
    }

    // Where the window manager framed window, once it has and has done what
    // the program last asked of it: until then a frame read may be one the
    // window stood in on its way (a box laid out anew moves as it grows).
    std::optional<QRect> frameOnceShown(QWidget* window)
    {
        std::optional<QRect> frame;
        const auto settled = [&] {
            frame = x.frameOf(xcb_window_t(window->winId()));
            return frame && x.clientOf(xcb_window_t(window->winId())) == window->geometry();
        };
        if (!QTest::qWaitFor(settled, AnswerMs) && !frame)
            return std::nullopt;
        return frame;
    }

    XView x;
    QProcess windowManager;
    QProcess panel;
    QRect freeArea;
    bool ready = false;
};

WardDesktop* desktop = nullptr;

// Where the main menu stands as the nurse opens a window from it.
enum class Menu { WhereItOpens, AtTheTopEdge };

struct Opened
{
    const char* item;        // the main menu's item
    const char* title;       // the window it opens
    const char* then = "";   // a button of that window that opens another
    const char* thenTitle = "";
};

const Opened OpenedFromTheMenu[] = {
    {"mnuOrderPrint", "病人医嘱打印", "cmdPrint", "医嘱打印"},
    {"mnuDoctor", "科室医生工作量统计"},
    {"mnuPrescPrint", "已发药处方打印"},
    {"numMiseList", "医嘱模板"},
};

class WindowPlacementTest : public WardWorkstationTest, public ::testing::WithParamInterface<Menu>
{
protected:
    static void SetUpTestSuite() { desktop = new WardDesktop; }
    static void TearDownTestSuite()
    {
        delete desktop;
        desktop = nullptr;
    }

    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        ASSERT_TRUE(desktop->ready) << "openbox with the panel on the test's display (openbox from scripts/deps): "
                                    << "work area " << shown(desktop->x.workArea().value_or(QRect()))
                                    << ", the program's free area "
                                    << shown(QGuiApplication::primaryScreen()->availableGeometry());
        area = desktop->freeArea;
        wireProgram();
        fonts = std::make_unique<ProgramFonts>();
        menu = FrmMain::sharedInstance();
        menu->show();
        ASSERT_TRUE(desktop->frameOnceShown(menu));
        if (GetParam() == Menu::AtTheTopEdge) {
            // Moved as the nurse drags it, by the frame the window manager
            // drew (what Qt reads while the window is being framed may be a
            // passing one).
            const std::optional<QRect> outer = desktop->x.frameOf(xcb_window_t(menu->winId()));
            const std::optional<QRect> inner = desktop->x.clientOf(xcb_window_t(menu->winId()));
            ASSERT_TRUE(outer && inner);
            const QMargins frame(inner->left() - outer->left(), inner->top() - outer->top(), 0, 0);
            menu->setGeometry(QRect(QPoint(menu->geometry().left(), area.top() + frame.top()), menu->size()));
            ASSERT_TRUE(QTest::qWaitFor(
                [this] {
                    const std::optional<QRect> frame = desktop->x.frameOf(xcb_window_t(menu->winId()));
                    return frame && frame->top() == area.top();
                },
                AnswerMs))
                << "the main menu at the top edge: its frame at "
                << shown(desktop->x.frameOf(xcb_window_t(menu->winId())).value_or(QRect())) << ", Qt's frame "
                << shown(menu->frameGeometry()) << ", client " << shown(menu->geometry());
        }
    }

    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window != menu)
                window->close();
        if (menu)
            menu->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        fonts.reset();
        clearWindowRegistry();
        WardWorkstationTest::TearDown();
    }

    QWidget* shownWindowTitled(const char* title)
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == QString::fromUtf8(title))
                return window;
        return nullptr;
    }

    // The window's frame, as the window manager drew it, inside the free area.
    void expectFramedInside(QWidget* window)
    {
        const std::optional<QRect> frame = desktop->frameOnceShown(window);
        ASSERT_TRUE(frame) << "never framed";
        EXPECT_TRUE(area.contains(*frame))
            << "frame at " << shown(*frame) << ", free area " << shown(area) << ", menu's frame at "
            << shown(desktop->x.frameOf(xcb_window_t(menu->winId())).value_or(QRect()));
    }

    UiRecorder ui;
    QRect area;
    std::unique_ptr<ProgramFonts> fonts;
    QPointer<FrmMain> menu;
};

TEST_P(WindowPlacementTest, WindowsOpenedFromTheMainMenuKeepTheirFrameInsideTheFreeArea)
{
    for (const Opened& c : OpenedFromTheMenu) {
        SCOPED_TRACE(c.title);
        // The nurse works in the menu: it is the window the next opens from.
        menu->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(menu, AnswerMs));
        menu->findChild<QAction*>(QString::fromLatin1(c.item))->trigger();
        QWidget* window = shownWindowTitled(c.title);
        ASSERT_TRUE(window);
        expectFramedInside(window);
        if (*c.then) {
            SCOPED_TRACE(c.thenTitle);
            QTest::mouseClick(window->findChild<QAbstractButton*>(QString::fromLatin1(c.then)), Qt::LeftButton);
            QWidget* next = shownWindowTitled(c.thenTitle);
            ASSERT_TRUE(next);
            expectFramedInside(next);
            next->close();
        }
        window->close();
    }
}

// A modal dialog of the menu's own, over it.
TEST_P(WindowPlacementTest, DialogShownModallyOverTheMenuKeepsItsFrameInsideTheFreeArea)
{
    menu->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu, AnswerMs));
    ShownModally<frmSysSet> settings([this](frmSysSet* dialog) { expectFramedInside(dialog); });
    menu->findChild<QAction*>(QStringLiteral("mnuSysSet"))->trigger();
    EXPECT_TRUE(settings.shown);
}

// The program's message boxes over the menu: a short one, and one whose text
// is taller than the free area (it scrolls in a box that fits).
TEST_P(WindowPlacementTest, MessageBoxesOverTheMenuKeepTheirFrameInsideTheFreeArea)
{
    // The program's own boxes, not the fixture's recorder, for this test.
    installQtUiServices();
    UiServices::install(nullptr);
    const std::unique_ptr<UiRecorder, void (*)(UiRecorder*)> recorderBack(&ui, [](UiRecorder* recorder) {
        UiServices::install(recorder);
    });
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    const QString texts[] = {QStringLiteral("计价单项已冲红"), lines.join(QLatin1Char('\n'))};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(8).toStdString());
        menu->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(menu, AnswerMs));
        ShownModally<QMessageBox> box([this](QMessageBox* shown) { expectFramedInside(shown); });
        MsgBox(text, vbOKOnly, QStringLiteral("计价单"));
        EXPECT_TRUE(box.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(, WindowPlacementTest, ::testing::Values(Menu::WhereItOpens, Menu::AtTheTopEdge),
                         [](const ::testing::TestParamInfo<Menu>& info) {
                             return info.param == Menu::AtTheTopEdge ? "MenuAtTheTopEdge" : "MenuWhereItOpens";
                         });

} // namespace
