#pragma once

#include <QVariantList>

#include "core/ItemLookups.h"

#include <QString>
#include <QVariant>
#include <optional>

// Lets the nurse choose, in the drug-stock picker, a drug whose input code
// contains the typed text and that a pharmacy (the storage, when given) has
// in stock. A choice fills the drug's code, name, 规格, unit,
// package, retail price per package, dose per unit, dose unit and insurance
// class into pham, with Quantity 0.
//
// True: nothing chosen (empty text, nothing in stock, the picker left without
// a choice, or a failure, which is reported through ShowError); false: pham
// was filled. pham is emptied before every lookup, so a drug that was not
// chosen can never be taken for the one on the screen.
bool GetPhamStockByPym(const QString& inputCode, PhamItemInfo& pham,
                       const std::optional<QVariant>& storage = std::nullopt);

// The statement GetPhamStockByPym runs and the values bound to its markers:
// the typed text (as a "contains" pattern whose %, _ and [ match themselves)
// and the storage never become SQL, and each stock line is summed once
// however many of the drug's input codes match.
struct PhamStockQuery {
    QString sql;
    QVariantList params;
};
PhamStockQuery phamStockStatement(const QString& inputCode, const std::optional<QVariant>& storage);
