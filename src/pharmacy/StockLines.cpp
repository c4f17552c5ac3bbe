#include "pharmacy/StockLines.h"

#include "core/Dictionaries.h"
#include "db/Recordset.h"
#include "platform/VbValue.h"

#include <QVariant>

QString fieldTextOrEmpty(const Recordset& rs, const QString& name)
{
    const QVariant value = rs.Fields(name).Value();
    return value.isNull() ? QString() : CStr(value);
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

} // namespace

StockLines::Line StockLines::next(const Recordset& rs)
{
    if (columns_.empty()) {
        for (const char* name : kStockFieldNames) {
            const int at = rs.columnIndex(QString::fromLatin1(name));
            if (at < 0)
                rs.Fields(QString::fromLatin1(name));  // raises the missing field's error
            columns_.push_back(at);
        }
    }
    const std::vector<QVariant>& values = rs.currentRowValues();
    auto text = [&](StockField f) {
        const QVariant& v = values[size_t(columns_[f])];
        return v.isNull() ? QString() : CStr(v);
    };
    auto amount = [&](StockField f) { return Currency::fromDouble(Val(text(f))); };

    Line line;
    line.cells.resize(Cols);
    QStringList& c = line.cells;

    const QString name = text(fName);
    const QString packageSpec = text(fPackageSpec);
    if (name != lastName_) {
        c[1] = name;
        c[6] = packageSpec;
    } else if (packageSpec != lastPackageSpec_) {
        c[6] = packageSpec;
    }
    lastName_ = name;
    lastPackageSpec_ = packageSpec;

    const Currency quantity = amount(fQuantity);
    const Currency packageAmount = amount(fPackageAmount);
    const Currency purchase = amount(fPurchase);
    const Currency retail = amount(fRetail);

    c[2] = text(fMedicare);
    c[3] = text(fSpec);
    c[4] = text(fUnit);
    c[5] = text(fBatchTime);
    c[7] = text(fPackageUnit);
    c[8] = text(fQuantity);
    c[9] = text(fPackSpec1);
    c[10] = text(fPackUnit1);
    c[11] = text(fPackSpec2);
    c[12] = text(fPackUnit2);
    c[13] = text(fPackageAmount);
    // A drug without a package amount has no packages to count: 0, not an
    // error that would end the list at that line.
    c[14] = packageAmount == Currency() ? QStringLiteral("0")
                                        : CStr(quantity.toDouble() / packageAmount.toDouble());
    c[15] = (packageAmount * purchase).toString();
    c[16] = (packageAmount * amount(fTrade)).toString();
    c[17] = (packageAmount * retail).toString();
    c[18] = text(fRate) + QLatin1Char('%');
    c[23] = text(fFirm);
    c[19] = GetPhamSupplierName(c[23]);
    c[20] = text(fBatchNo);
    c[21] = Format(values[size_t(columns_[fExpire])], QStringLiteral("yyyy-mm-dd"));
    c[22] = text(fLocation);
    c[24] = (quantity * purchase).toString();

    line.shortSupply = text(fSupply) == QLatin1String("1");
    retailTotal += quantity * retail;
    purchaseTotal += quantity * purchase;
    return line;
}

QString retailTotalText(const Currency& total)
{
    return QStringLiteral("零售金额合计: ") + Format(QVariant::fromValue(total.toDouble()), QStringLiteral("##,###,##0.00"));
}

QString purchaseTotalText(const Currency& total)
{
    return QStringLiteral("进价金额合计 ") + Format(QVariant::fromValue(total.toDouble()), QStringLiteral("##,###,##0.00"));
}
