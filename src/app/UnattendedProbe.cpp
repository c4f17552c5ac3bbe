#include "app/UnattendedProbe.h"

#include "platform/FlexGrid.h"
#include "platform/PrintSurface.h"
#include "platform/ReportList.h"
#include "platform/ShownText.h"
#include "platform/TaggedList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAction>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

const QLatin1Char Cell('|');

QList<QWidget*> shownWindows()
{
    QList<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            windows << w;
    return windows;
}

// A key ("key:F2") is pressed where the focus is, as the nurse presses it.
void pressKey(const QString& keyName)
{
    const QKeySequence sequence = QKeySequence::fromString(keyName);
    // Without an active window (a display that activates none) the key goes
    // to the control that would have the focus in the last window shown.
    QWidget* target = QApplication::focusWidget();
    if (!target && !shownWindows().isEmpty()) {
        QWidget* window = shownWindows().last();
        target = window->focusWidget() ? window->focusWidget() : window->nextInFocusChain();
    }
    if (sequence.isEmpty() || !target)
        return;
    const QKeyCombination key = sequence[0];
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// A shown window's own name stands for its close box, so that a scripted run
// can close a window as the window manager does; a menu item is picked by its
// name.
void clickNamed(const QString& name)
{
    const QString wanted = name.trimmed();
    if (wanted.startsWith(QLatin1String("key:"))) {
        pressKey(wanted.mid(4));
        return;
    }
    if (wanted.startsWith(QLatin1String("pick:"))) {
        // "pick:<list>=<entry>": the entry chosen as a click in the open
        // list chooses it.
        const QString what = wanted.mid(5);
        const qsizetype equals = what.indexOf(QLatin1Char('='));
        for (QWidget* window : shownWindows())
            if (auto* list = window->findChild<QComboBox*>(what.left(equals))) {
                const int index = list->findText(what.mid(equals + 1));
                if (index >= 0) {
                    list->setCurrentIndex(index);
                    emit list->activated(index);
                }
            }
        return;
    }
    for (QWidget* window : shownWindows()) {
        if (window->objectName() == wanted)
            window->close();
        else if (auto* b = window->findChild<QAbstractButton*>(wanted))
            b->click();
        else if (auto* item = window->findChild<QAction*>(wanted))
            item->trigger();   // a menu item, as the nurse picks it
    }
}

template <class Control>
QList<Control*> namedChildren(QWidget* window)
{
    QList<Control*> named;
    for (Control* c : window->findChildren<Control*>())
        if (!c->objectName().isEmpty())
            named << c;
    return named;
}

// A tree's items depth first, two blanks of indent per level, so that the
// listing shows which item lies under which.
void listTreeItems(const QString& name, QTreeWidgetItem* item, int depth, QStringList& lines)
{
    QStringList cells;
    for (int c = 0; c < item->columnCount(); ++c)
        cells << item->text(c);
    lines << name + QStringLiteral(" item: ") + QString(2 * depth, QLatin1Char(' ')) + cells.join(Cell);
    for (int i = 0; i < item->childCount(); ++i)
        listTreeItems(name, item->child(i), depth + 1, lines);
}

// The same for a tree whose rows are no tree items (a tagged list): its
// rows and their columns as the view's model gives them.
void listModelRows(const QString& name, const QAbstractItemModel& model, const QModelIndex& parent, int depth,
                   QStringList& lines)
{
    for (int r = 0; r < model.rowCount(parent); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(parent); ++c)
            cells << model.index(r, c, parent).data().toString();
        lines << name + QStringLiteral(" item: ") + QString(2 * depth, QLatin1Char(' ')) + cells.join(Cell);
        listModelRows(name, model, model.index(r, 0, parent), depth + 1, lines);
    }
}

void writeShown()
{
    for (QWidget* window : shownWindows())
        for (const QString& line : shownWindowLines(window))
            std::fprintf(stderr, "%s\n", shownText(line).toLocal8Bit().constData());
    std::fprintf(stderr, "shown.\n");
    std::fflush(stderr);
}

}  // namespace

QStringList shownWindowLines(QWidget* window)
{
    QStringList lines{QStringLiteral("window: ") + window->windowTitle()};
    for (QLineEdit* box : namedChildren<QLineEdit>(window)) {
        // A date box's own editor is listed as the date box.
        if (qobject_cast<QAbstractSpinBox*>(box->parentWidget()))
            continue;
        lines << box->objectName() + QLatin1Char('=') + box->text();
    }
    for (QAbstractSpinBox* box : namedChildren<QAbstractSpinBox>(window))
        lines << box->objectName() + QLatin1Char('=') + box->text();
    for (QComboBox* combo : namedChildren<QComboBox>(window)) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        lines << combo->objectName() + QLatin1Char('=') + combo->currentText();
        lines << combo->objectName() + QStringLiteral(" items: ") + items.join(Cell);
    }
    for (FlexGrid* grid : window->findChildren<FlexGrid*>()) {
        for (int r = 0; r < grid->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->Cols(); ++c)
                cells << grid->TextMatrix(r, c);
            lines << grid->objectName() + QStringLiteral(" row %1: ").arg(r) + cells.join(Cell);
        }
    }
    for (QTreeWidget* tree : namedChildren<QTreeWidget>(window)) {
        // A report list is a tree of one level to the program: its rows are
        // counted from 1 and carry sub-items under column headers.
        if (auto* list = qobject_cast<ReportList*>(tree)) {
            QStringList heads;
            for (int c = 1; c <= list->columnHeaderCount(); ++c)
                heads << list->columnHeaderText(c);
            lines << list->objectName() + QStringLiteral(" head: ") + heads.join(Cell);
            for (int i = 1; i <= list->count(); ++i) {
                const ReportListItem* row = list->item(i);
                QStringList cells{row->Text()};
                for (int c = 1; c < list->columnHeaderCount(); ++c)
                    cells << row->subItems(c);
                lines << list->objectName() + QStringLiteral(" row %1: ").arg(i) + cells.join(Cell);
            }
            continue;
        }
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            listTreeItems(tree->objectName(), tree->topLevelItem(i), 0, lines);
    }
    for (TaggedList* tree : namedChildren<TaggedList>(window))
        listModelRows(tree->objectName(), *tree->model(), QModelIndex(), 0, lines);
    for (PrintSurface* surface : namedChildren<PrintSurface>(window))
        for (int p = 1; p <= surface->PageCount(); ++p)
            lines << surface->objectName() + QStringLiteral(" page %1: ").arg(p) + surface->page(p).texts().join(Cell);
    return lines;
}

void runUnattendedProbe(bool (*startupDone)())
{
    // The clicks and the listing run one after the other from the event
    // loop: a click that opens a modal window returns only when it closes,
    // so what follows it runs in that window's loop and lists it too.
    const QStringList clicks =
        qEnvironmentVariable("NUVAREL_UNATTENDED_CLICK").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Both see start-up's loading done, as a nurse's first pick does.
    for (const QString& name : clicks)
        QTimer::singleShot(0, qApp, [name, startupDone] {
            if (startupDone())
                clickNamed(name);
        });
    if (qEnvironmentVariable("NUVAREL_UNATTENDED_SHOW") == QLatin1String("1"))
        QTimer::singleShot(0, qApp, [startupDone] {
            if (startupDone())
                writeShown();
        });
}
