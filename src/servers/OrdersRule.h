#pragma once

#include "servers/ServerObject.h"
#include "servers/TextArray2D.h"

#include <QDateTime>
#include <QString>
#include <QVector>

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
};
