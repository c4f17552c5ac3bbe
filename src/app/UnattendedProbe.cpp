#include "app/UnattendedProbe.h"

#include "platform/FlexGrid.h"
#include "platform/ShownText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

void writeLine(const QString& line)
{
    std::fprintf(stderr, "%s\n", shownText(line).toLocal8Bit().constData());
}

QList<QWidget*> shownWindows()
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

void clickNamed(const QString& name)
{
    for (QWidget* window : shownWindows())
        if (auto* b = window->findChild<QAbstractButton*>(name.trimmed()))
            b->click();
}

void writeShown()
{
    for (QWidget* window : shownWindows()) {
        writeLine(QStringLiteral("window: ") + window->windowTitle());
        for (QLineEdit* box : window->findChildren<QLineEdit*>())
            if (!box->objectName().isEmpty())
                writeLine(box->objectName() + QLatin1Char('=') + box->text());
        for (FlexGrid* grid : window->findChildren<FlexGrid*>()) {
            for (int r = 0; r < grid->Rows(); ++r) {
                QStringList cells;
                for (int c = 0; c < grid->Cols(); ++c)
                    cells << grid->TextMatrix(r, c);
                writeLine(grid->objectName() + QStringLiteral(" row %1: ").arg(r) + cells.join(QLatin1Char('|')));
            }
        }
    }
    writeLine(QStringLiteral("shown."));
    std::fflush(stderr);
}

}  // namespace

void runUnattendedProbe()
{
    // The clicks and the listing run one after the other from the event
    // loop: a click that opens a modal window returns only when it closes,
    // so what follows it runs in that window's loop and lists it too.
    const QStringList clicks =
        qEnvironmentVariable("NUVAREL_UNATTENDED_CLICK").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& name : clicks)
        QTimer::singleShot(0, qApp, [name] { clickNamed(name); });
    if (qEnvironmentVariable("NUVAREL_UNATTENDED_SHOW") == QLatin1String("1"))
        QTimer::singleShot(0, qApp, [] { writeShown(); });
}
