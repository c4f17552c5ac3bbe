#include "pharmacy/StockLines.h"

#include "core/Dictionaries.h"
#include "db/Recordset.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"

#include <QDateTime>
#include <QVariant>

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

} // namespace

StockLines::StockLines() : fields_(kStockFieldNames) {}

namespace {

// An amount of a line: the field's number as the stock server gives it
// (money, a whole number or a number), else the leading number of its text;
// none counts as 0.
Currency amountOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::LongLong:
        return Currency::fromInteger(*static_cast<const qlonglong*>(v.constData()));
    case QMetaType::Int:
        return Currency::fromInteger(*static_cast<const int*>(v.constData()));
    case QMetaType::Double:
        return Currency::fromDouble(*static_cast<const double*>(v.constData()));
    default:
        break;
    }
    if (v.isNull())
        return Currency();
    if (v.typeId() == qMetaTypeId<Currency>())
        return v.value<Currency>();
    return Currency::fromDouble(Val(CStr(v)));
}

// A day as yyyy-MM-dd, written digit by digit: QDate's own formatting goes
// through the locale's calendar for each of thousands of lines.
QString dayText(const QDate& day)
{
    if (!day.isValid() || day.year() < 1000 || day.year() > 9999)
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    char16_t text[10];
    auto put = [&](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, day.year(), 4);
    text[4] = u'-';
    put(5, day.month(), 2);
    text[7] = u'-';
    put(8, day.day(), 2);
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

} // namespace

namespace {

// The fields of the line being read: of the record a set stands on, or of a
// line handed over.
struct SetFields
{
    const RowFields& fields;
    const QVariant& value(int field) const { return fields.value(field); }
    QString text(int field) const { return fields.text(field); }
};

struct HandedFields
{
    RowShape::ShapedRow& row;
    const std::vector<int>& at;
    QVariant value(int field) const { return row.Value(at[size_t(field)]); }
    QString text(int field) const { return row.Text(at[size_t(field)]); }
};

} // namespace

template <class Fields>
const QString& StockLines::numberText(const Fields& fields, int field)
{
    const QVariant& v = fields.value(field);
    switch (v.typeId()) {
    case QMetaType::Double:
        return numbers_.of({QMetaType::Double, bitsOf(*static_cast<const double*>(v.constData()))},
                           [&] { return CStr(v); });
    case QMetaType::LongLong:
        return numbers_.of({QMetaType::LongLong, quint64(*static_cast<const qlonglong*>(v.constData()))},
                           [&] { return CStr(v); });
    default:
        text_ = textOrEmpty(v);
        return text_;
    }
}

StockLines::Line StockLines::next(const Recordset& rs)
{
    fields_.read(rs);
    return make(SetFields{fields_});
}

void StockLines::fieldsOf(const QStringList& names)
{
    handed_ = RowShape::fieldPositions(names, kStockFieldNames);
    usableQuantity_ = Recordset(names, {}).columnIndex(QStringLiteral("Usable_Quantity"));
}

StockLines::Line StockLines::next(RowShape::ShapedRow& row)
{
    // A value the lines do not show still fails the query as the set would.
    if (usableQuantity_ >= 0)
        row.Value(usableQuantity_);
    return make(HandedFields{row, handed_});
}

template <class Fields>
StockLines::Line StockLines::make(const Fields& fields)
{
    auto text = [&](StockField f) { return fields.text(f); };
    auto amount = [&](StockField f) { return amountOf(fields.value(f)); };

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
    c[8] = numberText(fields, fQuantity);
    c[9] = numberText(fields, fPackSpec1);
    c[10] = text(fPackUnit1);
    c[11] = numberText(fields, fPackSpec2);
    c[12] = text(fPackUnit2);
    c[13] = numberText(fields, fPackageAmount);
    // A drug without a package amount has no packages to count: 0, not an
    // error that would end the list at that line.
    if (packageAmount == Currency()) {
        c[14] = QStringLiteral("0");
    } else {
        const double packages = quantity.toDouble() / packageAmount.toDouble();
        c[14] = packages_.of(bitsOf(packages), [&] { return CStr(packages); });
    }
    c[15] = (packageAmount * purchase).toString();
    c[16] = (packageAmount * amount(fTrade)).toString();
    c[17] = (packageAmount * retail).toString();
    const QVariant& rate = fields.value(fRate);
    if (rate.typeId() == QMetaType::Double)
        c[18] = rates_.of(bitsOf(*static_cast<const double*>(rate.constData())),
                          [&] { return text(fRate) + QLatin1Char('%'); });
    else
        c[18] = text(fRate) + QLatin1Char('%');
    c[23] = text(fFirm);
    if (c[23] != lastFirm_) {
        lastFirm_ = c[23];
        lastFirmName_ = GetPhamSupplierName(c[23]);
    }
    c[19] = lastFirmName_;
    c[20] = text(fBatchNo);
    const QVariant& expire = fields.value(fExpire);
    if (expire.typeId() == QMetaType::QDateTime) {
        const QDate day = static_cast<const QDateTime*>(expire.constData())->date();
        c[21] = days_.of(day.toJulianDay(), [&] { return dayText(day); });
    } else {
        c[21] = Format(expire, QStringLiteral("yyyy-mm-dd"));
    }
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
