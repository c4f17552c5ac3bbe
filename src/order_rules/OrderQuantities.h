#pragma once

#include "order_rules/OrderChecks.h"
#include "order_rules/OrderDraft.h"
#include "platform/Currency.h"

#include <functional>
#include <optional>

class Recordset;

// Quantities of the charge lines: the frequency's executions per day, the
// base quantity each line keeps (one execution's), and the drug line's
// dispensing amount from the pharmacy.

// Executions per day by the interval unit: "周" 1 (a week's order is charged
// per execution), "日" the counter, "小时" 24 / interval × counter, "分钟"
// 1440 / interval × counter, in double precision. nullopt for any other unit
// (also empty): such a line's quantity is never rewritten. A zero interval
// with "小时" or "分钟" raises error 11 (division by zero), as it would in
// the arithmetic, so the caller's handler reports it.
std::optional<double> frequencyFactor(const FrequencyValues& freq);

// A stored quantity taken back to one execution's: stored ÷ factor. Loading
// an order uses it, so that the save's rescaling gives back what was stored.
// nullopt when the unit has no factor (the line keeps its stored quantity)
// or the factor is 0 (a counter of 0).
std::optional<double> baseQuantityFromStored(double stored, const FrequencyValues& freq);

// The base-quantity cell of a line that holds `quantity` for the day (a
// stored quantity loaded, or one the nurse typed): quantity ÷ factor, kept to
// the digits of a double so that the daily scaling gives the quantity back
// as the single it is shown as (5 on "tid" stays 5, not 5.000001); the
// quantity itself when the frequency has no factor.
QString baseQuantityText(double quantity, const FrequencyValues& freq);

// A number as the grid keeps a single-precision cell: seven significant
// digits, no padding ("6", "0.5", "1.333333").
QString singleText(double value);

// What a line's quantity is when it has no base yet and its quantity cell is
// not a number. The order editors' daily scaling takes the number the text
// starts with (0 when none); the drug paths (and every path of the import
// editor) fail on it.
enum class UnreadableQuantity { CountsAsZero, Fails };

// Rewrites the quantity of lines[first..] to base × factor. A line's base is
// its base-quantity cell when that holds a number; otherwise its quantity,
// which is then written into the base cell, so later frequency changes scale
// from the same base and never compound. Lines scaled before a failure keep
// their new quantity (error 13 for an unreadable quantity under Fails).
void scaleToDay(std::vector<ChargeLine>& lines, std::size_t first, const FrequencyValues& freq,
                UnreadableQuantity unreadable);

// The editor's choice of rule for the daily scaling of every line
// (CalcDailyQuantities): the import editor fails on an unreadable quantity,
// the others count it as 0.
UnreadableQuantity dailyScalingRule(OrderEditor editor);

// Minimum units the pharmacy is asked for from a dose: dose ÷ dose per unit
// + 0.49, to the nearest whole number with halves to even, so more than
// about a hundredth of a unit beyond a whole number takes the next unit
// (250 per unit: 252 asks for 1, 253 for 2). A dose per unit of 0 must be
// refused by the caller first. Past the 32-bit range: error 6.
qint32 unitsFromDose(double dose, float dosePerUnit);

// Minimum units from a quantity typed on the drug line: its whole part.
qint32 unitsFromTypedQuantity(double quantity);

// The pharmacy's answer (Sollen20.PhamBrug.ClinicGetDispensePham): its first
// row's undivide, DispAmount, Price and PurchasePrice. No row: not in stock.
struct DispenseAnswer {
    bool inStock = false;
    bool undivide = false;  // the drug may not be split
    double dispAmount = 0;
    Currency price;         // retail
    Currency purchasePrice;
};
// Fields the answer does not carry read as 0 (the template editor's answer
// has no DispAmount or PurchasePrice).
DispenseAnswer dispenseAnswer(const Recordset& rs);

// The unit price of a drug line: the purchase price for the charge type
// "济困", the retail price otherwise. One rule for every path that sets the
// drug line (dose, typed quantity, save) in every editor.
Currency drugLinePrice(const DispenseAnswer& answer, const QString& chargeType);

// Which way the drug line's quantity comes.
enum class DispensePath {
    FromDose,           // the dose box or the frequency: scaled to a day
    FromTypedQuantity,  // typed on the drug line, or re-applied at the save
};

// How the editors differ in applying an answer.
struct DispensingRules {
    // The order editor's dose path compares the drug line's item code with
    // the order's trimmed and without letter case; every other path exactly.
    bool looseDrugLineMatch = false;
    // The template editor's answer carries no dispensing amount: its drug
    // line takes the units asked for.
    bool quantityIsUnitsAsked = false;
    // The template editor asks the pharmacy only for orders billed
    // "正常计价"; the others ask whatever the billing.
    bool requiresNormalBilling = false;
    // Scaling of the lines after the drug line.
    UnreadableQuantity unreadable = UnreadableQuantity::Fails;

    static DispensingRules of(OrderEditor editor, DispensePath path);
};

// Whether the editor asks the pharmacy at all for this order.
bool dispensingAllowed(const OrderDraft& draft, const DispensingRules& rules);

enum class DispenseOutcome {
    Applied,        // the drug line priced and counted, the other lines scaled
    NotCharged,     // an undividable drug on a long-term order: every line
                    // removed and the billing set to "不计价"
    NotTheDrugLine, // line 1 does not carry the order's drug: nothing changed
};

// Applies an in-stock answer to the draft's lines. unitsAsked is what the
// pharmacy was asked for. On the typed path *typedQuantity becomes the
// amount the line now holds. The drug line's unit price follows
// drugLinePrice; a zero price stays 0 with the editable mark set, so the
// nurse can correct it rather than bill a made-up price.
DispenseOutcome applyDispensing(OrderDraft& draft, const DispenseAnswer& answer, qint32 unitsAsked,
                                DispensePath path, const DispensingRules& rules,
                                double* typedQuantity = nullptr);

// Messages of the dispensing paths, as each editor words them.
QString noPerformDeptMessage();                                  // all editors
QString zeroDosePerUnitMessage(OrderEditor editor);
QString noStockMessage(OrderEditor editor, DispensePath path);

// Asks the pharmacy (Sollen20.PhamBrug.ClinicGetDispensePham) for a number
// of minimum units of a drug 规格 at a dispensing department.
using PharmacyAsk = std::function<DispenseAnswer(const QString& drugCode, const QString& drugSpec,
                                                 const QString& deptCode, qint32 units)>;

struct DispenseResult {
    bool ok = false;                     // the lines were set (or the order is not charged)
    std::optional<CheckFailure> message; // to show, with where the nurse goes next
    bool clearDose = false;              // the dose box is emptied
    DispenseOutcome outcome = DispenseOutcome::NotTheDrugLine;
    double quantity = 0;                 // typed path: what the drug line now holds
};

// The whole dispensing step of the dose box, the frequency, a quantity typed
// on the drug line and the save: no dispensing department and (dose path) a
// dose per unit of 0 are refused with their messages before the pharmacy is
// asked; no stock is refused with the editor's message and the dose emptied;
// otherwise the answer is applied (applyDispensing). `amount` is the dose or
// the typed quantity; drugCode and drugSpec name what the editor orders (the
// chosen drug's code in the order editor, the order's item code in the
// template editors). Nothing is asked when the editor does not dispense for
// this order (dispensingAllowed): the result is then not ok, without a
// message.
DispenseResult dispenseDrug(OrderDraft& draft, OrderEditor editor, DispensePath path,
                            double amount, const QString& drugCode, const QString& drugSpec,
                            const PharmacyAsk& ask);

// ---- the boxes that steer the quantities -----------------------------------

// The interval of the frequency at a list position of the frequency box (the
// start-up frequency table); counter, interval and unit all 0/empty for no
// frequency (position -1).
FrequencyValues frequencyAt(int listIndex);

// What choosing a frequency recomputes: the daily scaling of every line for
// orders that are not pharmacy-dispensed (non-drug orders, self-brought
// drugs), the drug's dispensing for a normally charged drug order, nothing
// for a drug order charged otherwise. The same in every editor.
enum class FrequencyStep { DailyQuantities, DrugDispensing, None };
FrequencyStep frequencyStep(const OrderDraft& draft);

// Leaving the dose box: nothing to do for an empty or unchanged dose, a
// self-brought drug or an order not charged normally; a dose that is not a
// number is refused ("请输入数字"); any other dose dispenses.
enum class DoseEntry { Accept, NotANumber, Dispense };
DoseEntry doseEntry(const OrderDraft& draft, const QString& oldText);
QString doseNotANumberMessage();

// Leaving the duration box: nullopt refuses the text (not a number: the box
// is emptied); an empty text keeps the duration as it was (the value given);
// a number is taken to the nearest whole number, halves to even. 32-bit: a
// duration the server cannot take is refused when the order is sent.
std::optional<qint32> durationEntry(const QString& text, qint32 current);

// Which quantity step the save runs on an order with charge lines: none for a
// normally charged drug order (its lines were set as the nurse went), the
// typed-quantity dispensing of line 1 for other drug orders, and the daily
// scaling of every line (with the dose per unit set to 0) for the rest,
// self-brought drugs included. The template editor dispenses only for
// normally charged orders, so its other drug orders save their lines as they
// stand instead of never saving. The import editor dispenses every drug
// order it saves: its lines were loaded at the template's prices.
enum class SaveQuantityStep { None, DrugLineQuantity, DailyQuantities };
SaveQuantityStep saveQuantityStep(const OrderDraft& draft, OrderEditor editor);
