// The wrapper that gives each display test an X server of its own: runs at
// once never share or lose a display, and the server never outlives the run.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/BuildPaths.h"

namespace {

// Alive and not merely waiting to be reaped.
bool alive(qint64 pid)
{
    if (pid <= 0 || kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype name = fields.lastIndexOf(')');
    return name < 0 || fields.mid(name + 2, 1) != "Z";
}

// An X server listens on this abstract socket for its display number; a
// number whose name is bound elsewhere is taken.
sockaddr_un displaySocket(int number)
{
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
    std::memcpy(a.sun_path + 1, name.constData(), size_t(name.size()));
    return a;
}

socklen_t displaySocketLength(int number)
{
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::strlen("/tmp/.X11-unix/X")
                     + QByteArray::number(number).size());
}

// The pid of the server of ":n", 0 when none answers there.
qint64 serverOf(const QString& display)
{
    const int number = display.mid(1).toInt();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = displaySocket(number);
    qint64 pid = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&a), displaySocketLength(number)) == 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0)
            pid = peer.pid;
    }
    close(fd);
    return pid;
}

bool waitUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class RunOnDisplay : public ::testing::Test {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdpyinfo")).isEmpty())
            GTEST_SKIP() << "needs Xvfb and xdpyinfo";
    }

    void start(QProcess& p, const QString& script)
    {
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QString::fromUtf8(BuildPaths::runOnDisplay), {QStringLiteral("sh"), QStringLiteral("-c"), script});
    }
};

TEST_F(RunOnDisplay, TwoRunsAtOnceEachGetADisplayOfTheirOwn)
{
    // Each run names its display, waits until the other has too, and then
    // checks its server answers with the run's cookie and refuses without.
    const QString script = QStringLiteral(
        "echo \"$DISPLAY\"; touch \"started-$0\";"
        " while [ ! -e started-a ] || [ ! -e started-b ]; do sleep 0.05; done;"
        " xdpyinfo >/dev/null 2>&1 || exit 3;"
        " XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 && exit 4;"
        " exit 0");
    QProcess a, b;
    a.setWorkingDirectory(dir.path());
    b.setWorkingDirectory(dir.path());
    a.start(QString::fromUtf8(BuildPaths::runOnDisplay), {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("a")});
    b.start(QString::fromUtf8(BuildPaths::runOnDisplay), {QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("b")});
    ASSERT_TRUE(a.waitForFinished(90000));
    ASSERT_TRUE(b.waitForFinished(90000));
    EXPECT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    EXPECT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();
    const QString displayA = QString::fromLatin1(a.readAllStandardOutput()).trimmed();
    const QString displayB = QString::fromLatin1(b.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(displayA.startsWith(u':')) << displayA.toStdString();
    EXPECT_TRUE(displayB.startsWith(u':')) << displayB.toStdString();
    EXPECT_NE(displayA, displayB);
}

TEST_F(RunOnDisplay, TakenDisplayNumbersArePassedOver)
{
    // The lowest free numbers are held as a live server holds its own,
    // as one another checkout left running does.
    QStringList taken;
    QList<int> held;
    for (int n = 0; n < 200 && taken.size() < 3; ++n) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un a = displaySocket(n);
        if (bind(fd, reinterpret_cast<const sockaddr*>(&a), displaySocketLength(n)) == 0 && listen(fd, 1) == 0) {
            held << fd;
            taken << QStringLiteral(":%1").arg(n);
        } else {
            close(fd);
        }
    }
    ASSERT_EQ(taken.size(), 3);

    QProcess p;
    start(p, QStringLiteral("echo \"$DISPLAY\"; xdpyinfo >/dev/null"));
    const bool finished = p.waitForFinished(90000);
    for (int fd : held)
        close(fd);
    ASSERT_TRUE(finished);
    EXPECT_EQ(p.exitCode(), 0);
    const QString display = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(display.startsWith(u':')) << display.toStdString();
    EXPECT_FALSE(taken.contains(display)) << display.toStdString();
}

TEST_F(RunOnDisplay, TheServerEndsWithTheRunHoweverItEnds)
{
    struct Case {
        const char* name;
        const char* script;  // run once the display is named
        int signal;          // sent to the wrapper once both are known; 0: none
        int exitCode;
    };
    const QString show = QStringLiteral("echo \"$DISPLAY\"; ");
    const Case cases[] = {
        {"the program ends with a failure", "read line; exit 3", 0, 3},
        {"the program is killed", "read line; kill -9 $$", 0, 128 + SIGKILL},
        {"the run is stopped", "exec sleep 60", SIGTERM, 128 + SIGTERM},
        {"the run is killed outright", "exec sleep 60", SIGKILL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess p;
        start(p, show + QString::fromLatin1(c.script));
        // The server is found while the program runs.
        QString display;
        qint64 server = 0;
        ASSERT_TRUE(waitUntil(
            [&] {
                if (p.canReadLine() || p.waitForReadyRead(100))
                    display = QString::fromLatin1(p.readLine()).trimmed();
                server = display.isEmpty() ? 0 : serverOf(display);
                return server > 0;
            },
            60000));
        if (c.signal)
            kill(pid_t(p.processId()), c.signal);
        else
            p.write("\n");
        ASSERT_TRUE(p.waitForFinished(60000));
        if (c.exitCode >= 0) {
            EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(p.exitCode(), c.exitCode);
        }
        EXPECT_TRUE(waitUntil([&] { return !alive(server); }, 10000))
            << "the server of " << display.toStdString() << " outlived the run";
    }
}

TEST_F(RunOnDisplay, AProgramThatCannotStartIsAFailure)
{
    QProcess p;
    p.start(QString::fromUtf8(BuildPaths::runOnDisplay), {dir.filePath(QStringLiteral("no-such-program"))});
    ASSERT_TRUE(p.waitForFinished(90000));
    EXPECT_EQ(p.exitCode(), 127);
    EXPECT_TRUE(p.readAllStandardError().contains("cannot start"));
}

}  // namespace
