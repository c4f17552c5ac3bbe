#pragma once

#include "order_rules/OrderChecks.h"
#include "order_rules/OrderDraft.h"
#include "platform/AppError.h"
#include "servers/TextArray2D.h"

#include <QDateTime>
#include <QVector>

class OrdersRule;

// Sending an order to the order server (Quillan.OrdersRule.EnterOrder).

// The 28 arguments of EnterOrder, typed as the server takes them.
struct EnterOrderArguments {
    QString patientId;
    qint16 visitId = 0;
    QString orderType;
    QString orderClass;
    QString itemCode;
    QString orderText;
    float dosage = 0;
    QString dosageUnit;
    QString administration;
    QDateTime startTime;
    QString frequency;
    qint16 duration = 0;
    QString durationUnits;
    qint16 freqCounter = 0;
    qint16 freqInterval = 0;
    QString freqIntervalUnit;
    QString freqDetail;
    QString performSchedule;
    QString doctor;
    QDateTime enterTime;
    qint16 billingAttr = 0;
    TextArray2D costs;
    bool hasCosts = false;
    QString orderedBy;
    QString performedBy;
    qint16 orderNo = 0;
    qint16 orderSubNo = 0;
    float dosePerUnit = 0;
};

// What the caller decides: the editors differ in the department they send
// (the order editor the login department, the import editor the patient's)
// and in the numbers (0/0 a new main order, main/0 a new sub-order, own/own a
// change).
struct EnterOrderTarget {
    QString orderedBy;
    qint32 orderNo = 0;
    qint32 orderSubNo = 0;
};

// The arguments from the checked draft: texts trimmed, the type and billing
// from their list positions, the duration to the nearest whole number
// (halves to even, 0 when empty), the charge lines as the server's array.
// The program counts in 32 bits but the server takes 16: a value past
// 32767 (an order or sub-number, a visit, a duration, a frequency count) is
// refused with error 6 naming it, never cut to another number.
EnterOrderArguments enterOrderArguments(const OrderDraft& draft, const CheckedOrder& checked,
                                        const EnterOrderTarget& target);

// Calls the server; the stored order's number and sub-number, or nullopt
// when the server stored nothing (a 0 in either).
struct StoredOrderNumbers {
    qint32 orderNo = 0;
    qint32 orderSubNo = 0;
};
// With `selfPaid` (医保自费用药, new orders only) the stored order is marked
// as an insurance self-paid drug in the same transaction: a failing mark
// leaves nothing stored and raises, so the nurse never gets an order that
// lacks the mark she ticked.
//
// A change made in an editor passes `asLoaded`, the stamp of the order as
// it was read (OrderDraft::loadedFrom): the change is written only while the
// store still holds exactly that, checked in the save's own transaction;
// otherwise nothing is written and OrderChangedElsewhere is raised.
std::optional<StoredOrderNumbers> enterOrder(OrdersRule& rule, const EnterOrderArguments& args,
                                             bool selfPaid = false,
                                             const StoredOrderStamp* asLoaded = nullptr);

// An order that was changed or removed elsewhere since it was loaded: the
// save or action wrote nothing. Its description is the nurse's message, so
// a handler that only reports errors still tells her the right thing.
class OrderChangedElsewhere : public AppError
{
public:
    explicit OrderChangedElsewhere(bool removed);
    bool removed = false;  // no longer stored at all
};
QString orderChangedElsewhereMessage(bool removed);

// ---- template orders ----

// Where a template order goes (Quillan.OrdersRule.MiseOrderTempleAdd): its
// template, and the numbers as for EnterOrder (0/0 a new main order, main/0
// a new sub-order, own/own a change).
struct TemplateOrderTarget {
    QString templateName;
    QString wardCode;
    QString inputCode;
    QString templateNo;
    // The patient department of a new order; a change sends none.
    QString orderedBy;
    qint32 orderNo = 0;
    qint32 orderSubNo = 0;
    bool change = false;
};

// The order's arguments as enterOrderArguments gives them, with what a
// template order sends otherwise: the template's maker "mp" as its doctor,
// and for a change the moment of the save as its start and entry time.
EnterOrderArguments templateOrderArguments(const OrderDraft& draft, const CheckedOrder& checked,
                                           const TemplateOrderTarget& target, const QDateTime& now);

// Calls the server; nullopt when it stored nothing. A change passes the stamp
// of the template order as it was loaded: it is written only while the store
// still holds exactly that (OrderChangedElsewhere otherwise).
std::optional<StoredOrderNumbers> enterTemplateOrder(OrdersRule& rule, const EnterOrderArguments& args,
                                                     const TemplateOrderTarget& target,
                                                     const StoredOrderStamp* asLoaded = nullptr);

// The message when nothing was stored.
QString orderNotSavedMessage();
