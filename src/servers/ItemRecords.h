#pragma once

#include "platform/Currency.h"

#include <QString>

// The item records that the code lookups fill and the 规格 picker hands
// back. They sit below both so that a picked row travels as the record itself
// rather than as a copy of its fields.

// What one price-list row says of an item. The price-list lookups and the
// 规格 picker write exactly these fields, so the stock fields an item
// carries beside them are never theirs to change.
struct PriceListEntry {
    QString ItemCode;
    QString ItemName;
    QString ItemSpec;
    QString Units;
    Currency Price;
    QString PerformedBy;
    QString ClassOnOutpRcpt;
    QString ClassOnInpRcpt;
    QString SubjCode;
    QString ClassOnReckoning;
    QString ClassOnMr;
    qint16 FeeTypeMask = 0;
};

// A price-list item, filled in place by the code lookups. Fields a lookup does
// not write keep what the caller left in them.
struct PriceItemInfo : PriceListEntry {
    QString PackageSpec;
    QString BatchTime;
    qint32 PackageAmount = 0;
    QString PackageUnit;
    qint32 UsableQuantity = 0;
};

// A drug: what the order editors order (gPhamItem) and what the prescription
// window keeps of its own.
struct PhamItemInfo {
    QString PhamStdCode;
    QString phamCode;
    QString phamName;
    QString phamSpec;
    QString phamUnit;
    QString PhamForm;
    QString Package;
    Currency Quantity;
    Currency TradePrice;
    Currency RetailPrice;
    QString StorageName;
    QString Allocation;
    QString Toxicology;
    QString Material;
    QString Market;
    QString PriceProperty;
    QString UseLevel;
    QString SupplyLevel;
    QString ManageLevel;
    float PriceRatio = 0;
    float PriceRate = 0;
    float StdDose = 0;
    float DoseRatio = 0;
    qint16 DividePackDose = 0;
    float DosePerUnit = 0;
    QString DoseUnit;
    qint16 IsOtc = 0;
    qint16 IsMedicare = 0;
    QString medicare_class;
};
