#include "pharmacy/StockLines.h"

#include "core/Dictionaries.h"
#include "db/Recordset.h"
#include "platform/VbValue.h"

#include <QVariant>

namespace {

Currency amount(const Recordset& rs, const char* name)
{
    return Currency::fromDouble(Val(fieldTextOrEmpty(rs, QString::fromLatin1(name))));
}

} // namespace

QString fieldTextOrEmpty(const Recordset& rs, const QString& name)
{
    const QVariant value = rs.Fields(name).Value();
    return value.isNull() ? QString() : CStr(value);
}

StockLines::Line StockLines::next(const Recordset& rs)
{
    auto text = [&](const char* name) { return fieldTextOrEmpty(rs, QString::fromLatin1(name)); };
    Line line;
    line.cells.resize(Cols);
    QStringList& c = line.cells;

    const QString name = text("pham_name");
    const QString packageSpec = text("Package_Spec");
    if (name != lastName_) {
        c[1] = name;
        c[6] = packageSpec;
    } else if (packageSpec != lastPackageSpec_) {
        c[6] = packageSpec;
    }
    lastName_ = name;
    lastPackageSpec_ = packageSpec;

    const Currency quantity = amount(rs, "Quantity");
    const Currency packageAmount = amount(rs, "Package_Amount");
    const Currency purchase = amount(rs, "Purchase_price");
    const Currency retail = amount(rs, "Retail_Price");

    c[2] = text("medicare_class");
    c[3] = text("pham_spec");
    c[4] = text("Pham_Unit");
    c[5] = text("batch_time");
    c[7] = text("Package_Unit");
    c[8] = text("Quantity");
    c[9] = text("Pack_spec1");
    c[10] = text("Pack_unit1");
    c[11] = text("Pack_Spec2");
    c[12] = text("Pack_Unit2");
    c[13] = text("Package_Amount");
    // A drug without a package amount has no packages to count: 0, not an
    // error that would end the list at that line.
    c[14] = packageAmount == Currency() ? QStringLiteral("0")
                                        : CStr(quantity.toDouble() / packageAmount.toDouble());
    c[15] = (packageAmount * purchase).toString();
    c[16] = (packageAmount * amount(rs, "trade_price")).toString();
    c[17] = (packageAmount * retail).toString();
    c[18] = text("pr_rate") + QLatin1Char('%');
    c[19] = GetPhamSupplierName(text("firm_ID"));
    c[20] = text("Batch_no");
    c[21] = Format(rs.Fields(QStringLiteral("Expire_date")).Value(), QStringLiteral("yyyy-mm-dd"));
    c[22] = text("location");
    c[23] = text("firm_ID");
    c[24] = (quantity * purchase).toString();

    line.shortSupply = text("supply_Ind") == QLatin1String("1");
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
