#pragma once

#include "order_rules/OrderDraft.h"
#include "order_rules/OrderQuantities.h"

#include <functional>
#include <vector>

class ChargeEntryGrid;
class FlexGrid;

// The charge-line grid of an order editor: its layout, the lines as the
// draft holds them, and the typing rules the editors share (which cells
// open, what a typed quantity, class or item does). The editor says what
// differs: how it dispenses a quantity typed on the drug line, and its
// buttons, hint line and focus.
class OrderCostGrid
{
public:
    struct Hooks {
        // The pharmacy's dispensing of a quantity typed on the drug line;
        // false after a refusal (shown). *quantity becomes what the line holds.
        std::function<bool(double typed, double* quantity)> dispenseTyped;
        // The class code of the line whose class is being typed (the
        // editor's oldClass).
        std::function<void(const QString& classCode)> classNoted;
        // The add and delete buttons' actions, when their buttons are
        // enabled; addLine returns false when it is not.
        std::function<bool()> addLine;
        std::function<void()> deleteLine;
        // Leaves the grid for the save button.
        std::function<void(Qt::FocusReason)> leave;
        std::function<void(const QString&)> showHint;
        // The order's frequency now: a typed quantity is the day's, and the
        // line's base is taken back from it.
        std::function<FrequencyValues()> frequency;
        // A line whose item was just picked, to be priced as the editor
        // charges it; unset, the line keeps the item's list price.
        std::function<void(ChargeLine&)> pricePicked;
    };

    OrderCostGrid(FlexGrid* grid, Hooks hooks);
    ~OrderCostGrid();
    OrderCostGrid(const OrderCostGrid&) = delete;
    OrderCostGrid& operator=(const OrderCostGrid&) = delete;

    ChargeEntryGrid* entry() const { return entry_; }
    // Loads the charge classes (Tarvello.PriceItems) and lays the grid out.
    void loadClasses();
    void layOut();

    std::vector<ChargeLine> lines() const;
    void showLines(const std::vector<ChargeLine>& lines);
    ChargeLine line(int row) const;
    void setLine(int row, const ChargeLine& line);

    // The add button: a new line under the last, unless the current line
    // has no item yet; the grid is focused on the new line's class.
    void addLine();
    // The delete button: the selected line, when the billing lets it go.
    void deleteSelected(int billingIndex);

    QString className(const QString& classCode) const;
    void setRowClass(int row, const QString& classCode);

private:
    FlexGrid* grid_;
    Hooks hooks_;
    ChargeEntryGrid* entry_ = nullptr;
};

// Asks the pharmacy (Sollen20.PhamBrug.ClinicGetDispensePham) as every
// editor does.
PharmacyAsk serverPharmacyAsk();
