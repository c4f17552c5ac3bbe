/*
 * Test fixture for the template list window on the demo ward's data. SetUp builds the base
 * workstation, then the list window, then clears the recorded UI. choose acts like a click on a
 * master row, and select only moves the order grid's row. orderRows and masterRows flatten grid
 * rows into pipe-joined strings that tests compare against.
 */
#pragma once

#include "platform/FlexGrid.h"
#include "platform/UiServices.h"
#include "servers/PickerServices.h"
#include "support/WardWorkstation.h"
#include "order_rules/TemplateOrderList.h"
#include "templates/windows/frmMiseList.h"

#include <memory>

// The template list on the demo hospital, as start-up opens it for the
// demo's ward (templates 1, 2 and 12).
class TemplateListTest : public WardWorkstationTest
{
protected:
    void SetUp() override
    {
        WardWorkstationTest::SetUp();
        list = std::make_unique<frmMiseList>();
        // Clearing after the window is built drops any boxes shown while it opened, so tests see
        // only their own.
        ui.clear();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse of SetUp: the window goes before the base fixture's
        // teardown.
        list.reset();
        WardWorkstationTest::TearDown();
    }

    // A click on the template list's row.
    void choose(int row)
    {
        list->vsMaster->setRow(row);
        list->vsMaster->setRowSel(row);
        list->vsMaster_Click();
    }
    // Unlike choose, no click handler runs here; only the row and selection move.
    void select(int row)
    {
        list->grdOrderList->setRow(row);
        list->grdOrderList->setRowSel(row);
    }
    // The order list's rows: type, class, text, dose, route, frequency,
    // order and sub number.
    QStringList orderRows() const
    {
        using namespace TemplateList;
        QStringList rows;
        const FlexGrid* g = list->grdOrderList;
        // Row 0 is the header, so data rows start at 1.
        for (int r = 1; r < g->Rows(); ++r) {
            QStringList cells;
            for (int c : {ColType, ColClass, ColText, ColDose, ColAdministration, ColFrequency, ColOrderNo, ColSubNo})
                cells << g->TextMatrix(r, c);
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    QStringList masterRows() const
    {
        QStringList rows;
        for (int r = 1; r < list->vsMaster->Rows(); ++r)
            rows << list->vsMaster->TextMatrix(r, 0) + QLatin1Char('|') + list->vsMaster->TextMatrix(r, 1)
                        + QLatin1Char('|') + list->vsMaster->TextMatrix(r, 2);
        return rows;
    }
    int count(const char* table, const QString& templateNo)
    {
        // Only templateNo is bound; the table name is joined into the query text.
        return scalar(QStringLiteral("select count(*) from ordadm.") + QLatin1String(table)
                          + QStringLiteral(" where MisOrdTempNo = ?"),
                      {templateNo})
            .toInt();
    }

    UiRecorder ui;
    PickerRecorder pickers;
    std::unique_ptr<frmMiseList> list;
};
