/*
 * Sends a UTF-8 message to the first sink that accepts it. A log file named in the environment
 * comes first, then a warning box on an existing QApplication's own thread. With no Qt application
 * at all, a temporary QApplication shows the box when a display seems present, and standard error
 * takes everything else.
 */
#include "MessageSink.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace relvane {
namespace {

bool appendToLog(const char* file, const std::string& text)
{
    std::FILE* log = std::fopen(file, "a");
    if (!log)
        return false;
    std::fprintf(log, "%s\n", text.c_str());
    std::fclose(log);
    return true;
}

bool displayAvailable()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A non-empty QT_QPA_PLATFORM counts as a display even when neither DISPLAY nor
    // WAYLAND_DISPLAY is set.
    return (platform && *platform) || std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

void showMessage(const std::string& utf8Text)
{
    // If the log file cannot be opened, the message falls through to the other sinks instead of
    // being lost.
    if (const char* file = std::getenv("RELVANE_MESSAGE_LOG"); file && *file) {
        if (appendToLog(file, utf8Text))
            return;
    }

    const QString text = QString::fromUtf8(utf8Text.data(), static_cast<qsizetype>(utf8Text.size()));
    QCoreApplication* app = QCoreApplication::instance();
    if (app) {
        // A host that has only a QCoreApplication, or a call from another thread, gets no box and
        // reaches standard error.
        if (qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread()) {
            QMessageBox::warning(QApplication::activeWindow(), QCoreApplication::applicationName(), text);
            return;
        }
    } else if (displayAvailable()) {
        // Qt requires argc and argv to stay valid while the QApplication lives, so they are
        // static; own destroys the application when the function returns.
        static int argc = 1;
        static char name[] = "relvane";
        static char* argv[] = {name, nullptr};
        auto own = std::make_unique<QApplication>(argc, argv);
        QMessageBox::warning(nullptr, QStringLiteral("Relvane"), text);
        return;
    }
    std::fprintf(stderr, "relvane: %s\n", utf8Text.c_str());
}

} // namespace relvane
