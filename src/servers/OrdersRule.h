#pragma once

#include "servers/ServerObject.h"
#include "servers/TextArray2D.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

// A ward's order template as a workstation showed it in its list.
struct MiseTemplateHeader {
    QString name;
    QString inputCode;
};

// Quillan.OrdersRule: stores the patient's orders.
class OrdersRule : public ServerObject
{
public:
    static constexpr const char* ProgId = "Quillan.OrdersRule";
    QString progId() const override;

    // Charge-line fields, the first index of the charge-line array.
    enum CostField {
        CostItemClass = 1, CostItemCode, CostItemName, CostItemSpec, CostItemUnit,
        CostAmount, CostField7, CostPrice,
    };

    // Stores a new main order (orderNo 0), a new sub-order of the main order
    // orderNo (orderSubNo 0) or replaces the order orderNo/orderSubNo, with its
    // charge lines, in one transaction. The result's elements 1 and 2 are the
    // stored order's number and sub-number (element 0 unused). A refusal of the
    // row (unknown patient visit, bad argument, missing order) raises error -1;
    // other numbers are failures of the store.
    QVector<qint32> EnterOrder(const QString& patientId, qint16 visitId, const QString& orderType,
                               const QString& orderClass, const QString& itemCode,
                               const QString& orderText, float dosage, const QString& dosageUnit,
                               const QString& administration, const QDateTime& startTime,
                               const QString& frequency, qint16 duration,
                               const QString& durationUnits, qint16 freqCounter,
                               qint16 freqInterval, const QString& freqIntervalUnit,
                               const QString& freqDetail, const QString& performSchedule,
                               const QString& doctor, const QDateTime& enterTime,
                               qint16 billingAttr, const TextArray2D& costs, bool hasCosts,
                               const QString& orderedBy, const QString& performedBy,
                               qint16 orderNo, qint16 orderSubNo, float dosePerUnit);

    // The nurse's verification of the new order orderNo: the main order
    // starts now (a temporary one is done at once, status 3, the others 2)
    // and its sub-orders execute (2); the operator is kept as the order's
    // nurse. Refused (-1) when the order is not there or not new, or
    // without an operator.
    void VerifyOrdersOne(const QString& patientId, qint16 visitId, qint16 orderNo,
                         const QString& operatorName);

    // Cancels a new or executing order at `now` (a main order with its
    // sub-orders, a sub-order alone). Returns false when cancelled, as its
    // callers read it; every refusal (order not there, already stopped or
    // cancelled, no operator) raises -1 instead of returning true.
    bool CancelOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo,
                     const QString& operatorName, const QDateTime& now);

    // Removes a new order with its charge lines (a main order with its
    // sub-orders, a sub-order alone). An order once verified stays on record:
    // it is refused (-1), as is an order that is not there.
    void DeleteOrder(const QString& patientId, qint16 visitId, qint16 orderNo, qint16 orderSubNo);

    // ---- the ward's order templates ----

    // Creates the ward's template `name` (templateNo "") and returns its new
    // number, or renames the template templateNo and returns that number.
    // Refused (-1): no name, no ward, or a template to rename that is not
    // there (or not the ward's). Given `shownAs`, a template renamed (or its
    // input code changed) at another workstation since it was shown is
    // refused too, and nothing is stored.
    QString MiseOrderMasterAdd(const QString& name, const QString& wardCode, const QString& inputCode,
                               const QString& templateNo,
                               const std::optional<MiseTemplateHeader>& shownAs = std::nullopt);

    // orderNo 0: the whole template with all its orders and their charge
    // lines. Otherwise that template order with its charge lines, a main
    // order (sub number 1) with its sub-orders. One transaction.
    void MiseOrderTempleDelete(const QString& templateNo, qint16 orderNo, qint16 orderSubNo);

    // Stores a template order as EnterOrder stores a patient's: a new main
    // order (orderNo 0), a new sub-order of orderNo (orderSubNo 0), or the
    // order orderNo/orderSubNo replaced, with its charge lines, in one
    // transaction. The result's elements 1 and 2 are the stored order's
    // number and sub number. Refused (-1): the template is not there, or the
    // order to change or the main order is not.
    QVector<qint32> MiseOrderTempleAdd(
        const QString& templateName, const QString& wardCode, const QString& orderType,
        const QString& orderClass, const QString& itemCode, const QString& orderText, float dosage,
        const QString& dosageUnit, const QString& administration, const QDateTime& startTime,
        const QString& frequency, qint16 duration, const QString& durationUnits, qint16 freqCounter,
        qint16 freqInterval, const QString& freqIntervalUnit, const QString& freqDetail,
        const QString& performSchedule, const QString& doctor, const QDateTime& enterTime,
        qint16 billingAttr, const TextArray2D& costs, bool hasCosts, const QString& orderedBy,
        const QString& performedBy, qint16 orderNo, qint16 orderSubNo, const QString& inputCode,
        const QString& templateNo, float dosePerUnit);
};
