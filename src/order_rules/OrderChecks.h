#pragma once

#include "order_rules/OrderDraft.h"

#include <QDateTime>
#include <optional>

// The checks an order passes before it is saved, in the order the nurse is
// told about them: the first failure is the one shown.

// Where the editor puts the nurse after a failed check.
enum class CheckFocus {
    None,               // the focus stays
    PerformBy,
    EnterDoctor,
    Type,
    Class,
    OrderText,
    StartTimeCaret,     // the start-time box's caret to its start
    StopTimeCaret,
    Dosage,             // enabled first, its text selected after the message
    Administration,
    Frequency,
    ChargeGrid,         // the grid's selection to (row, column)
};

struct CheckFailure {
    QString message;
    QString title;      // empty: the box shows the program title
    int icon = 0;       // vbCritical, vbInformation or 0
    CheckFocus focus = CheckFocus::None;
    int row = 0;        // ChargeGrid: the line (1-based) and column
    int column = 0;
    // The frequency's dictionary values are unusable: its selection is
    // cleared before the message.
    bool clearFrequency = false;
};

// A message box and where the nurse goes after it; the dispensing steps
// report their refusals the same way.
CheckFailure checkFailure(const QString& message, const QString& title, CheckFocus focus,
                          int icon);

// What the editors' checks differ in.
struct OrderCheckRules {
    // The template editor has no ordering doctor and no stop time.
    bool checkEnterDoctor = true;
    bool checkStopTime = true;
    // A drug order without a route: the order editor and the template editor
    // send the nurse to the class box, the import editor to the route box.
    CheckFocus missingRouteFocus = CheckFocus::Class;

    static OrderCheckRules of(OrderEditor editor);
};

// Values the checks read off the order for the save.
struct CheckedOrder {
    QDateTime startTime;  // once the start time is valid
    float dosage = 0;     // the dose of a drug order; 0 for every other class
};

// Runs the checks. nullopt when the order may be saved; `checked` is filled
// as far as the checks got.
std::optional<CheckFailure> checkOrder(const OrderDraft& draft, const OrderCheckRules& rules,
                                       CheckedOrder& checked);

// A drug is looked up in, and performed by, the workstation's Western-medicine
// pharmacy: without one set the nurse is told so and where to set it.
QString westPharmacyUnsetMessage();

// Shows the failure's message box (through the UI facade).
void showCheckFailure(const CheckFailure& failure);
