#pragma once

#include "order_rules/OrderDraft.h"
#include "order_rules/windows/OrderEditorForm.h"
#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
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
