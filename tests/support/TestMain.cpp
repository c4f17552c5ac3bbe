#ifdef NV_TEST_QT_DIALOGS
#include "platform/QtUiServices.h"
#endif

#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets a QApplication so widget tests and the code that
// asks Qt for fonts or the clipboard behave as in the program. Tests never
// need a display.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nuvarel"));
#ifdef NV_TEST_QT_DIALOGS
    // As in the program: a box no test answers is a real Qt dialog (tests
    // queue their answers in a UiRecorder, which goes before it).
    installQtUiServices();
#endif
    return RUN_ALL_TESTS();
}
