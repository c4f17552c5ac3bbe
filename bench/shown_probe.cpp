// Loaded into a program with LD_PRELOAD by bench_hospital: ends the program
// as soon as its first window has been shown (exposed and painted), after
// writing that window's class and title to the file NUVAREL_BENCH_SHOWN
// names, and on a second line the program's peak resident memory in kB. The
// same probe in nuvarel and in the yardstick programs makes "process start to
// window shown" the same measurement for all of them.
//
// The peak is the kernel's high-water mark of this program's own memory
// (VmHWM). The maximum resident set that wait4 reports would not do: a
// process started with posix_spawn shares its parent's memory until its
// exec, and the kernel carries that memory's peak (the bench's own) over the
// exec into the child's figure.
//
// A task that is done only once its list shows its rows names the list's
// view (NUVAREL_BENCH_SHOWN_VIEW, an object name) and the rows it holds then
// (NUVAREL_BENCH_SHOWN_ROWS): the program ends at the first paint of that
// view with at least that many rows in its model. A program that never gets
// there ends after a minute without writing the file.

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

namespace {

class ShownProbe : public QObject
{
public:
    explicit ShownProbe(QObject* parent)
        : QObject(parent),
          view_(qEnvironmentVariable("NUVAREL_BENCH_SHOWN_VIEW")),
          rows_(qEnvironmentVariableIntValue("NUVAREL_BENCH_SHOWN_ROWS"))
    {
        QTimer::singleShot(60000, this, [] { ::_exit(3); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && shows(static_cast<QWidget*>(watched)))
            painted_ = true;
        if (!window_ && event->type() == QEvent::Expose) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isExposed())
                window_ = window;
        }
        if (window_ && painted_ && !queued_) {
            // Queued, so that the event in hand (the exposure, a paint) is
            // handled first.
            queued_ = true;
            QMetaObject::invokeMethod(this, [this] { report(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Any paint, or a paint of the named view's viewport with its rows.
    bool shows(QWidget* painted) const
    {
        if (view_.isEmpty())
            return true;
        auto* view = qobject_cast<QAbstractItemView*>(painted->parentWidget());
        return view && view->viewport() == painted && view->objectName() == view_ && view->model() &&
               view->model()->rowCount() >= rows_;
    }

    static QByteArray peakKb()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0);
        return {};
    }

    void report()
    {
        QString shown = QStringLiteral("QWindow\t") + window_->title();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == window_)
                shown = QString::fromLatin1(widget->metaObject()->className()) + u'\t' + widget->windowTitle();
        const QString path = qEnvironmentVariable("NUVAREL_BENCH_SHOWN");
        if (!path.isEmpty()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly))
                file.write(shown.toUtf8() + '\n' + peakKb() + '\n');
        }
        ::_exit(0);
    }

    const QString view_;
    const int rows_;
    QWindow* window_ = nullptr;
    bool painted_ = false;
    bool queued_ = false;
};

void installProbe()
{
    QCoreApplication::instance()->installEventFilter(new ShownProbe(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
