#include "core/ErrorReporter.h"
#include "core/Startup.h"
#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "platform/Fonts.h"
#include "servers/CreateObject.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(programTitle());
    QApplication::setQuitOnLastWindowClosed(true);
    installFontSubstitutions();

    // Without a configured database the stand-in servers work on the embedded
    // store in the user's data folder, made with the demo hospital on first use.
    Database::setStoreCreator([](Connection& c) { createStore(c); });
    ensureServersRegistered();

    // The main program passes one command line; the arguments joined by single
    // blanks give it back as it was written.
    QStringList args = QApplication::arguments();
    args.removeFirst();
    const int rc = runStartup(args.join(QLatin1Char(' ')));
    if (rc != 0)
        return rc;
    if (QApplication::topLevelWidgets().isEmpty() || !anyWindowVisible())
        return 0;
    return QApplication::exec();
}
