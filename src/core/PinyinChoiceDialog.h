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
class PinyinChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    PinyinChoiceDialog(const QString& title, PinyinLookup::Entries entries, QWidget* parent = nullptr);

    QTreeView* lvwItems = nullptr;

    // The row taken when the dialog was accepted; -1 otherwise.
    int chosenRow() const;
    // Reads the entries of a long list not read yet (it reads them on its
    // own after its first paint).
    void readAllEntries();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemModel* model_ = nullptr;
    QTimer* reading_ = nullptr;
};
