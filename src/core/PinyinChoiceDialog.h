#pragma once

#include "servers/PinyinLookup.h"

#include <QDialog>
#include <QString>

class QTreeView;

// The pinyin servers' pick list (PinyinLookup::choose through the Qt
// pickers): one row per entry (code, name, input code). Enter or a double
// click takes the current row, Esc closes without a pick.
//
// A short typed text can find thousands of entries, so the view reads them
// from the lookup's own shared list as it paints, instead of an item per row.
class PinyinChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    PinyinChoiceDialog(const QString& title, PinyinLookup::Entries entries, QWidget* parent = nullptr);

    QTreeView* lvwItems = nullptr;

    // The row taken when the dialog was accepted; -1 otherwise.
    int chosenRow() const;
};
