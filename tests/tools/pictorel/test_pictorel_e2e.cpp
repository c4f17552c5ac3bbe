// Runs the real pictorel under Xvfb: a picture is put on the X11 clipboard,
// pictorel edits it through its test script and ends, and the clipboard is
// read back after it has gone, as the host program does.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include "support/SecondUser.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "tools/pictorel/XSelection.h"

#include <atomic>
#include <csignal>
#include <thread>
#include <functional>
#include <optional>

namespace {

QString g_pictorel;
QString g_markingPlugin;  // a platform plugin that leaves a mark when loaded
QString g_markingImageFormat;  // the same as the image format "bmp"

// Waits for an event of the given type on the window, for at most a few seconds.
bool waitEvent(Display* d, Window w, int type, XEvent* ev, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (XCheckTypedWindowEvent(d, w, type, ev))
            return true;
        QThread::msleep(2);
    }
    return false;
}

// Reads one target of the CLIPBOARD selection the way an ICCCM client does,
// large transfers in pieces included.
std::optional<QByteArray> readClipboard(const char* target)
{
    pictorel::DisplayHandle display;
    Display* d = display.get();
    if (!d)
        return std::nullopt;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom prop = XInternAtom(d, "PICTOREL_TEST_READ", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    XConvertSelection(d, clipboard, XInternAtom(d, target, False), prop, w, CurrentTime);
    XFlush(d);
    XEvent ev;
    if (!waitEvent(d, w, SelectionNotify, &ev) || ev.xselection.property == None)
        return std::nullopt;

    auto take = [&](Atom* type) -> std::optional<QByteArray> {
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, prop, 0, 0x7fffffff, True, AnyPropertyType, type, &format, &items, &after,
                               &data) != Success)
            return std::nullopt;
        const int unit = format == 32 ? int(sizeof(long)) : format / 8;
        QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(items) * unit);
        XFree(data);
        return bytes;
    };
    Atom type = None;
    auto first = take(&type);
    if (!first || type != incr)
        return first;
    QByteArray all;
    for (;;) {
        do {
            if (!waitEvent(d, w, PropertyNotify, &ev))
                return std::nullopt;
        } while (ev.xproperty.atom != prop || ev.xproperty.state != PropertyNewValue);
        auto piece = take(&type);
        if (!piece)
            return std::nullopt;
        // A notice about a property already taken finds nothing: keep waiting.
        if (type == None)
            continue;
        if (piece->isEmpty())
            return all;
        all += *piece;
    }
}

Window clipboardOwner(Display* d)
{
    return XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False));
}

long ownerPid(Display* d, Window owner)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(d, owner, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success
        && data && items == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return pid;
}

// Gone, or ended and waiting for its parent to collect it.
bool processEnded(long pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line[close + 2] == 'Z';
}

QImage noise(int w, int h, quint32 seed)
{
    QRandomGenerator rng(seed);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))));
    return img;
}

QRgb rgb(const QImage& img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// Qt stamps its selection requests with the last server time it has seen; a
// test process that gets no input would take the clipboard with a stale time,
// which the server ignores. A property change on one of its windows brings its
// time up to date.
void freshenQtTime()
{
    static QWidget* window = [] {
        auto* w = new QWidget;
        w->winId();
        return w;
    }();
    pictorel::DisplayHandle display;
    Display* d = display.get();
    const Atom atom = XInternAtom(d, "PICTOREL_TEST_TIME", False);
    XChangeProperty(d, Window(window->winId()), atom, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("t"), 1);
    XSync(d, False);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The owner of the clipboard right now.
Window currentOwner()
{
    pictorel::DisplayHandle display;
    return clipboardOwner(display.get());
}

// Lets this process's Qt take the clipboard. A keeper's window names its
// process, Qt's clipboard window does not: while a keeper still owns it, the
// time Qt used was stale, so freshen it and try again.
bool takeClipboard(const std::function<void()>& set)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        freshenQtTime();
        set();
        QCoreApplication::processEvents();
        pictorel::DisplayHandle display;
        const Window owner = clipboardOwner(display.get());
        if (owner != None && ownerPid(display.get(), owner) == 0)
            return true;
    }
    return false;
}

struct Result {
    int exitCode = -1;
    QByteArray errors;
};

// Puts the picture on the clipboard from this process and runs pictorel with
// the script, serving the clipboard while it runs.
Result runPictorel(const QImage& picture, const QString& script, const QStringList& arguments = {},
                   const QProcessEnvironment& extra = {}, const QString& program = g_pictorel)
{
    Result r;
    if (!takeClipboard([&] { QGuiApplication::clipboard()->setImage(picture); })) {
        r.errors = "the test could not take the clipboard";
        return r;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PICTOREL_TEST_ACTIONS"), script);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(extra);
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForStarted(10000))
        return r;
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForFinished(5);
    }
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = p.readAllStandardError();
    return r;
}

struct Case {
    const char* name;
    QImage picture;
    const char* script;
    QSize size;
    // Checks of the picture read back.
    std::function<void(const QImage& original, const QImage& back)> check;
};

} // namespace

TEST(PictorelEndToEnd, ClipboardHoldsThePictureAfterPictorelHasEnded)
{
    const Case cases[] = {
        {"zoomed rectangle", noise(300, 200, 1), "tool:miClrBlue;tool:Rect;drag:10,10,30,20;tool:Big;tool:Exit",
         QSize(360, 240),
         [](const QImage&, const QImage& back) {
             EXPECT_EQ(rgb(back, 24, 18), qRgb(0, 0, 255) & 0xFFFFFFu);
             EXPECT_EQ(rgb(back, 30, 20), qRgb(0, 0, 255) & 0xFFFFFFu);
         }},
        // A large picture travels in pieces both ways.
        {"large line", noise(800, 600, 2), "tool:Line;drag:0,300,799,300;tool:Exit", QSize(800, 600),
         [](const QImage& original, const QImage& back) {
             for (int x : {0, 400, 799})
                 EXPECT_EQ(rgb(back, x, 300), qRgb(255, 0, 0) & 0xFFFFFFu) << x;
             EXPECT_EQ(back.copy(0, 0, 800, 299), original.copy(0, 0, 800, 299));
         }},
        {"cancel", noise(120, 80, 3), "drag:0,0,100,50;tool:Cancel", QSize(120, 80),
         [](const QImage& original, const QImage& back) { EXPECT_EQ(back, original); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = runPictorel(c.picture, QString::fromLatin1(c.script));
        ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();

        pictorel::DisplayHandle display;
        ASSERT_NE(display.get(), nullptr);
        const Window owner = clipboardOwner(display.get());
        ASSERT_NE(owner, Window(None));
        const long keeper = ownerPid(display.get(), owner);
        ASSERT_GT(keeper, 0);
        EXPECT_NE(keeper, long(QCoreApplication::applicationPid()));
        EXPECT_FALSE(processEnded(keeper));

        const auto targets = readClipboard("TARGETS");
        ASSERT_TRUE(targets.has_value());
        QStringList names;
        for (qsizetype i = 0; i + qsizetype(sizeof(long)) <= targets->size(); i += qsizetype(sizeof(long))) {
            char* name = XGetAtomName(display.get(), Atom(*reinterpret_cast<const long*>(targets->constData() + i)));
            names << QString::fromLatin1(name);
            XFree(name);
        }
        EXPECT_TRUE(names.contains("image/png")) << names.join(' ').toStdString();
        EXPECT_TRUE(names.contains("image/bmp")) << names.join(' ').toStdString();

        for (const char* format : {"image/png", "image/bmp"}) {
            SCOPED_TRACE(format);
            const auto bytes = readClipboard(format);
            ASSERT_TRUE(bytes.has_value());
            const QImage back = QImage::fromData(*bytes).convertToFormat(QImage::Format_RGB32);
            ASSERT_FALSE(back.isNull());
            EXPECT_EQ(back.size(), c.size);
            c.check(c.picture, back);
        }
        // A picture read through Qt, as a Qt host would.
        const QImage viaQt = QGuiApplication::clipboard()->image();
        EXPECT_EQ(viaQt.size(), c.size);

        // Another owner takes the clipboard: the keeper ends.
        ASSERT_TRUE(takeClipboard([] { QGuiApplication::clipboard()->setText(QStringLiteral("next owner")); }));
        QElapsedTimer t;
        t.start();
        while (!processEnded(keeper) && t.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_TRUE(processEnded(keeper));
    }
}

namespace {

// Stands in for a desktop clipboard manager: owns CLIPBOARD_MANAGER and, when
// asked to save the clipboard, copies the picture from its owner as real
// managers do before the owner goes away.
class FakeClipboardManager {
public:
    FakeClipboardManager() : thread_([this] { run(); })
    {
        QElapsedTimer t;
        t.start();
        while (!ready_ && t.elapsed() < 5000)
            QThread::msleep(5);
    }
    ~FakeClipboardManager()
    {
        stop_ = true;
        thread_.join();
    }
    bool ready() const { return ready_; }
    bool asked() const { return asked_; }
    QByteArray saved() const { return saved_; }

private:
    void run()
    {
        pictorel::DisplayHandle display;
        Display* d = display.get();
        if (!d)
            return;
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
        const Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
        XSetSelectionOwner(d, manager, w, CurrentTime);
        XSync(d, False);
        ready_ = XGetSelectionOwner(d, manager) == w;
        while (!stop_) {
            if (!XPending(d)) {
                QThread::msleep(5);
                continue;
            }
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type != SelectionRequest)
                continue;
            const XSelectionRequestEvent& r = ev.xselectionrequest;
            XSelectionEvent notify = pictorel::selectionNotifyFor(d, r);
            if (r.target == saveTargets) {
                asked_ = true;
                if (auto png = readClipboard("image/png")) {
                    saved_ = *png;
                    notify.property = r.property;
                }
            }
            XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
            XFlush(d);
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> ready_{false};
    std::atomic<bool> asked_{false};
    QByteArray saved_;
    std::thread thread_;
};

} // namespace

TEST(PictorelEndToEnd, ARunningClipboardManagerTakesThePictureAndNoKeeperStays)
{
    const QImage picture = noise(100, 80, 4);
    FakeClipboardManager manager;
    ASSERT_TRUE(manager.ready());
    const Result r = runPictorel(picture, QStringLiteral("tool:Line;drag:0,40,99,40;tool:Exit"));
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    ASSERT_TRUE(manager.asked());
    const QImage saved = QImage::fromData(manager.saved()).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), picture.size());
    EXPECT_EQ(rgb(saved, 50, 40), qRgb(255, 0, 0) & 0xFFFFFFu);
    EXPECT_EQ(saved.copy(0, 0, 100, 39), picture.copy(0, 0, 100, 39));
    // The manager took it over; nothing of Pictorel's holds the clipboard.
    EXPECT_EQ(currentOwner(), Window(None));
}

// Words of a command line that Qt would take as its own options reach no
// plugin: a folder named by -platformpluginpath is never loaded from, and the
// window works as without them.
TEST(PictorelEndToEnd, QtOptionsOnTheCommandLineLoadNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString plugin = folder.filePath(QFileInfo(g_markingPlugin).fileName());
    ASSERT_TRUE(QFile::copy(g_markingPlugin, plugin));
    const QString mark = folder.filePath(QStringLiteral("mark"));
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("NV_TEST_PLUGIN_MARK"), mark);

    const QImage picture = noise(60, 40, 5);
    const Result r = runPictorel(picture, QStringLiteral("tool:Line;drag:0,20,59,20;tool:Exit"),
                                 {QStringLiteral("-platformpluginpath"), folder.path(), QStringLiteral("-platform"),
                                  QStringLiteral("marking")},
                                 extra);
    EXPECT_FALSE(QFile::exists(mark));
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    const QImage back = QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), picture.size());
    EXPECT_EQ(rgb(back, 30, 20), qRgb(255, 0, 0) & 0xFFFFFFu);

    // The keeper that holds the picture ends once another owner takes it.
    ASSERT_TRUE(takeClipboard([] { QGuiApplication::clipboard()->setText(QStringLiteral("next owner")); }));
}

// Qt loads image formats from imageformats/ below the program folder: only
// when nobody else can change that folder or the plugins in it. Another user
// plants one answering "bmp", which Qt asks for as Pictorel starts.
TEST(PictorelEndToEnd, ImageFormatsBelowTheProgramFolderOnlyWhenNobodyElseCanChangeThem)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    for (const SecondUser::PlantedPlugin& c : SecondUser::kPlantedPlugins) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString formats = bin + QStringLiteral("/imageformats");
        ASSERT_TRUE(QDir().mkpath(formats));
        for (const QString& folder : {root.path(), bin})
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(formats).constData(), c.folderMode), 0);
        const QString program = bin + QStringLiteral("/pictorel");
        ASSERT_TRUE(QFile::copy(g_pictorel, program));
        ASSERT_TRUE(SecondUser::plant(g_markingImageFormat, formats + QStringLiteral("/libmarking_image_format.so"), c.his));
        const QString mark = root.filePath(QStringLiteral("mark"));
        QProcessEnvironment extra;
        extra.insert(QStringLiteral("NV_TEST_PLUGIN_MARK"), mark);

        const Result r = runPictorel(noise(60, 40, 5), QStringLiteral("tool:Exit"), {}, extra, program);
        EXPECT_EQ(QFile::exists(mark), c.loaded) << r.errors.toStdString();
        EXPECT_EQ(r.errors.contains(QFile::encodeName(bin)), !c.loaded) << r.errors.toStdString();
        ASSERT_TRUE(takeClipboard([] { QGuiApplication::clipboard()->setText(QStringLiteral("next owner")); }));
    }
}

int main(int argc, char** argv)
{
    XInitThreads();
    ::testing::InitGoogleTest(&argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <pictorel> <marking plugin> <marking image format>\n", argv[0]);
        return 2;
    }
    g_pictorel = QString::fromLocal8Bit(argv[1]);
    g_markingPlugin = QString::fromLocal8Bit(argv[2]);
    g_markingImageFormat = QString::fromLocal8Bit(argv[3]);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
