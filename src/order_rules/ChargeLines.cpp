/*
 * Builds and prices the charge lines that bill an order, and packs them into the array the order
 * server takes. Pure helpers decide which grid cells take typing, how a typed quantity is judged,
 * and which line may be deleted. ChargeSources bundles the price-list, fee-rate and drug lookups
 * as functions, so the linking and repricing steps below run against the servers or anything else
 * giving the same answers. Route lines, marked ADMINITEM, are always removed before new ones are
 * added, so an order never holds two sets.
 */
#include "order_rules/ChargeLines.h"

#include "core/FeeRate.h"
#include "core/ItemLookups.h"
#include "order_rules/OrderQuantities.h"
#include "order_rules/OrderRules.h"
#include "order_rules/StoredFields.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/PriceLists.h"
#include "servers/TarvelloDicts.h"

#include <algorithm>
#include <cmath>

namespace {

// A line carries its price as the list keeps it, to four places: the grid
// shows it through its price format, the save sends it as it stands.
QString priceText(Currency price)
{
    // Currency's own text, so the four places survive unchanged into the cell.
    return price.toString();
}

}  // namespace

void setLineClass(ChargeLine& line, const QString& code, const ChargeClasses& classes)
{
    // Relies on the column order: every column from the item name through the class code is
    // emptied, which drops the old item, price and marks before the new class goes in.
    for (int column = CostItemName; column <= CostClassCode; ++column)
        line[column].clear();
    line[CostClassCode] = code;
    // A code missing from the list leaves the class name empty while the code is still stored.
    for (const PriceClass& c : classes) {
        if (c.ClassCode == code) {
            line[CostClassName] = c.ClassName;
            break;
        }
    }
}

// ---- editing the grid -----------------------------------------------------

bool costCellEditable(const ChargeLine& line, int row, int column)
{
    // Hidden cells hold codes and marks the nurse never sees; typing into
    // one would change a line without showing it.
    if (column == CostItemCode || column == CostClassCode || column == CostPriceEditable
        || column == CostBaseQuantity || column == CostRouteMark)
        return false;
    // Later rules override earlier ones, so order matters: row 1 is locked, yet its quantity, and
    // its price when marked editable, open again further down.
    bool editable = true;
    if (row == 1)
        editable = false;
    // A drug-class line only lets its class change; the rest comes from the pharmacy.
    if (column != CostClassName && isDrugChargeClass(line[CostClassCode]))
        editable = false;
    if (column == CostItemSpec || column == CostUnits || column == CostPrice)
        editable = false;
    if (column == CostPrice && line.priceEditable())
        editable = true;
    if (row == 1 && column == CostQuantity)
        editable = true;
    return editable;
}

TypedQuantity typedQuantity(const ChargeLine& line, int row, const QString& typed,
                            const QString& oldText, QuantityReading* reading)
{
    // An empty entry is taken at once, before any reading, so the reading passed in stays
    // untouched.
    if (Trim(typed).isEmpty())
        return TypedQuantity::Take;
    const QuantityReading read = readTypedQuantity(typed, false);
    if (reading)
        *reading = read;
    // The reading is reported even when refused, so the caller can say why.
    if (read.fault != QuantityFault::None)
        return TypedQuantity::Refuse;
    const QString& classCode = line[CostClassCode];
    // An unchanged text or a line with no class yet needs no pharmacy check.
    if (classCode.isEmpty() || typed == oldText)
        return TypedQuantity::Take;
    // Class A asks the pharmacy on any row, class B only on the order's own first line.
    if (classCode == QLatin1String("A") || (row == 1 && classCode == QLatin1String("B")))
        return TypedQuantity::AskPharmacy;
    return TypedQuantity::Take;
}

void putPickedItem(ChargeLine& line, const QString& classCode, const PriceItemInfo& item)
{
    line[CostItemName] = item.ItemName;
    line[CostItemSpec] = item.ItemSpec;
    line[CostUnits] = item.Units;
    line[CostItemCode] = item.ItemCode;
    line[CostClassCode] = classCode;
    line[CostPrice] = priceText(item.Price);
    // A nonzero price leaves any mark already on the line; only a zero price sets one, so the
    // nurse can type the price.
    if (item.Price == Currency())
        line[CostPriceEditable] = QStringLiteral("1");
}

ChargeLine newChargeLine(const std::vector<ChargeLine>& lines)
{
    ChargeLine line;
    // The first line defaults to western drugs; each later one copies the class of the last line
    // so a run of same-class items needs no reselection.
    if (lines.empty()) {
        line[CostClassName] = QStringLiteral("西药");
        line[CostClassCode] = QStringLiteral("A");
    } else {
        line[CostClassName] = lines.back()[CostClassName];
        line[CostClassCode] = lines.back()[CostClassCode];
    }
    return line;
}

bool chargeLineDeletable(int row, int billingIndex)
{
    if (row < 1)
        return false;
    // Row 1 is the order's own line: it may go only when the order is not billed normally.
    return row != 1 || billingIndex != BillingNormal;
}

// ---- lines an item brings -------------------------------------------------

ChargeLine drugOwnLine(const PhamItemInfo& drug)
{
    ChargeLine line;
    line[CostClassName] = QStringLiteral("西药");
    line[CostItemName] = drug.phamName;
    line[CostItemSpec] = drug.phamSpec;
    line[CostUnits] = drug.phamUnit;
    line[CostItemCode] = drug.phamCode;
    line[CostClassCode] = QStringLiteral("A");
    // Same zero-price rule as a picked item: no retail price makes the price the nurse's to type.
    line[CostPrice] = priceText(drug.RetailPrice);
    if (drug.RetailPrice == Currency())
        line[CostPriceEditable] = QStringLiteral("1");
    return line;
}

std::vector<LinkedCharge> linkedCharges(Recordset& rs)
{
    std::vector<LinkedCharge> links;
    // Reads from the recordset's current row to its end, leaving it at Eof.
    for (; !rs.Eof(); rs.MoveNext()) {
        LinkedCharge link;
        link.code = storedText(rs, QStringLiteral("charge_item_code"));
        link.classCode = storedText(rs, QStringLiteral("charge_item_class"));
        link.itemSpec = storedText(rs, QStringLiteral("charge_item_spec"));
        link.amount = storedDouble(rs, QStringLiteral("Amount"));
        links.push_back(link);
    }
    return links;
}

ChargeSources ChargeSources::fromServers(ChargeClasses classes)
{
    ChargeSources s;
    s.classes = std::move(classes);
    s.priceItem = [](const QString& itemClass, const QString& code,
                     const QString& itemSpec) -> std::optional<PriceListEntry> {
        // A price server is created on each lookup; only the first matching row is used.
        auto prices = createOrRaise<PriceLists>(QStringLiteral("LoadItemCharges"));
        Recordset rs = itemSpec.isEmpty() ? prices->FindByCode(itemClass, code)
                                      : prices->FindByCode(itemClass, code, itemSpec);
        if (rs.Eof())
            return std::nullopt;
        PriceListEntry e;
        e.ItemName = storedText(rs, QStringLiteral("Item_Name"));
        e.ItemSpec = storedText(rs, QStringLiteral("Item_Spec"));
        e.Units = storedText(rs, QStringLiteral("units"));
        e.ItemCode = storedText(rs, QStringLiteral("Item_Code"));
        const QVariant price = rs[QStringLiteral("Price")];
        // A missing or null price becomes zero, which the callers treat as no list price.
        e.Price = price.isValid() && !price.isNull() ? CCur(price) : Currency();
        return e;
    };
    s.feeRate = [](const QString& chargeType, const QString& itemClass, const QString& code) {
        // The rate comes back through the global, so it is read straight after the call that sets
        // it.
        CalcFeeRate(chargeType, itemClass, code);
        return gFeeRate;
    };
    s.drug = [](const QString& code) -> std::optional<PhamItemInfo> {
        PhamItemInfo drug;
        // A true result from the lookup means no drug, so nothing is returned.
        if (GetPhamBasicInfo(code, drug))
            return std::nullopt;
        return drug;
    };
    return s;
}

std::optional<Currency> listedLinePrice(const PriceListEntry& price, const std::function<double()>& feeRate)
{
    // The rate function is called only for a nonzero price; e.g. 12.50 at a rate of 0.8 bills
    // 10.00.
    if (price.Price == Currency())
        return std::nullopt;
    return price.Price * feeRate();
}

void priceListedLine(ChargeLine& line, const QString& chargeType, const ChargeSources& sources)
{
    const QString classCode = Trim(line[CostClassCode]);
    const QString code = Trim(line[CostItemCode]);
    // Drug, route and incomplete lines keep their price; only plain listed items are repriced.
    if (classCode.isEmpty() || code.isEmpty() || isDrugChargeClass(classCode) || line.isRouteLine())
        return;
    // A line without a price is not a line of the list's price: the
    // template import refuses it, and its price is the nurse's to give.
    if (Trim(line[CostPrice]).isEmpty() || line.priceEditable())
        return;
    const auto price = sources.priceItem(classCode, code, Trim(line[CostItemSpec]));
    // An item gone from the list, or listed at zero, keeps the price it has.
    if (!price)
        return;
    if (const auto billed = listedLinePrice(*price, [&] { return sources.feeRate(chargeType, classCode, code); }))
        line[CostPrice] = priceText(*billed);
}

void priceListedLines(OrderDraft& draft, const ChargeSources& sources)
{
    for (ChargeLine& line : draft.lines)
        priceListedLine(line, draft.chargeType, sources);
}

LinkedChargeRules LinkedChargeRules::of(OrderEditor editor)
{
    LinkedChargeRules r;
    // The order editor builds no drug line and the template editor applies no fee rate; any other
    // editor does both.
    r.buildDrugLine = editor != OrderEditor::Order;
    r.applyFeeRate = editor != OrderEditor::Template;
    return r;
}

namespace {

ChargeLine priceLine(const QString& className, const PriceListEntry& price, const LinkedCharge& link)
{
    ChargeLine line;
    line[CostClassName] = className;
    line[CostItemName] = price.ItemName;
    line[CostItemSpec] = price.ItemSpec;
    line[CostUnits] = price.Units;
    line[CostQuantity] = CStr(link.amount);
    line[CostItemCode] = price.ItemCode;
    line[CostClassCode] = link.classCode;
    return line;
}

}  // namespace

LinkedChargeResult addLinkedChargeLines(OrderDraft& draft, const std::vector<LinkedCharge>& links,
                                        const ChargeSources& sources,
                                        const LinkedChargeRules& rules)
{
    LinkedChargeResult result;
    const QString orderClass = Trim(draft.orderClass);
    // Surgery, diet and empty orders get the default result and no lines.
    if (draft.orderText.isEmpty() || orderClass == QStringLiteral("手术")
        || orderClass == QStringLiteral("膳食"))
        return result;
    if (links.empty()) {
        result.billingIndex = BillingNone;
        return result;
    }
    const bool drugOrder = orderClass == QStringLiteral("药品");
    int taken = 0;
    for (const LinkedCharge& link : links) {
        // An empty code stops the walk and bills nothing more, but lines already added by earlier
        // links stay in the draft.
        if (link.code.isEmpty()) {
            result.billingIndex = BillingNone;
            return result;
        }
        result.billingIndex = BillingNormal;
        const QString classCode = Trim(link.classCode);
        const QString className = chargeClassName(sources.classes, classCode);
        if (isDrugChargeClass(classCode)) {
            // Only one drug link counts, and only if nothing was taken before it: on a drug order
            // the first taken link must be the drug.
            if (!drugOrder || taken != 0)
                continue;
            if (rules.buildDrugLine) {
                const auto drug = sources.drug(Trim(link.code));
                if (!drug) {
                    // Not a reason to bill the order nothing: the nurse is
                    // told, and the order stays as it was.
                    result = LinkedChargeResult{};
                    result.noDrug = true;
                    return result;
                }
                ChargeLine line;
                line[CostClassName] = className;
                line[CostItemName] = draft.orderText;
                line[CostItemSpec] = drug->phamSpec;
                line[CostUnits] = drug->phamUnit;
                line[CostItemCode] = link.code;
                line[CostClassCode] = link.classCode;
                // A stand-in until the pharmacy prices the drug.
                line[CostPrice] = QStringLiteral("1");
                // The drug line goes first so it is row 1, the order's own line the editing rules
                // treat apart.
                draft.lines.insert(draft.lines.begin(), line);
                draft.dosePerUnit = drug->DosePerUnit;
                result.dosageUnit = drug->DoseUnit;
                result.drug = drug;
            }
            // Counted even when no line is built, so later drug links are skipped either way.
            ++taken;
            continue;
        }
        const auto price = sources.priceItem(classCode, Trim(link.code), Trim(link.itemSpec));
        if (!price)
            continue;
        ChargeLine line = priceLine(className, *price, link);
        const auto billed = listedLinePrice(*price, [&] {
            return rules.applyFeeRate ? sources.feeRate(draft.chargeType, link.classCode, link.code) : 1.0;
        });
        if (!billed) {
            // A price of 0 is a placeholder in the price list: bill 1 until
            // the nurse puts in the right one, which the mark allows.
            line[CostPrice] = QStringLiteral("1");
            line[CostPriceEditable] = QStringLiteral("1");
        } else {
            line[CostPrice] = priceText(*billed);
        }
        // The base quantity keeps the link's amount per use for the daily scaling to work from.
        line[CostBaseQuantity] = CStr(link.amount);
        draft.lines.push_back(line);
        ++taken;
    }
    // Links that all failed to price or were skipped bill nothing.
    if (taken == 0)
        result.billingIndex = BillingNone;
    return result;
}

void removeRouteLines(std::vector<ChargeLine>& lines)
{
    std::erase_if(lines, [](const ChargeLine& line) { return line.isRouteLine(); });
}

void replaceRouteLines(OrderDraft& draft, const std::vector<LinkedCharge>& routeLinks,
                       const ChargeSources& sources, OrderEditor editor)
{
    // Old route lines go even when no route follows, so clearing the route clears its charges.
    removeRouteLines(draft.lines);
    if (draft.administration.isEmpty())
        return;
    // In the order editor a route is billed only when the order is billed normally.
    if (editor == OrderEditor::Order && draft.billingIndex != BillingNormal)
        return;
    for (LinkedCharge link : routeLinks) {
        if (link.code.isEmpty())
            return;
        const QString classCode = Trim(link.classCode);
        if (isDrugChargeClass(classCode))
            continue;
        // A route charge with no amount counts as one.
        if (link.amount == 0)
            link.amount = 1;
        const auto price = sources.priceItem(classCode, Trim(link.code), Trim(link.itemSpec));
        if (!price)
            continue;
        ChargeLine line = priceLine(chargeClassName(sources.classes, classCode), *price, link);
        line[CostClassCode] = classCode;
        // The list price as it stands: route lines get no fee rate, and a zero price stays zero
        // with the editable mark.
        line[CostPrice] = priceText(price->Price);
        if (price->Price == Currency())
            line[CostPriceEditable] = QStringLiteral("1");
        line[CostRouteMark] = QStringLiteral("ADMINITEM");
        draft.lines.push_back(line);
    }
}

bool routeResetsFrequency(const OrderDraft& draft, OrderEditor editor)
{
    if (draft.administration.isEmpty())
        return false;
    if (editor != OrderEditor::Order)
        return true;
    // In the order editor the frequency resets only when a route line is actually present.
    return std::any_of(draft.lines.begin(), draft.lines.end(), [](const ChargeLine& l) { return l.isRouteLine(); });
}

bool routeLinesMissing(const OrderDraft& draft)
{
    if (draft.subOrder || draft.administration.isEmpty() || draft.billingIndex != BillingNormal)
        return false;
    // A billed main order with a route but no route line is missing its route charges.
    return std::none_of(draft.lines.begin(), draft.lines.end(), [](const ChargeLine& l) { return l.isRouteLine(); });
}

bool itemLinesDropped(const OrderDraft& draft)
{
    if (Trim(draft.itemCode).isEmpty() || draft.itemCode == FreeTextItemCode)
        return false;
    // An empty line list also counts as dropped, since no line is left for the item.
    return std::all_of(draft.lines.begin(), draft.lines.end(), [](const ChargeLine& l) { return l.isRouteLine(); });
}

void restoreRouteLines(OrderDraft& draft, const std::vector<LinkedCharge>& routeLinks,
                       const ChargeSources& sources, OrderEditor editor)
{
    // Removing first makes first the index where the new route lines start, so only they are
    // scaled to the day.
    removeRouteLines(draft.lines);
    const std::size_t first = draft.lines.size();
    replaceRouteLines(draft, routeLinks, sources, editor);
    scaleToDay(draft.lines, first, draft.freq, dailyScalingRule(editor));
}

// ---- the array the order server takes -------------------------------------

TextArray2D chargeLineArray(const std::vector<ChargeLine>& lines)
{
    if (lines.empty())
        return TextArray2D();
    // Eight rows by one column per line, both counted from 1, in the layout the order server
    // takes.
    TextArray2D costs(8, int(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int k = int(i) + 1;
        const ChargeLine& line = lines[i];
        costs(1, k) = line[CostClassCode];
        costs(2, k) = line[CostItemCode];
        costs(3, k) = line[CostItemName];
        costs(4, k) = line[CostItemSpec];
        costs(5, k) = line[CostUnits];
        // The quantity goes through Val, so only the number it reads is sent, not the cell's text.
        costs(6, k) = CStr(Val(line[CostQuantity]));
        // Always sent as zero.
        costs(7, k) = QStringLiteral("0");
        // Exact, as the cell holds it: a double keeps 15 digits, and a
        // price of twelve whole places would be sent as another.
        costs(8, k) = Currency::fromLeadingNumber(line[CostPrice]).toString();
    }
    return costs;
}
