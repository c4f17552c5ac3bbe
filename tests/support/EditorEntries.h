#pragma once

#include "order_rules/windows/OrderEditorForm.h"
#include "platform/FlexGrid.h"
#include "support/Utf8.h"

#include <QComboBox>
#include <QStringList>

#include <gtest/gtest.h>

// The entry `text` of an order editor's list box made its current one.
inline void pick(QComboBox* box, const char* text)
{
    const int i = box->findText(u8(text));
    ASSERT_GE(i, 0) << text;
    box->setCurrentIndex(i);
}

// The charge lines an order editor shows, one text a line: its first ten
// cells joined with '|'.
inline QStringList chargeLines(const OrderEditorForm& editor)
{
    QStringList rows;
    for (int r = 1; r < editor.grdOrderCosts->Rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < 10; ++c)
            cells << editor.grdOrderCosts->TextMatrix(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}
