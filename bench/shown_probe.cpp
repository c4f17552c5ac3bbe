// Loaded into a program with LD_PRELOAD by bench_hospital: ends the program
// as soon as its first window has been shown (exposed and painted), after
// writing that window's class and title to the file NUVAREL_BENCH_SHOWN
// names. The same probe in nuvarel and in the bare window program makes
// "process start to first window shown" the same measurement for both.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

namespace {

class ShownProbe : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            painted_ = true;
        if (!fired_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed()) {
                fired_ = true;
                later(window);
            }
        }
        return false;
    }

private:
    // Queued, so that the event in hand (the exposure, a paint) is handled
    // first.
    void later(QWindow* window)
    {
        QMetaObject::invokeMethod(this, [this, window] { report(window); }, Qt::QueuedConnection);
    }

    void report(QWindow* window)
    {
        // Shown means painted: a window that paints only on a later pass of
        // the event loop is waited for.
        if (!painted_ && ++waits_ < 1000)
            return later(window);
        QString shown = QStringLiteral("QWindow\t") + window->title();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window)
                shown = QString::fromLatin1(widget->metaObject()->className()) + u'\t' + widget->windowTitle();
        const QString path = qEnvironmentVariable("NUVAREL_BENCH_SHOWN");
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(shown.toUtf8() + '\n');
        }
        ::_exit(0);
    }

    bool fired_ = false;
    bool painted_ = false;
    int waits_ = 0;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new ShownProbe(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
