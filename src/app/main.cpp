#include "app/UnattendedProbe.h"
#include "app/Wiring.h"
#include "core/CommandLine.h"
#include "core/ErrorReporter.h"
#include "core/Startup.h"
#include "core/WindowRegistry.h"
#include "db/Connection.h"
#include "db/DateText.h"
#include "platform/ProgramStyle.h"
#include "platform/Fonts.h"
#include "platform/MemoryUse.h"
#include "platform/QtPluginFolders.h"
#include "platform/QtTranslation.h"
#include "platform/SettingsStore.h"
#include "platform/ShownText.h"
#include "platform/UiServices.h"

#include <QApplication>
#include <QStringList>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

// For unattended runs (scripted checks of a workstation, the end-to-end
// tests): every dialog answers its default button at once and is written to
// standard error, so nothing waits for a person.
class UnattendedUi : public UiRecorder
{
public:
    int msgBox(const QString& prompt, int buttons, const QString& title) override
    {
        std::fprintf(stderr, "[%s] %s\n", shownText(msgBoxTitle(title)).toLocal8Bit().constData(),
                     shownText(prompt).toLocal8Bit().constData());
        return UiRecorder::msgBox(prompt, buttons, title);
    }
};

// Every event is delivered inside a trap: a failure that escapes a window's
// handler is reported where it happened, and the event loop and any modal
// dialog on the stack carry on, instead of being unwound by the exception.
class NuvarelApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowError(currentError());
            return false;
        }
    }
};

// Runs the event loop while a window is open. A failure that escapes a
// handler is reported like any other, and the windows go on.
int runWindows()
{
    for (;;) {
        if (!anyWindowVisible())
            return 0;
        try {
            return QApplication::exec();
        } catch (...) {
            ShowError(currentError());
        }
    }
}

// No command line, or blanks only: start-up shows the main menu.
bool menuOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        for (const char* c = argv[i]; *c; ++c)
            if (*c != ' ')
                return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    keepFreedMemoryForReuse();
    // It sets the environment, so it runs before the store's thread below
    // starts.
    const QStringList pluginFoldersLeftOut = keepQtPluginsToTrustedFolders();
    keepSettingsFolderPrivate();
    wireStore();
    // Qt takes the first thread that asks for its thread data as the main
    // thread; the store's opening makes file objects, so this one asks first.
    QThread::currentThread();
    // The store's opening reads the zone this sets; setting the environment
    // is safe only before the store's thread starts.
    DateText::readLocalZoneOnce();
    // A title's window reads the store at once, so the store opens (on a
    // first start: is built) on a thread of its own while Qt starts and the
    // window is built, and the window's first read waits for it. The main
    // menu does not read it: its start opens the store once the menu is
    // shown, so that a first start's build does not compete with the menu's.
    if (!menuOnly(argc, argv))
        Database::openAhead();
    // Qt sees only the program's name: words of the command line such as
    // "-platformpluginpath" would otherwise be taken as Qt's own options and
    // load code from any folder before the program reads its line.
    int qtArgc = 1;
    NuvarelApplication app(qtArgc, argv);
    QApplication::setApplicationName(programTitle());
    QApplication::setQuitOnLastWindowClosed(true);
    installProgramStyle();

    installQtChineseTranslation(app);
    wireProgram();
    for (const QString& line : pluginFoldersLeftOut)
        WriteLog(line);
    // Over the program's own dialogs, for as long as the program runs.
    std::unique_ptr<UnattendedUi> unattended;
    if (qEnvironmentVariable("NUVAREL_UNATTENDED") == QLatin1String("1"))
        unattended = std::make_unique<UnattendedUi>();
    // A check of how a title without its window ends must not depend on
    // which titles this build serves: such a run starts with none.
    if (unattended && qEnvironmentVariable("NUVAREL_UNATTENDED_NO_WINDOWS") == QLatin1String("1"))
        clearWindowRegistry();

    try {
        installFontSubstitutions();
        installInterfaceFont();

        // The main program passes one command line, all of it the
        // program's own; read from the bytes, since it may come in GBK.
        QList<QByteArray> args;
        for (int i = 1; i < argc; ++i)
            args << QByteArray(argv[i]);
        const int rc = runStartup(commandLineFromArguments(args));
        if (rc != 0)
            return rc;
        if (unattended)
            runUnattendedProbe(finishStartup);
    } catch (...) {
        ShowError(currentError());
        return StartupFailed;
    }
    const int rc = runWindows();
    // A menu closed before start-up's loading ran still gets it once: the
    // start that built the store gives the workstation its pharmacy there.
    if (rc == 0 && !finishStartup())
        return StartupFailed;
    return rc;
}
