#include "pharmacy/StockLines.h"

#include "platform/StoredValues.h"

#include "core/Dictionaries.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/StoredValues.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"

#include <QDateTime>
#include <QVariant>

#include <cmath>

QString fieldTextOrEmpty(const Recordset& rs, const QString& name)
{
    return textOrEmpty(rs.Fields(name).Value());
}

namespace {

// The stock server's fields the lines read, by position once per set.
enum StockField {
    fName, fMedicare, fSpec, fUnit, fBatchTime, fPackageSpec, fPackageUnit, fQuantity, fPackSpec1, fPackUnit1,
    fPackSpec2, fPackUnit2, fPackageAmount, fPurchase, fTrade, fRetail, fRate, fFirm, fBatchNo, fExpire,
    fLocation, fSupply, fieldCount
};
const char* const kStockFieldNames[fieldCount] = {
    "pham_name", "medicare_class", "pham_spec", "Pham_Unit", "batch_time", "Package_Spec", "Package_Unit",
    "Quantity", "Pack_spec1", "Pack_unit1", "Pack_Spec2", "Pack_Unit2", "Package_Amount", "Purchase_price",
    "trade_price", "Retail_Price", "pr_rate", "firm_ID", "Batch_no", "Expire_date", "location", "supply_Ind"};

// An amount of a line: the field's number as the stock server gives it
// (money, a whole number or a number), else the leading number of its text;
// none counts as 0.
Currency amountOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return Currency::fromInteger(v.toLongLong());
    case QMetaType::Int:
        return Currency::fromInteger(v.toInt());
    case QMetaType::Double:
        return Currency::fromDouble(v.toDouble());
    default:
        break;
    }
    if (v.isNull())
        return Currency();
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(Val(CStr(v)));
}

// A number as its value shows: a whole one (a whole double within plain
// digits' range too) by its digits, another as CStr gives it; a text or
// Null as it is.
QString numberText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double d = value.toDouble();
        if (d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return CStr(value);
    }
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    default:
        return textOrEmpty(value);
    }
}

} // namespace

void StockLines::fieldsOf(const FieldNames& names)
{
    handed_ = RowCells::positions(names, kStockFieldNames);
    usableQuantity_ = names.indexOf(QStringLiteral("Usable_Quantity"));
}

void StockLines::add(RowShape::ShapedRow& row)
{
    // A value the lines do not show still fails the query as the set would.
    if (usableQuantity_ >= 0)
        row.Lng(usableQuantity_);
    // The server's fields are shaped without Nulls, its quantities as
    // numbers and the package amount as a whole number: each is read by its
    // own reader, without a value made for it.
    const auto text = [&](int field) { return row.Text(handed_[size_t(field)]); };
    const auto number = [&](int field) { return QVariant(row.Dbl(handed_[size_t(field)])); };
    const auto money = [&](int field) { return row.Cur(handed_[size_t(field)]); };
    StockLine line;
    line.name = text(fName);
    line.nameShown = line.name != lastName_;
    lastName_ = line.name;
    line.packageSpec = text(fPackageSpec);
    line.packageSpecShown = line.packageSpec != lastPackageSpec_ || line.nameShown;
    lastPackageSpec_ = line.packageSpec;
    line.medicare = text(fMedicare);
    line.phamSpec = text(fSpec);
    line.unit = text(fUnit);
    line.batchTime = text(fBatchTime);
    line.packageUnit = text(fPackageUnit);
    line.quantity = number(fQuantity);
    line.packSpec1 = number(fPackSpec1);
    line.packUnit1 = text(fPackUnit1);
    line.packSpec2 = number(fPackSpec2);
    line.packUnit2 = text(fPackUnit2);
    line.packageAmount = QVariant(qlonglong(row.Lng(handed_[fPackageAmount])));
    line.purchase = money(fPurchase);
    line.trade = money(fTrade);
    line.retail = money(fRetail);
    line.rate = text(fRate);
    line.firmId = text(fFirm);
    auto firm = firmNames_.constFind(line.firmId);
    if (firm == firmNames_.cend())
        firm = firmNames_.insert(line.firmId, GetPhamSupplierName(line.firmId));
    line.firmName = *firm;
    line.batchNo = text(fBatchNo);
    line.expiry = recordTime(QVariant(row.Date(handed_[fExpire])));
    line.location = text(fLocation);
    line.shortSupply = text(fSupply) == QLatin1String("1");

    // A line whose worth, or whose worth added, is past what the money
    // holds is left out of its total, noted as its price's field.
    const Currency quantity = amountOf(line.quantity);
    const auto addWorth = [&](Currency& total, int price, Currency priceValue) {
        const auto where = [&] { return row.place(handed_[size_t(price)]); };
        std::optional<Currency> worth;
        try {
            worth = quantity * priceValue;
        } catch (const AppError& e) {
            noteStoredFault(e, where(), storedWorthText(priceValue, quantity));
        }
        if (worth)
            if (const std::optional<Currency> added = storedSum(where, total, *worth))
                total = *added;
    };
    addWorth(retailTotal, fRetail, line.retail);
    addWorth(purchaseTotal, fPurchase, line.purchase);
    lines_.push_back(std::move(line));
}

QString StockLines::cellText(const StockLine& line, int col)
{
    const Currency packageAmount = amountOf(line.packageAmount);
    switch (col) {
    case 1: return line.nameShown ? line.name : QString();
    case 2: return line.medicare;
    case 3: return line.phamSpec;
    case 4: return line.unit;
    case 5: return line.batchTime;
    case 6: return line.packageSpecShown ? line.packageSpec : QString();
    case 7: return line.packageUnit;
    case 8: return numberText(line.quantity);
    case 9: return numberText(line.packSpec1);
    case 10: return line.packUnit1;
    case 11: return numberText(line.packSpec2);
    case 12: return line.packUnit2;
    case 13: return numberText(line.packageAmount);
    case 14:
        // A drug without a package amount has no packages to count: 0, not
        // an error that would end the list at that line.
        if (packageAmount == Currency())
            return QStringLiteral("0");
        return CStr(amountOf(line.quantity).toDouble() / packageAmount.toDouble());
    case 15: return (packageAmount * line.purchase).toString();
    case 16: return (packageAmount * line.trade).toString();
    case 17: return (packageAmount * line.retail).toString();
    case 18: return line.rate + QLatin1Char('%');
    case 19: return line.firmName;
    case 20: return line.batchNo;
    case ExpiryCol: return shownTimeText(line.expiry, u"yyyy-MM-dd");
    case 22: return line.location;
    case 23: return line.firmId;
    case 24: return (amountOf(line.quantity) * line.purchase).toString();
    default: return QString();
    }
}

QString retailTotalText(const Currency& total)
{
    return QStringLiteral("零售金额合计: ") + Format(QVariant::fromValue(total.toDouble()), QStringLiteral("##,###,##0.00"));
}

QString purchaseTotalText(const Currency& total)
{
    return QStringLiteral("进价金额合计 ") + Format(QVariant::fromValue(total.toDouble()), QStringLiteral("##,###,##0.00"));
}
