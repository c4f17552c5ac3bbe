/*
 * Gets a window's WindowTarget side by dynamic_cast, nullptr when it has none, and raises an
 * AppError naming a window without it.
 */
#include "core/interfaces/WindowTarget.h"

#include "platform/AppError.h"

#include <QWidget>

WindowTarget* windowTarget(QWidget* window)
{
    return dynamic_cast<WindowTarget*>(window);
}

void raiseMissingTarget(const char* windowName)
{
    throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                   QStringLiteral("窗口 %1 没有启动时需要的成员").arg(QLatin1String(windowName)));
}
