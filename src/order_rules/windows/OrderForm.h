#pragma once

#include "order_rules/OrderChecks.h"
#include "order_rules/OrderDraft.h"
#include "order_rules/OrderRules.h"

#include <QString>

class FlexGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// The form side of the three order editors. Their controls carry the same
// names, so one mapping between an OrderDraft and the controls serves them
// all; each editor hands over the controls it has and keeps its own
// variables (patient, item code, frequency values, numbers, the drug) and
// its charge grid's lines.

// The controls that hold an order. Every editor has the order's own fields;
// the stop time, its doctor, the nurse and the ordering department are not
// the template editor's, and only the order editor has the insurance
// self-paid box. The template editor's ordering doctor belongs to its
// template header, not to the order. An editor without one of those leaves it null: it is
// neither read nor written, so the draft's field keeps what it had.
struct OrderControls {
    QCheckBox* chkSubOrder = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* CmbClass = nullptr;
    QLineEdit* txtOrder = nullptr;            // the item's code in its "Tag"
    QCheckBox* chkZdy = nullptr;
    QCheckBox* chkXZF = nullptr;              // optional
    QLineEdit* txtDosage = nullptr;
    QLineEdit* cmbDosageUnit = nullptr;
    QLineEdit* txtPerformBy = nullptr;        // the department's code in its "Tag"
    QComboBox* cmbAdministration = nullptr;
    QComboBox* cmbFrequency = nullptr;
    QLineEdit* txtPerformSchedule = nullptr;
    QComboBox* cmbBillAttr = nullptr;
    QLineEdit* txtOthers = nullptr;
    QLineEdit* txtEnterDoctor = nullptr;      // optional
    QLineEdit* mskStartTime = nullptr;
    QLineEdit* txtDuration = nullptr;
    QComboBox* cmbDurationUnits = nullptr;
    QLineEdit* mskStopTime = nullptr;         // optional
    QLineEdit* txtStopDoctor = nullptr;       // optional
    QLineEdit* txtNurse = nullptr;            // optional
    QLineEdit* txtOrderDept = nullptr;        // optional
    FlexGrid* grdOrderCosts = nullptr;        // where a failing charge line is shown
};

// The order as the controls show it, texts untrimmed, into the draft; the
// draft's other fields are left as they are.
void readOrderControls(const OrderControls& form, OrderDraft& draft);

// The draft into the controls. The class goes first: the class box's rule
// would clear what came before it. A list shows no entry for a text it
// lacks. The editor keeps its change handlers still while this runs.
void showOrderControls(const OrderControls& form, const OrderDraft& draft);

// The control of a field the rules switch on and off; null when the editor
// has none.
QWidget* orderFieldWidget(const OrderControls& form, OrderField field);
void applyFieldStates(const OrderControls& form, const FieldStates& states);

// The entries of the lists a sub-order takes its main order's values from.
OrderLists orderLists(const OrderControls& form);

// Shows a failed check's message and puts the nurse on its field: the caret
// to the start of a time box, the dose enabled and selected, the grid on the
// failing cell. A field that stays disabled keeps the focus where it was.
void goToCheckFailure(const OrderControls& form, const CheckFailure& failure);

// A list's entry by its text; a text it lacks, or none, leaves no selection,
// as a stored order whose route or frequency left the dictionary shows none.
void selectText(QComboBox* box, const QString& text);
