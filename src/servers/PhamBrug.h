#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

// Sollen20.PhamBrug: what a pharmacy dispenses for an order.
class PhamBrug : public ServerObject
{
public:
    static constexpr const char* ProgId = "Sollen20.PhamBrug";
    QString progId() const override;

    // Rows when the dispensing department's usable stock of the drug (code
    // and 规格) covers what it dispenses for `quantity` smallest units, none
    // otherwise; one per usable batch, the oldest first (the first row is the answer). Fields
    // undivide ("true" for a drug that may not be split), DispAmount (the
    // units dispensed and charged: the quantity asked for, made up to whole
    // packages of the batch for a drug that may not be split), Price and
    // PurchasePrice (per smallest unit, of the oldest usable batch).
    Recordset ClinicGetDispensePham(const QString& phamCode, const QString& phamSpec, const QString& deptCode,
                                    qint16 quantity);
};
