// Runs the real program on the X display run_on_display gives this test, with
// the synthetic frame source, and presses on its window with xdotool.

#include "JpegDecode.h"
#include "support/BuildPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

QString run(const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class VfwcamProgram : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString program;
    QProcess process;

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display (run under run_on_display)";
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            GTEST_SKIP() << "needs xdotool";
        // A copy of the program in a folder of its own, so the photo folder
        // lands beside it there.
        program = dir.filePath(QStringLiteral("vfwcam"));
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::vfwcamProgram), program));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("VFWCAM_FRAME_SOURCE"), QStringLiteral("synthetic"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // The program's visible top-level window; empty when the program ended
    // without one. A loaded machine can take well over ten seconds to start
    // a Qt program, so only the test's own timeout bounds the wait.
    QString waitForWindow()
    {
        QDeadlineTimer deadline(90000);
        while (!deadline.hasExpired()) {
            const QStringList ids = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(process.processId())})
                                        .split(u'\n', Qt::SkipEmptyParts);
            if (!ids.isEmpty())
                return ids.last();
            if (process.state() == QProcess::NotRunning || process.waitForFinished(100))
                return {};
        }
        return {};
    }

    QString photoFolder() const { return dir.filePath(QStringLiteral("照片文件夹")); }

    // Starts the program with a name given as raw bytes, as a host on a GBK
    // desktop passes it: `bytes` is a printf format of octal escapes.
    void startWithRawName(const char* bytes)
    {
        process.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf \"$1\")\""),
                                             program, QString::fromLatin1(bytes)});
    }

    // The refusal box: titled as the program, answered with Enter; then the
    // program ends.
    void answerRefusal()
    {
        const QString box = waitForWindow();
        ASSERT_FALSE(box.isEmpty()) << "no error box";
        EXPECT_EQ(run({QStringLiteral("getwindowname"), box}), QStringLiteral("vfwcam"));
        run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        run({QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(process.waitForFinished(10000));
    }

    void doublePress(const QString& window)
    {
        run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("100"),
             QStringLiteral("100"), QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
             QStringLiteral("--delay"), QStringLiteral("120"), QStringLiteral("1")});
    }
};

TEST_F(VfwcamProgram, WithoutAnArgumentEndsAtOnce)
{
    process.start(program, {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QDir(photoFolder()).exists());
}

TEST_F(VfwcamProgram, NameThatIsNoPlainFileNameIsRefused)
{
    process.start(program, {QStringLiteral("../../escaped")});
    ASSERT_NO_FATAL_FAILURE(answerRefusal());
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_FALSE(QDir(photoFolder()).exists());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("../../escaped.jpg"))));
}

TEST_F(VfwcamProgram, DoublePressSavesThePhotoAndEnds)
{
    // "-reverse" is also one of Qt's own options: it must still be the name.
    process.start(program, {QStringLiteral("-reverse")});
    const QString window = waitForWindow();
    ASSERT_FALSE(window.isEmpty()) << "no window";
    EXPECT_EQ(run({QStringLiteral("getwindowname"), window}), QStringLiteral("VFW摄像头测试程序"));

    // One press: the position shows in the caption, nothing is saved.
    run({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QStringLiteral("100"), QStringLiteral("100"),
         QStringLiteral("click"), QStringLiteral("1")});
    QString caption;
    for (int i = 0; i < 50 && !caption.startsWith(QStringLiteral("双击")); ++i) {
        QThread::msleep(100);
        caption = run({QStringLiteral("getwindowname"), window});
    }
    EXPECT_EQ(caption, QStringLiteral("双击保存图像 L(100,100)"));
    EXPECT_FALSE(QFile::exists(photoFolder() + QStringLiteral("/-reverse.jpg")));
    QThread::msleep(600);

    run({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
         QStringLiteral("120"), QStringLiteral("1")});
    ASSERT_TRUE(process.waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    QFile photo(photoFolder() + QStringLiteral("/-reverse.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    const DecodedJpeg d = decodeJpeg(photo.readAll());
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    const QColor bar = d.image.pixelColor(80, 100);
    EXPECT_GT(bar.red(), 230);
    EXPECT_LT(bar.green(), 30);
    EXPECT_TRUE(QFile::exists(photoFolder() + QStringLiteral("/2.bmp")));
}

TEST_F(VfwcamProgram, TwoGbkNamesSaveTwoPhotos)
{
    // 张三 and 李四 in GBK, under a UTF-8 locale.
    for (const char* name : {"\\325\\305\\310\\375", "\\300\\356\\313\\304"}) {
        startWithRawName(name);
        const QString window = waitForWindow();
        ASSERT_FALSE(window.isEmpty()) << "no window for " << name;
        doublePress(window);
        ASSERT_TRUE(process.waitForFinished(15000)) << "the program did not end";
        EXPECT_EQ(process.exitCode(), 0);
    }
    for (const QString& name : {QStringLiteral("张三"), QStringLiteral("李四")}) {
        QFile photo(photoFolder() + u'/' + name + QStringLiteral(".jpg"));
        ASSERT_TRUE(photo.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(decodeJpeg(photo.readAll()).ok) << name.toStdString();
    }
}

TEST_F(VfwcamProgram, NameOfNoKnownEncodingIsRefused)
{
    startWithRawName("\\377\\376");
    ASSERT_NO_FATAL_FAILURE(answerRefusal());
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_FALSE(QDir(photoFolder()).exists());
}

} // namespace
