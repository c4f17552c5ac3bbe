#pragma once

#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"

#include <QApplication>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

#include <span>

// A quantity typed into a charge grid's cell and what the grid answers.
struct TypedQuantityCase {
    const char* typed;
    const char* why;  // the refusal's start in the hint line; nullptr: taken
};

// Types each case with keys into the cell and presses Return: a quantity
// taken stands in the cell; one refused leaves the editor open on the
// quantity the line keeps, the hint line saying why and naming it, no box
// shown, and Esc leaves the line as it was.
inline void expectTypedQuantities(FlexGrid* grid, int row, int col, const QLabel* hint, const UiRecorder& ui,
                                  std::span<const TypedQuantityCase> cases)
{
    QString kept = grid->TextMatrix(row, col);
    for (const TypedQuantityCase& c : cases) {
        SCOPED_TRACE(c.typed);
        typeIntoCell(grid, row, col, QString::fromUtf8(c.typed));
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        if (!c.why) {
            EXPECT_FALSE(grid->isEditing());
            EXPECT_EQ(grid->TextMatrix(row, col), QString::fromUtf8(c.typed));
            kept = grid->TextMatrix(row, col);
            continue;
        }
        ASSERT_TRUE(grid->isEditing());
        EXPECT_EQ(grid->EditText(), kept);
        EXPECT_EQ(hint->text(), QString::fromUtf8(c.why) + QString::fromUtf8("，本行仍按原数量%1计").arg(kept));
        pressKey(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(grid->TextMatrix(row, col), kept);
    }
}
