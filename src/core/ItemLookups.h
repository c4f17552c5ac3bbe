#pragma once

#include "db/Recordset.h"
#include "platform/Currency.h"

#include <QString>
#include <QVariant>
#include <optional>

// A price-list item, filled in place by the code lookups. Fields a lookup does
// not write keep what the caller left in them.
struct PriceItemInfo {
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

// The drug currently chosen in the order editors. Every lookup that fills it
// empties it first, so a drug that was not found or not chosen leaves nothing
// behind that could still be ordered.
extern PhamItemInfo gPhamItem;

// The price-list item of a class and code. True: nothing found or chosen (the
// item is unchanged); False: the item was filled. Several rows open the item
// picker; a picked row keeps its stored price to four decimals.
bool GetPriceItemByCode(const QString& itemClass, const QString& itemCode, PriceItemInfo& item);

// The drug's basic information. True: nothing found or chosen, or a failure
// that was reported; False: the drug was filled. The record is emptied before
// the lookup. A storage, when given, limits the rows to that storage's stock
// lines.
bool GetPhamBasicInfo(const QString& phamCode, PhamItemInfo& pham,
                      const std::optional<QVariant>& storage = std::nullopt);

// The rows behind GetPhamBasicInfo: one per 规格 of the drug that has
// stock and is not stopped (with a storage: one per stock line there).
// nullopt after a failure, which it has reported itself.
std::optional<Recordset> basicInfo_FindByCode(const QString& phamCode,
                                              const std::optional<QVariant>& storage = std::nullopt);

// The first stock line of a drug in a pharmacy, with the price list's classes
// for its 规格. True: no drug code, no stock line, or a reported
// failure; False: every field of the item was written.
bool GetPhamStockLine(const QString& pharmacy, const QString& itemClass, const QString& itemName,
                      const QString& phamCode, const QString& phamSpec, PriceItemInfo& item);

// The department that performs a clinic item; the default department when the
// item has none or the lookup fails.
QString SpecHandlePerform(const QString& itemCode, const QString& itemClass,
                          const QString& unused1, const QString& unused2,
                          const QString& defaultDept);
