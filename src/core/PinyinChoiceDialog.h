#pragma once

#include "servers/PinyinLookup.h"

#include <QDialog>
#include <QString>

class QAbstractItemModel;
class QTimer;
class QTreeView;

// The pinyin servers' pick list (PinyinLookup::choose through the Qt
// pickers): one row per entry (code, name, input code). Enter or a double
// click takes the current row, Esc closes without a pick.
//
// A short typed text can find thousands of entries, so the view reads them
// from the lookup's own shared list as it paints, instead of an item per row,
// and a long list is shown before all its rows are read.
//
// A window where a nurse types pinyin keeps one list for all its lookups
// (of()), made ready while hidden once the window is painted: a new
// dialog's show on an X display takes longer than the lookup itself.
class PinyinChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    PinyinChoiceDialog(const QString& title, PinyinLookup::Entries entries, QWidget* parent = nullptr);

    // The list kept for the lookups over `window`, made hidden and empty
    // when the window has none yet; a child of the window, gone with it.
    static PinyinChoiceDialog& of(QWidget* window);
    // The window's list, or nullptr when it has none yet.
    static PinyinChoiceDialog* keptBy(QWidget* window);

    QTreeView* lvwItems = nullptr;

    // Lists other entries under another title, as a new dialog would list
    // them: the first row current and in view, the columns sized to it, a
    // long list's reading started over.
    void offer(const QString& title, PinyinLookup::Entries entries);
    // Lets go of the entries once a pick is read: the list shows none until
    // it is offered others.
    void releaseEntries();

    // The row taken when the dialog was accepted; -1 otherwise.
    int chosenRow() const;
    // Reads the entries of a long list not read yet (it reads them on its
    // own after its first paint).
    void readAllEntries();

    // What a first show would do before it can paint, done while hidden:
    // the native window, the layout, the style, and a paint into the
    // window's own backing store with a row as a lookup lists one.
    void prepareHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemModel* model_ = nullptr;
    QTimer* reading_ = nullptr;
};

// The pick list of the window that `widget` is in, made ready (hidden,
// prepareHidden()) between events once that window has been shown and
// painted, so that its first lookup opens as fast as the later ones and the
// window's own opening waits for none of it. For the windows where a nurse
// types pinyin; nothing is ever shown by it.
void preparePickList(QWidget* widget);
