/*
 * Tests TCapture against a SyntheticFrameSource inside a real panel widget, with a clock the test
 * sets by hand. Mouse presses go to the capture's window through QTest, and the OnMouseDown and
 * OnDblClick callbacks are recorded as letters, so how presses pair into doubles is read off as a
 * string such as DWD. Other tests check the window size after Connect and after resizing, the
 * driver list, saving a frame as BMP, and that destroying the control also destroys its window.
 */
#include "Capture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand.
struct ManualClock {
    // Starts away from 0, since a first press read at tick 0 is not paired with the next one (see
    // TickOfZeroCountsAsLongAgo).
    quint32 now = 100000;
    TCapture::Clock fn()
    {
        // The lambda reads now on every call, so a change made by the test or by a handler is seen
        // at the next press; it holds this, and capture, declared after clock in CaptureFixture,
        // is destroyed before it.
        return [this] { return now; };
    }
};

struct Event {
    char kind;   // 'D' down, 'W' double
    TMouseButton button;
    int x, y;
    bool operator==(const Event&) const = default;
};

struct CaptureFixture : ::testing::Test {
    QWidget panel;
    ManualClock clock;
    SyntheticFrameSource* source = nullptr;
    std::unique_ptr<TCapture> capture;
    std::vector<Event> events;

    void make(std::unique_ptr<SyntheticFrameSource> s = std::make_unique<SyntheticFrameSource>())
    {
        panel.resize(400, 300);
        panel.show();
        source = s.get();
        // source keeps a raw pointer into the frame source that capture now owns, so it is valid
        // only while capture is.
        capture = std::make_unique<TCapture>(&panel, std::move(s), clock.fn());
        // Both callbacks append to events in the order they are raised; a double records mbLeft
        // and position 0,0 because OnDblClick carries neither.
        capture->OnMouseDown = [this](TCapture*, TMouseButton b, int x, int y) { events.push_back({'D', b, x, y}); };
        capture->OnDblClick = [this](TCapture*) { events.push_back({'W', TMouseButton::mbLeft, 0, 0}); };
    }
};

struct Press {
    quint32 afterMs;   // time since the previous press
    Qt::MouseButton button;
};

struct PairingCase {
    const char* name;
    std::vector<Press> presses;
    std::string expected;   // one letter per raised event: D down, W double
};

class PressPairing : public CaptureFixture, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(PressPairing, FollowsTheFourHundredMillisecondRule)
{
    make();
    capture->Connect(0);
    for (const Press& p : GetParam().presses) {
        // afterMs is added before the press, so an entry with 0 presses at the clock's current
        // value.
        clock.now += p.afterMs;
        QTest::mousePress(capture->Handle(), p.button, {}, QPoint(10, 10));
        QTest::mouseRelease(capture->Handle(), p.button, {}, QPoint(10, 10));
    }
    std::string got;
    for (const Event& e : events)
        got += e.kind;
    EXPECT_EQ(got, GetParam().expected);
}

// The 400 ms rule as these cases fix it: a second press up to 400 ms after the first, with any mix
// of left and right, raises W, while 401 raises D; a press that made a W cannot start another
// pair, and a middle press raises nothing and leaves a pending first press open.
INSTANTIATE_TEST_SUITE_P(
    Capture, PressPairing,
    ::testing::Values(
        PairingCase{"exactly400", {{0, Qt::LeftButton}, {400, Qt::LeftButton}}, "DW"},
        PairingCase{"at401", {{0, Qt::LeftButton}, {401, Qt::LeftButton}}, "DD"},
        PairingCase{"leftThenRight", {{0, Qt::LeftButton}, {150, Qt::RightButton}}, "DW"},
        PairingCase{"thirdQuickPressStartsANewPair",
                    {{0, Qt::LeftButton}, {100, Qt::LeftButton}, {100, Qt::LeftButton}}, "DWD"},
        PairingCase{"fourQuickPressesAreTwoPairs",
                    {{0, Qt::LeftButton}, {50, Qt::LeftButton}, {50, Qt::LeftButton}, {50, Qt::LeftButton}},
                    "DWDW"},
        PairingCase{"middleButtonIsNoPress", {{0, Qt::LeftButton}, {100, Qt::MiddleButton}, {100, Qt::LeftButton}},
                    "DW"},
        PairingCase{"slowPressesStaySingle", {{0, Qt::RightButton}, {2000, Qt::RightButton}, {900, Qt::LeftButton}},
                    "DDD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CaptureFixture, PairsAcrossTheWrapOfTheTick)
{
    make();
    clock.now = 0xFFFFFF00u;
    QTest::mousePress(capture->Handle(), Qt::LeftButton, {}, QPoint(1, 1));
    // 0xFFFFFF00 + 300 wraps to 44; unsigned 44 − 0xFFFFFF00 is 300 again, within 400, so the
    // second press must pair.
    clock.now += 300;   // wraps past zero
    QTest::mousePress(capture->Handle(), Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, 'W');
}

TEST_F(CaptureFixture, TickOfZeroCountsAsLongAgo)
{
    // A first press whose time reads 0 leaves nothing to pair with.
    make();
    clock.now = 0;
    QTest::mousePress(capture->Handle(), Qt::LeftButton, {}, QPoint(1, 1));
    clock.now = 10;
    QTest::mousePress(capture->Handle(), Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, 'D');
}

TEST_F(CaptureFixture, PlatformDoubleClickIsTwoPressesUnderOurOwnTiming)
{
    // Qt turns a quick second press into a double-click event; when our
    // clock says the presses were far apart, that is still two presses.
    make();
    capture->Handle()->resize(200, 200);
    QTest::mousePress(capture->Handle(), Qt::LeftButton, {}, QPoint(5, 5));
    clock.now += 1000;
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), capture->Handle()->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(capture->Handle(), &dbl);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 'D');
    EXPECT_EQ(events[1].kind, 'D');
}

TEST_F(CaptureFixture, HandlerTimeDoesNotCountAgainstTheNextPress)
{
    make();
    capture->OnMouseDown = [this](TCapture*, TMouseButton b, int x, int y) {
        events.push_back({'D', b, x, y});
        // The gap is measured from when the handler returns: 101300 − 101000 = 300 pairs, whereas
        // measuring from the press itself would give 1300 and a second D.
        clock.now += 1000;   // a slow handler
    };
    QTest::mousePress(capture->Handle(), Qt::LeftButton, {}, QPoint(1, 1));
    clock.now += 300;
    QTest::mousePress(capture->Handle(), Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, 'W');
}

TEST_F(CaptureFixture, PressPositionIsInCaptureWindowPixels)
{
    // The window is stretched to the panel; the position is not scaled back
    // to the 640x480 image.
    make();
    capture->SetScale(true);
    capture->Connect(0);
    panel.resize(1280, 960);
    capture->SetWidth(1280);
    capture->SetHeight(960);
    QTest::mousePress(capture->Handle(), Qt::RightButton, {}, QPoint(1000, 900));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{'D', TMouseButton::mbRight, 1000, 900}));
}

TEST_F(CaptureFixture, DriverEntryIsDescriptionDirectlyFollowedByVersion)
{
    make(std::make_unique<SyntheticFrameSource>(QSize(640, 480), 3));
    QStringList list{QStringLiteral("kept")};
    // GetDriverList appends after what the list already holds and returns the number of devices,
    // not the list's new size.
    EXPECT_EQ(capture->GetDriverList(list), 3);
    EXPECT_EQ(list, (QStringList{QStringLiteral("kept"), QStringLiteral("Synthetic camera 0Version: 1.0"),
                                  QStringLiteral("Synthetic camera 1Version: 1.0"),
                                  QStringLiteral("Synthetic camera 2Version: 1.0")}));
}

TEST_F(CaptureFixture, ConnectTakesTheImageSizeAndStartsThePreview)
{
    make(std::make_unique<SyntheticFrameSource>(QSize(320, 240)));
    EXPECT_TRUE(capture->Connect(0));
    EXPECT_EQ(capture->Width(), 320);
    EXPECT_EQ(capture->Height(), 240);
    EXPECT_EQ(capture->Handle()->size(), QSize(320, 240));
    EXPECT_TRUE(capture->Previewing());
    // The first frame may not have arrived when Connect returns; QTRY_VERIFY_WITH_TIMEOUT runs the
    // event loop for up to 2000 ms while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(!capture->Handle()->frame().isNull(), 2000);
    EXPECT_EQ(capture->Handle()->frame().size(), QSize(320, 240));
}

TEST_F(CaptureFixture, ImageLargerThanTheScreenIsCutToTheScreen)
{
    const QSize screen = QGuiApplication::primaryScreen()->size();
    make(std::make_unique<SyntheticFrameSource>(QSize(screen.width() + 500, 100)));
    capture->Connect(0);
    // Only the too-wide side is cut: width becomes the screen's, height keeps its 100.
    EXPECT_EQ(capture->Width(), screen.width());
    EXPECT_EQ(capture->Height(), 100);
    EXPECT_EQ(capture->Handle()->width(), screen.width());
}

TEST_F(CaptureFixture, ConnectToAMissingDeviceFailsAndKeepsThePanelSize)
{
    // A source with 0 devices makes Connect fail, and the window stays at the panel's size.
    make(std::make_unique<SyntheticFrameSource>(QSize(640, 480), 0));
    EXPECT_FALSE(capture->Connect(0));
    EXPECT_EQ(capture->Handle()->size(), panel.size());
}

TEST_F(CaptureFixture, WidthAndHeightFollowOnlyWhileStretching)
{
    make();
    capture->Connect(0);
    capture->SetWidth(100);
    capture->SetHeight(50);
    // Without scaling the window stays at the image size and Width still reports 640, so the set
    // values are ignored.
    EXPECT_EQ(capture->Handle()->size(), QSize(640, 480));
    EXPECT_EQ(capture->Width(), 640);

    capture->SetScale(true);
    // Turning scaling on first stretches the window over the whole panel; later SetWidth and
    // SetHeight size it from the top-left corner.
    EXPECT_EQ(capture->Handle()->size(), panel.size());
    capture->SetWidth(100);
    capture->SetHeight(50);
    EXPECT_EQ(capture->Handle()->size(), QSize(100, 50));
    EXPECT_EQ(capture->Handle()->pos(), QPoint(0, 0));
}

TEST_F(CaptureFixture, SaveFrameToDibWritesAFreshFrameOrFails)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("2.bmp"));
    make();
    EXPECT_FALSE(capture->SaveFrameToDib(bmp)) << "nothing connected";
    EXPECT_FALSE(QFile::exists(bmp));

    capture->Connect(0);
    ASSERT_TRUE(capture->SaveFrameToDib(bmp));
    QImage back(bmp, "BMP");
    EXPECT_EQ(back.size(), QSize(640, 480));
    EXPECT_EQ(back.pixelColor(80, 100), QColor(Qt::red));

    source->setFailing(true);
    EXPECT_FALSE(capture->SaveFrameToDib(dir.filePath(QStringLiteral("3.bmp"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("3.bmp"))));
}

TEST_F(CaptureFixture, WindowOutlivingTheControlCallsNobody)
{
    make();
    QPointer<CaptureWindow> window = capture->Handle();
    // Resetting the control must delete its window too, so no window remains to deliver a press to
    // a destroyed TCapture.
    capture.reset();
    EXPECT_TRUE(window.isNull());
}

} // namespace
