#pragma once

#include "core/PriceClasses.h"
#include "core/TypedQuantity.h"
#include "order_rules/OrderDraft.h"
#include "platform/Currency.h"
#include "servers/ItemRecords.h"
#include "servers/TextArray2D.h"

#include <functional>
#include <optional>
#include <vector>

class Recordset;

// The charge lines of an order: which cells a nurse may edit, what a typed
// class or quantity means, the lines an item, a drug or a route brings, and
// the array the order server takes.

// ---- editing the grid -----------------------------------------------------

// A line's class changed to `code`: item, 规格, unit, quantity and codes
// emptied, the class written; price, its editable mark, base quantity and
// route mark stay. The class name stays as it was when the table lacks the
// code.
void setLineClass(ChargeLine& line, const QString& code, const ChargeClasses& classes);

// Whether a cell opens an editor. row counts from 1 (the header is row 0).
// Row 1 is the order's own line: only its quantity, and a price marked
// editable. Drug lines below it: the class and a marked price. Other lines:
// class, item, quantity and a marked price.
bool costCellEditable(const ChargeLine& line, int row, int column);

// A quantity typed into a line. *reading, when given, gets what the text
// was read as: the number taken, or why it was refused.
enum class TypedQuantity {
    Take,              // take the text as typed
    Refuse,            // not a number, not above 0, or too large
    AskPharmacy,       // the drug line: its dispensing amount replaces the text
};
TypedQuantity typedQuantity(const ChargeLine& line, int row, const QString& typed,
                            const QString& oldText, QuantityReading* reading = nullptr);

// A price item picked by hand into a line (the item cell's choice): name,
// 规格, unit, code, class and price; a zero price marks the price editable.
// Quantity, base quantity and route mark are the line's own.
void putPickedItem(ChargeLine& line, const QString& classCode, const PriceItemInfo& item);

// The class a line added by the add button takes: the line above's, or
// "西药"/"A" for the first line.
ChargeLine newChargeLine(const std::vector<ChargeLine>& lines);

// Whether the delete button may remove line `row` (1-based). Row 1 goes only
// when the order is not charged normally; the header never.
bool chargeLineDeletable(int row, int billingIndex);


// ---- lines an item brings -------------------------------------------------

// The drug's own line, as choosing a drug (and unticking 自带药) builds it:
// "西药", the drug's name, 规格, unit, code, class "A" and retail price.
// Chosen from the stock list, that price is the pack's, as the list showed
// it under 零售价 (8.6000 for a box of ten 0.86 ampoules): the nurse sees the
// price of what she picked until the dose is dispensed, which prices the
// line per smallest unit at the patient's charge type. The save charges only
// that price, since a drug order is not saved without a dose.
ChargeLine drugOwnLine(const PhamItemInfo& drug);

// One row of Tarvello.ClinicVsCharges.Find.
struct LinkedCharge {
    QString code;
    QString classCode;   // as stored (untrimmed)
    QString itemSpec;
    double amount = 0;
};
std::vector<LinkedCharge> linkedCharges(Recordset& rs);

// What the lines draw on; the store through the servers in the program,
// tables of cases in the tests.
struct ChargeSources {
    // First price-list row of (class, code[, 规格]); nullopt when none.
    std::function<std::optional<PriceListEntry>(const QString& itemClass, const QString& code,
                                                 const QString& itemSpec)> priceItem;
    // Multiplier of a list price for the patient's charge type (CalcFeeRate).
    std::function<double(const QString& chargeType, const QString& itemClass,
                         const QString& code)> feeRate;
    // The drug of a linked drug line (GetPhamBasicInfo); nullopt when none
    // was found or chosen.
    std::function<std::optional<PhamItemInfo>(const QString& code)> drug;
    ChargeClasses classes;

    // The servers and the start-up dictionaries: Tarvello.PriceLists, the
    // fee rate, the drug lookup and the editor's charge classes.
    static ChargeSources fromServers(ChargeClasses classes);
};

// The unit price a price-list item's line is billed at: the list price times
// the fee rate (feeRate asked only then); nullopt for a list price of 0, a
// placeholder the item is priced by hand in place of. The order editor's
// lines, the import run's and the import editor's (as they are loaded,
// linked or picked) are priced by it.
std::optional<Currency> listedLinePrice(const PriceListEntry& price, const std::function<double()>& feeRate);

// Lines taken over from elsewhere (a template's stored lines) priced as
// lines chosen now are: a price-list item's line at listedLinePrice with
// the fee rate of the order's charge type. Drug lines (the pharmacy prices
// them), route lines (priced when the route was chosen), lines the list no
// longer holds and lines it leaves to hand pricing keep their price; a line
// without a price, or priced by hand, keeps what it has.
void priceListedLines(OrderDraft& draft, const ChargeSources& sources);
// One line so, at the fee rate of the charge type.
void priceListedLine(ChargeLine& line, const QString& chargeType, const ChargeSources& sources);

// How the editors take the lines linked to a clinic item.
struct LinkedChargeRules {
    // The order editor already holds the drug's own line in row 1 (from the
    // drug choice) and skips its link; the template editors build that line
    // from the drug dictionary and put it first.
    bool buildDrugLine = false;
    // The editors of a patient's order (the order editor, the import editor)
    // price linked lines for the patient's charge type; the template editor
    // at the list price.
    bool applyFeeRate = false;

    static LinkedChargeRules of(OrderEditor editor);
};

struct LinkedChargeResult {
    std::optional<int> billingIndex;   // the billing the links set; nullopt: unchanged
    std::optional<QString> dosageUnit; // the built drug line's dose unit
    // The drug of the built drug line: the editor's chosen drug from now on
    // (its dose per unit is also put into the draft).
    std::optional<PhamItemInfo> drug;
    // The drug line's drug was not found or not chosen (its 规格 list left
    // without a choice): no line was added and the billing is left alone,
    // for the editor to keep the order as it was.
    bool noDrug = false;
};

// Appends the lines linked to the chosen item (the caller has emptied the
// grid, or kept the drug's line in row 1). Nothing for an empty order text
// or the classes "手术" and "膳食". One line per linked charge row, priced
// from the first price-list row; a zero list price shows "1" and is marked
// editable. A linked row with an empty code ends the reading and sets
// "不计价"; so do no links at all, and links of which none gave a line.
// Drug-class links are skipped, but for a drug order the first one is the
// drug's own line (noDrug when it finds no drug). The order's class letter
// and item code pick the links.
LinkedChargeResult addLinkedChargeLines(OrderDraft& draft, const std::vector<LinkedCharge>& links,
                                        const ChargeSources& sources,
                                        const LinkedChargeRules& rules);

// The route's lines: its previous ones removed, then one line per linked
// charge of the route's clinic item (drug classes skipped, an empty code ends
// the reading), at the list price, a zero price left 0 and marked editable,
// a zero amount taken as 1, each marked as a route line. Only lines carrying
// the route mark are ever removed, in every editor: the item's own lines and
// the lines a nurse added stay whatever route she picks. The order editor
// adds no route lines to an order that is not charged normally; the template
// editors add them whatever the billing.
void replaceRouteLines(OrderDraft& draft, const std::vector<LinkedCharge>& routeLinks,
                       const ChargeSources& sources, OrderEditor editor);
void removeRouteLines(std::vector<ChargeLine>& lines);

// Whether the route just chosen (the draft after replaceRouteLines) empties
// the chosen frequency, so that choosing it again scales the lines: in the
// order editor when the route brought lines, in the template editors
// whenever a route was chosen.
bool routeResetsFrequency(const OrderDraft& draft, OrderEditor editor);

// A route shown on a normally charged main order always has its lines: when
// the lines were built again (another item, another 规格 of the drug, the
// billing back to 正常计价), true while the route's lines are not among them.
// A sub-order's route is its main order's, which carries the lines.
bool routeLinesMissing(const OrderDraft& draft);
// The order names an item (a free text names none) but holds no line of its
// own: its lines went with a billing that charges nothing.
bool itemLinesDropped(const OrderDraft& draft);
// Puts the route's lines back as replaceRouteLines makes them, each scaled to
// the order's frequency as choosing the frequency would scale it, so the
// order keeps its frequency and the lines are what the save sends.
void restoreRouteLines(OrderDraft& draft, const std::vector<LinkedCharge>& routeLinks,
                       const ChargeSources& sources, OrderEditor editor);

// ---- the array the order server takes -------------------------------------

// Fields 1..8 by line: class code, item code, name, 规格, unit (cell texts as
// they stand), quantity and price as plain numbers from the cells' leading
// numbers (the price exactly, as money), and "0". Unallocated when there
// are no lines.
TextArray2D chargeLineArray(const std::vector<ChargeLine>& lines);
