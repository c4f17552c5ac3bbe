/*
 * Finds on a function window the start-up interface it implements, or raises an error naming the
 * window; only the four target types instantiated here can be used, as the header declares them
 * extern.
 */
#include "core/StartupTargets.h"

#include "platform/AppError.h"

#include <QWidget>

template <class Target>
Target& startupTarget(QWidget* window, const char* windowName)
{
    // A cross-cast from QWidget to a sibling base, which only dynamic_cast can do; a window
    // lacking the interface yields null.
    auto* target = dynamic_cast<Target*>(window);
    if (!target)
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                       QStringLiteral("窗口 %1 没有启动时需要的成员").arg(QLatin1String(windowName)));
    return *target;
}

// A new target type needs its own line here, or callers fail to link.
template BedValidatingTarget& startupTarget<BedValidatingTarget>(QWidget*, const char*);
template PrintOrderTarget& startupTarget<PrintOrderTarget>(QWidget*, const char*);
template OrdersListTarget& startupTarget<OrdersListTarget>(QWidget*, const char*);
template ClinicPrescTarget& startupTarget<ClinicPrescTarget>(QWidget*, const char*);
