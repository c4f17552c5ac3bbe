/*
 * Drives a live Form2 through the same paths a user takes. Toolbar actions are triggered directly,
 * and mouse events are sent synchronously to the picture box, one step after another.
 */
#include "TestActions.h"

#include "Form2.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>

namespace pictorel {

namespace {

void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

} // namespace

bool runTestActions(Form2& form, const QString& script)
{
    const QStringList steps = script.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& raw : steps) {
        const QString step = raw.trimmed();
        if (step.startsWith(QLatin1String("tool:"))) {
            QAction* a = form.toolAction(step.mid(5));
            // Steps that already ran stay done. The first unknown tool name ends the script with
            // false.
            if (!a)
                return false;
            a->trigger();
        } else if (step.startsWith(QLatin1String("drag:"))) {
            const QStringList n = step.mid(5).split(QLatin1Char(','));
            if (n.size() != 4)
                return false;
            // Numbers that do not parse become 0.
            const QPoint from(n[0].toInt(), n[1].toInt());
            const QPoint to(n[2].toInt(), n[3].toInt());
            sendMouse(form.P1, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            constexpr int moves = 8;
            for (int i = 1; i <= moves; ++i)
                sendMouse(form.P1, QEvent::MouseMove, from + (to - from) * i / moves, Qt::NoButton, Qt::LeftButton);
            sendMouse(form.P1, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        } else {
            return false;
        }
    }
    return true;
}

} // namespace pictorel
