#pragma once

#include "core/PriceClasses.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/windows/OrderEditorForm.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The nurse types a quantity over the editor's first charge line and saves
// with the mouse; the save must pass without a box, and the grid then shows
// what she typed.
inline void typeFirstLineQuantityAndSave(OrderEditorForm& e, UiRecorder& ui, const QString& quantity)
{
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    FlexGrid* g = e.grdOrderCosts;
    typeIntoCell(g, 1, CostQuantity, quantity);
    ASSERT_EQ(g->TextMatrix(1, CostQuantity), quantity);
    ui.clear();
    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(g->TextMatrix(1, CostQuantity), quantity);
}

// The nurse adds a charge line with the mouse and enters it with keys, as the
// keyboard sends them to the widget with the focus: the class by its digit in
// the class table, the item by its input code (row: the line's grid row).
inline void enterChargeLineItem(OrderEditorForm& e, const QString& classCode, const QString& inputCode, int* row)
{
    e.show();
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    const ChargeClasses classes = loadChargeClasses();
    std::size_t digit = 0;
    while (digit < classes.size() && classes[digit].ClassCode != classCode)
        ++digit;
    ASSERT_LT(digit, 9u) << classCode.toStdString();
    FlexGrid* g = e.grdOrderCosts;
    g->setRow(g->Rows() - 1);
    QTest::mouseClick(e.cbAdd, Qt::LeftButton);
    *row = g->Rows() - 1;
    g->setFocus();
    g->Select(*row, CostClassName);
    const auto focused = [] { return QApplication::focusWidget(); };
    QTest::keyClick(focused(), char('1' + digit));
    QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_EQ(g->Col(), CostItemName);
    typeToFocus(inputCode);
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_FALSE(g->TextMatrix(*row, CostItemCode).isEmpty()) << inputCode.toStdString();
}

// The same line with a quantity of 1; then she saves with the mouse, and the
// save must pass without a box.
inline void enterChargeLineAndSave(OrderEditorForm& e, UiRecorder& ui, const QString& classCode,
                                   const QString& inputCode)
{
    int row = 0;
    ASSERT_NO_FATAL_FAILURE(enterChargeLineItem(e, classCode, inputCode, &row));
    typeIntoCell(e.grdOrderCosts, row, CostQuantity, QStringLiteral("1"));
    ui.clear();
    QTest::mouseClick(e.cbSave, Qt::LeftButton);
    ASSERT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}
