#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>
#include <QVariant>

// Tarvello.ClinicItem: the clinic items that orders and charge sheets name,
// drugs included under their class letter.
class ClinicItem : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.ClinicItem";
    QString progId() const override;

    // The item of one code and class: no row or one. Fields item_class,
    // item_code, item_name, input_code and performed_by; performed_by is
    // delivered as stored, Null included (a Null or blank department means
    // the item names none). The second argument is always left out by the
    // callers and is not read.
    Recordset Find(const QString& itemCode, const QVariant& omitted, const QString& itemClass);
};
