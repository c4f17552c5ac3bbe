#include "core/Startup.h"

#include "core/ErrorReporter.h"
#include "db/Connection.h"

#include <QApplication>
#include <QWidget>

int runStartup(const QString& commandLine)
{
    Q_UNUSED(commandLine);
    try {
        // Opening the configured store creates the embedded one on first use.
        Database::connection();
    } catch (...) {
        ShowError(currentError());
        return 1;
    }
    return 0;
}

bool anyWindowVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return true;
    return false;
}
