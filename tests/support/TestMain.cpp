#ifdef NV_TEST_QT_DIALOGS
#include "platform/QtUiServices.h"
#endif

#include <QApplication>
#include <QStyleHints>
#include <gtest/gtest.h>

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

} // namespace

// Every test program gets a QApplication so widget tests and the code that
// asks Qt for fonts or the clipboard behave as in the program. Tests never
// need a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ShardSettingsKeptFromChildren);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nuvarel"));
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
