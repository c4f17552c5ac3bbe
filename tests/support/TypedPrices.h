#pragma once

#include "platform/Currency.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

#include <span>

// A price typed into a charge grid's price cell and what the grid answers.
struct TypedPriceCase {
    const char* typed;
    const char* kept;  // the price the line keeps, as money's text; nullptr: refused
    const char* why;   // the refusal in the hint line
};

// The prices every grid that takes one is tried with, in this order: the
// last taken is the one a save then stores.
inline constexpr TypedPriceCase kTypedPrices[] = {
    {"15", "15", nullptr},
    {"200000000000", "200000000000", nullptr},  // the accounts' limit itself
    {"1e20", nullptr, "单价太大"},
    {"200000000000.01", nullptr, "单价太大"},  // a cent past the limit
    {"-5", nullptr, "单价不能小于0"},
    {"abc", nullptr, "单价必须是数字"},
    {"1，000", nullptr, "单价不能用逗号分位"},  // a comma typed with a Chinese input method
    // Past four places, a half: to even, as the accounts round it, and
    // shown as kept.
    {"12.34565", "12.3456", nullptr},
};
inline constexpr const char* kLastTypedPrice = "12.3456";

// The cell's text as the grid shows it to the nurse.
inline QString shownCell(FlexGrid* grid, int row, int col)
{
    return grid->model()->index(row, col).data(Qt::DisplayRole).toString();
}

// Types each case with keys into the cell and presses Return: a price taken
// stands in the cell as the line keeps it, shown with its four places; one
// refused leaves the editor open, the hint line saying why, no box shown,
// and Esc leaves the line's price as it was.
inline void expectTypedPrices(FlexGrid* grid, int row, int col, const QLabel* hint, const UiRecorder& ui,
                              std::span<const TypedPriceCase> cases = kTypedPrices)
{
    for (const TypedPriceCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString before = grid->TextMatrix(row, col);
        typeIntoCell(grid, row, col, QString::fromUtf8(c.typed));
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
        if (c.kept) {
            const Currency kept = Currency::fromString(QString::fromLatin1(c.kept));
            EXPECT_FALSE(grid->isEditing()) << hint->text().toStdString();
            EXPECT_EQ(CCur(grid->TextMatrix(row, col)), kept) << grid->TextMatrix(row, col).toStdString();
            EXPECT_EQ(shownCell(grid, row, col), shownPrice(kept));
            continue;
        }
        ASSERT_TRUE(grid->isEditing());
        EXPECT_EQ(hint->text(), QString::fromUtf8(c.why));
        pressKey(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(grid->isEditing());
        EXPECT_EQ(grid->TextMatrix(row, col), before);
    }
}
