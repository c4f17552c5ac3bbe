#include "pharmacy/StockLines.h"

#include "core/Dictionaries.h"
#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/GridLines.h"
#include "platform/VbValue.h"
#include "servers/RowShape.h"

#include <QDateTime>
#include <QVariant>

#include <cmath>
#include <optional>
#include <type_traits>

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

// The same of a number read as such.
Currency amountOf(double v) { return Currency::fromDouble(v); }
Currency amountOf(qlonglong v) { return Currency::fromInteger(v); }

// A day of a year from 1000 to 9999 as yyyy-MM-dd, written digit by digit
// into `text` (10 characters): QDate's own formatting goes through the
// locale's calendar for each of thousands of lines.
void writeDay(int year, int month, int day, char16_t* text)
{
    auto put = [&](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            text[at + i] = char16_t(u'0' + value % 10);
    };
    put(0, year, 4);
    text[4] = u'-';
    put(5, month, 2);
    text[7] = u'-';
    put(8, day, 2);
}

QString dayText(const QDate& day)
{
    if (!day.isValid() || day.year() < 1000 || day.year() > 9999)
        return day.toString(QStringLiteral("yyyy-MM-dd"));
    char16_t text[10];
    writeDay(day.year(), day.month(), day.day(), text);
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
    const QVariant& number(int field) const { return value(field); }
    const QVariant& whole(int field) const { return value(field); }
    QString text(int field) const { return fields.text(field); }
    bool utf8(int, QByteArrayView&) const { return false; }
    void addText(GridLines& lines, int field) const { lines.add(text(field)); }
    // Whether the field's text differs from `last`, which becomes it.
    template <class Last>
    bool differs(int field, Last& last) const
    {
        QString now = text(field);
        if (now == last.text())
            return false;
        last.setText(std::move(now));
        return true;
    }
    Currency price(int field) const { return amountOf(value(field)); }
    bool one(int field) const { return text(field) == QLatin1String("1"); }
    // A day's field: the digits of its stored text (see
    // DateText::StoredDateDigits), else `date` where it is a date-time,
    // else `other` the value itself.
    std::optional<quint64> day(int field, QDateTime& date, const QVariant*& other) const
    {
        const QVariant& v = value(field);
        if (v.metaType() == QMetaType::fromType<DateText::StoredDigits>())
            return static_cast<const DateText::StoredDigits*>(v.constData())->digits;
        if (v.typeId() == QMetaType::QDateTime)
            date = *static_cast<const QDateTime*>(v.constData());
        else
            other = &v;
        return std::nullopt;
    }
};

struct HandedFields
{
    RowShape::ShapedRow& row;
    const std::vector<int>& at;
    QVariant value(int field) const { return row.Value(at[size_t(field)]); }
    // Its quantities, pack sizes and rate are numbers and its package
    // amount a whole number: read as such, without the value shaped and
    // copied on the way, nor a value made of them.
    double number(int field) const { return row.Dbl(at[size_t(field)]); }
    qlonglong whole(int field) const { return row.Lng(at[size_t(field)]); }
    QString text(int field) const { return row.Text(at[size_t(field)]); }
    // The bytes text() makes its text of, where the connection hands them.
    bool utf8(int field, QByteArrayView& out) const { return row.Utf8(at[size_t(field)], out); }
    // A text shown as it is: decoded from the cell's bytes straight into
    // the line where the connection hands them, else as Text makes it.
    void addText(GridLines& lines, int field) const
    {
        if (QByteArrayView bytes; row.Utf8(at[size_t(field)], bytes) && lines.addUtf8(bytes))
            return;
        lines.add(text(field));
    }
    // The same bytes as the line before's are the same text, and other
    // well-formed bytes another text. Other bytes may still decode to the
    // same (a malformed sequence, a Null beside an empty text, a leading
    // byte-order mark), so their text decides.
    template <class Last>
    bool differs(int field, Last& last) const
    {
        QByteArrayView bytes;
        if (!row.Utf8(at[size_t(field)], bytes)) {
            last.forgetBytes();
            QString now = text(field);
            if (now == last.text())
                return false;
            last.setText(std::move(now));
            return true;
        }
        if (last.sameBytes(bytes))
            return false;
        const bool wellFormed = !bytes.startsWith("\xEF\xBB\xBF") && bytes.isValidUtf8();
        if (wellFormed && last.wellFormed()) {
            last.setBytes(bytes, true);
            return true;
        }
        const QString before = last.text();
        // Kept before the text is read: the bytes last only until then.
        last.setBytes(bytes, wellFormed);
        QString now = text(field);
        const bool differs = now != before;
        last.setText(std::move(now));
        return differs;
    }
    // The server gives its prices as money: read as such, without a value
    // made of each.
    Currency price(int field) const { return row.Cur(at[size_t(field)]); }
    // Its mark of short supply is a whole number: the number's text is "1"
    // where the number is 1.
    bool one(int field) const { return row.Lng(at[size_t(field)]) == 1; }
    // Its days are date-times, or their stored digits: read without the
    // value shaped and copied.
    std::optional<quint64> day(int field, QDateTime& date, const QVariant*&) const
    {
        return row.DateOrDigits(at[size_t(field)], date);
    }
};

} // namespace

// A number as its value shows: a whole one (a whole double within plain
// digits' range too) by its digits, another as CStr gives it, found among
// those made before; a text or Null as it is.
void StockLines::addNumber(GridLines& lines, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        addNumber(lines, *static_cast<const double*>(value.constData()));
        return;
    case QMetaType::LongLong:
        addNumber(lines, qlonglong(*static_cast<const qlonglong*>(value.constData())));
        return;
    default:
        lines.add(textOrEmpty(value));
    }
}

// Digits are written where the line keeps them (at most 20 of a 64-bit
// number), without a copy on the way: a pharmacy's lines hold four numbers
// and four amounts each.
void StockLines::addNumber(GridLines& lines, double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        lines.addWhole(qint64(value));
    else
        lines.add(numbers_.of({QMetaType::Double, bitsOf(value)}, [&] { return CStr(QVariant(value)); }));
}

void StockLines::addNumber(GridLines& lines, qlonglong value)
{
    lines.addWhole(value);
}

void StockLines::next(const Recordset& rs, GridLines& lines)
{
    fields_.read(rs);
    make(SetFields{fields_}, lines);
}

void StockLines::fieldsOf(const QStringList& names)
{
    handed_ = RowShape::fieldPositions(names, kStockFieldNames);
    usableQuantity_ = Recordset(names, {}).columnIndex(QStringLiteral("Usable_Quantity"));
}

void StockLines::next(RowShape::ShapedRow& row, GridLines& lines)
{
    // A value the lines do not show still fails the query as the set would.
    if (usableQuantity_ >= 0)
        row.Lng(usableQuantity_);
    make(HandedFields{row, handed_}, lines);
}

namespace {

// An amount's text written straight into the line, without a string of its own.
void addAmount(GridLines& lines, const Currency& amount)
{
    lines.cellWritten(size_t(amount.toChars(lines.cellRoom(Currency::TextChars))));
}

// An empty cell, without the general copy.
void addEmpty(GridLines& lines)
{
    lines.cellRoom(0);
    lines.cellWritten(0);
}

} // namespace

const QString& StockLines::LastText::text()
{
    if (!made_) {
        text_ = QString::fromUtf8(bytes_.data(), qsizetype(bytes_.size()));
        made_ = true;
    }
    return text_;
}

void StockLines::LastText::setText(QString text)
{
    text_ = std::move(text);
    made_ = true;
}

void StockLines::LastText::setBytes(QByteArrayView bytes, bool wellFormed)
{
    bytes_.assign(bytes.data(), size_t(bytes.size()));
    hasBytes_ = true;
    wellFormed_ = wellFormed;
    made_ = false;
}

void StockLines::LastText::forgetBytes()
{
    text();
    hasBytes_ = false;
}

void StockLines::LastText::addTo(GridLines& lines)
{
    // Well-formed bytes decode to the text the row's reading makes of them.
    if (made_ || !lines.addUtf8(QByteArrayView(bytes_)))
        lines.add(text());
}

template <class Fields>
const StockLines::Firm& StockLines::firmOf(const Fields& fields)
{
    // The same bytes are the same text; the text is made of them only the
    // first time.
    QByteArrayView bytes;
    if (fields.utf8(fFirm, bytes)) {
        for (const Firm& f : firms_)
            if (QByteArrayView(f.bytes) == bytes)
                return f;
        if (firms_.size() < kFirmsKept) {
            QString id = QString::fromUtf8(bytes);
            Firm& made = firms_.emplace_back(Firm{std::string(bytes.data(), size_t(bytes.size())), id, QString()});
            made.name = firmNames_.of(id, [&] { return GetPhamSupplierName(id); });
            return made;
        }
    }
    firm_.id = fields.text(fFirm);
    firm_.name = firmNames_.of(firm_.id, [&] { return GetPhamSupplierName(firm_.id); });
    return firm_;
}

template <class Fields>
void StockLines::make(const Fields& fields, GridLines& lines)
{
    auto text = [&](StockField f) { return fields.text(f); };
    auto addText = [&](StockField f) { fields.addText(lines, f); };

    const bool nameShown = fields.differs(fName, lastName_);
    const bool packageSpecShown = fields.differs(fPackageSpec, lastPackageSpec_) || nameShown;

    // Each of the two is read once, for its amount and its text.
    const auto& quantityValue = fields.number(fQuantity);
    const auto& packageAmountValue = fields.whole(fPackageAmount);
    const Currency quantity = amountOf(quantityValue);
    const Currency packageAmount = amountOf(packageAmountValue);
    const Currency purchase = fields.price(fPurchase);
    const Currency retail = fields.price(fRetail);

    // The cells go into the line in the grid's order.
    addEmpty(lines);
    if (nameShown)
        lastName_.addTo(lines);
    else
        addEmpty(lines);
    addText(fMedicare);
    addText(fSpec);
    addText(fUnit);
    addText(fBatchTime);
    if (packageSpecShown)
        lastPackageSpec_.addTo(lines);
    else
        addEmpty(lines);
    addText(fPackageUnit);
    addNumber(lines, quantityValue);
    addNumber(lines, fields.number(fPackSpec1));
    addText(fPackUnit1);
    addNumber(lines, fields.number(fPackSpec2));
    addText(fPackUnit2);
    addNumber(lines, packageAmountValue);
    // A drug without a package amount has no packages to count: 0, not an
    // error that would end the list at that line.
    if (packageAmount == Currency()) {
        lines.add(u"0");
    } else {
        const double packages = quantity.toDouble() / packageAmount.toDouble();
        lines.add(packages_.of(bitsOf(packages), [&] { return CStr(packages); }));
    }
    addAmount(lines, packageAmount * purchase);
    addAmount(lines, packageAmount * fields.price(fTrade));
    addAmount(lines, packageAmount * retail);
    const auto& rate = fields.number(fRate);
    auto rateText = [&] { return text(fRate) + QLatin1Char('%'); };
    if constexpr (std::is_same_v<std::decay_t<decltype(rate)>, double>)
        lines.add(rates_.of(bitsOf(rate), rateText));
    else if (rate.typeId() == QMetaType::Double)
        lines.add(rates_.of(bitsOf(*static_cast<const double*>(rate.constData())), rateText));
    else
        lines.add(rateText());
    const Firm& firm = firmOf(fields);
    lines.add(firm.name);
    addText(fBatchNo);
    QDateTime expireDate;
    const QVariant* expire = nullptr;
    if (const std::optional<quint64> digits = fields.day(fExpire, expireDate, expire)) {
        const quint64 day = *digits / 1000000;
        const int year = int(day / 10000), month = int(day / 100 % 100), dayOfMonth = int(day % 100);
        if (isNoDay(year, month, dayOfMonth)) {
            lines.add(QString());
        } else if (year >= 1000) {
            writeDay(year, month, dayOfMonth, lines.cellRoom(10));
            lines.cellWritten(10);
        } else {
            lines.add(dayText(QDate(year, month, dayOfMonth)));
        }
    } else if (!expire) {
        const QDate day = expireDate.date();
        lines.add(days_.of(day.toJulianDay(), [&] { return isNoDate(expireDate) ? QString() : dayText(day); }));
    } else {
        lines.add(storedDateText(*expire, QStringLiteral("yyyy-mm-dd")));
    }
    addText(fLocation);
    lines.add(firm.id);
    const Currency purchaseValue = quantity * purchase;
    addAmount(lines, purchaseValue);

    lines.endLine(fields.one(fSupply));
    retailTotal += quantity * retail;
    purchaseTotal += purchaseValue;
}

QString retailTotalText(const Currency& total)
{
    return QStringLiteral("零售金额合计: ") + Format(QVariant::fromValue(total.toDouble()), QStringLiteral("##,###,##0.00"));
}

QString purchaseTotalText(const Currency& total)
{
    return QStringLiteral("进价金额合计 ") + Format(QVariant::fromValue(total.toDouble()), QStringLiteral("##,###,##0.00"));
}
