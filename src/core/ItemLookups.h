#pragma once

#include "db/Recordset.h"
#include "servers/ItemRecords.h"

#include <QString>
#include <QVariant>
#include <optional>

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
