#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

// Quillan.OrdersAssistant: the ward's bed patients and their money.
class OrdersAssistant : public ServerObject
{
public:
    static constexpr const char* ProgId = "Quillan.OrdersAssistant";
    QString progId() const override;

    // One row per bed of the ward in bed order, empty beds included (empty
    // name and id, zero money, date zero 1899-12-30, visit 0). AlertLimit and
    // StopLimit are -9999 unless the patient has limits of his own.
    Recordset GetWardBedPat(const QString& wardCode);
    // The bed's patient; no row for an empty bed.
    Recordset GetPatWithBed(const QString& wardCode, const QString& bedNo);
    // The patient visit's money; no row when the visit is not in hospital.
    Recordset GetPatWithIdNew(const QString& patientId, qint16 visitId);
    // Charges the patient's orders will bring: one row per charged order with
    // Yc (long-term), Yl (temporary) and Yx (new) amounts; empty when none.
    Recordset GetForcastMoney(const QString& patientId, qint16 visitId);
};
