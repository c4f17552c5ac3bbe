#pragma once

#include "platform/FlexGrid.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"

#include <QApplication>
#include <QString>
#include <QTest>

// A cell's text entered as the nurse enters it: the cell clicked (its window
// made the active one first), the text typed (its first key opens the
// editor; for an empty text F2 opens it and the text it holds is deleted)
// and Return pressed. True when the grid took the text and closed its
// editor; false when no editor opened, or when it stays open on a text
// refused.
inline bool enterIntoCell(FlexGrid* grid, int row, int col, const QString& text)
{
    activateWindowOf(grid);
    clickCell(grid, row, col);
    if (QApplication::focusWidget() != grid)
        return false;
    if (text.isEmpty()) {
        pressKey(grid, Qt::Key_F2);
        if (grid->isEditing()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        }
    } else {
        typeToFocus(text);
    }
    if (!grid->isEditing())
        return false;
    pressKey(QApplication::focusWidget(), Qt::Key_Return);
    return !grid->isEditing();
}
