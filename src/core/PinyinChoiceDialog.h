#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QTreeView;

// The pinyin servers' pick list (PinyinLookup::choose through the Qt
// pickers): one row per entry (code, name, input code). Enter or a double
// click takes the current row, Esc closes without a pick.
//
// A short typed text can find thousands of entries, so the rows stay in one
// small model that the view reads as it paints, instead of an item per row.
class PinyinChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    PinyinChoiceDialog(const QString& title, const std::vector<QStringList>& rows,
                       QWidget* parent = nullptr);

    QTreeView* lvwItems = nullptr;

    // The row taken when the dialog was accepted; -1 otherwise.
    int chosenRow() const;
};
