#ifdef NV_TEST_QT_DIALOGS
#include "platform/QtUiServices.h"
#endif

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// ctest runs a test program in shards through gtest's variables. gtest has
// chosen this shard's cases before it sets up the environments; a program a
// test starts (nuvarel, or this one again) must not take the shard for its
// own and run a share of its cases, or none.
class ShardSettingsKeptFromChildren : public ::testing::Environment
{
public:
    void SetUp() override
    {
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
            ::unsetenv(name);
    }
};

// A test program keeps its settings, stores and files in a home of its own,
// made afresh for each run and removed after it: programs of the suite that
// run at once never share one settings file, and the settings of whoever
// runs the suite stay as they were. The programs a test starts inherit it.
void takeHomeOfOwn(const QTemporaryDir& folder)
{
    const QDir root(folder.path());
    const auto use = [&root](const char* variable, const QString& sub) {
        root.mkpath(sub);
        qputenv(variable, QFile::encodeName(root.filePath(sub)));
    };
    use("HOME", QStringLiteral("home"));
    use("XDG_CONFIG_HOME", QStringLiteral("home/.config"));
    use("XDG_DATA_HOME", QStringLiteral("home/.local/share"));
    use("XDG_STATE_HOME", QStringLiteral("home/.local/state"));
    use("XDG_CACHE_HOME", QStringLiteral("home/.cache"));
    // Qt wants the runtime folder its user's alone.
    use("XDG_RUNTIME_DIR", QStringLiteral("runtime"));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Each test leaves the application as it found it, so that no later test
// depends on the time an earlier one took:
// - a single-shot timer it started and left running would fire in whatever
//   test runs when it comes due (QTimer::singleShot parks them with the event
//   dispatcher); and
// - an application told to quit makes every later event loop, a dialog's
//   exec among them, return at once, before anyone saw the dialog.
class LeavesTheApplicationAsFound : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            for (QObject* child : dispatcher->children()) {
                if (qstrcmp(child->metaObject()->className(), "QSingleShotTimer") != 0
                    || dispatcher->registeredTimers(child).isEmpty())
                    continue;
                ADD_FAILURE() << "the test left a single-shot timer running; it would fire in a later test";
                delete child;
            }
        }
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 1) {
            ADD_FAILURE() << "the test left the application quitting: every later event loop ends at once";
            // Only running the application's own loop clears it.
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            QCoreApplication::exec();
        }
    }
};

} // namespace

// Every test program gets a QApplication so widget tests and the code that
// asks Qt for fonts or the clipboard behave as in the program. Tests never
// need a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/nuvarel-test-XXXXXX"));
    if (!home.isValid()) {
        fprintf(stderr, "cannot make a home folder for the test program: %s\n", qPrintable(home.errorString()));
        return 1;
    }
    takeHomeOfOwn(home);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ShardSettingsKeptFromChildren);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nuvarel"));
    // Listeners end a test in the reverse order of their adding: this one
    // comes before the printer's verdict.
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeavesTheApplicationAsFound);
    // An editor's caret stays lit instead of blinking: a widget's picture
    // then does not depend on when it is taken.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
#ifdef NV_TEST_QT_DIALOGS
    // As in the program: a box no test answers is a real Qt dialog (tests
    // queue their answers in a UiRecorder, which goes before it).
    installQtUiServices();
#endif
    return RUN_ALL_TESTS();
}
