/*
 * Loads the charge classes from the price-item server and turns what is typed into a class cell
 * into a position in that list: digits and letters in the order editors, numbers or names in the
 * charge sheet. Every chooser answers an index into the vector it is given, or nullopt, so the
 * caller must use that index with the same ChargeClasses it passed in. Codes are turned back into
 * names by a linear search.
 */
#include "core/PriceClasses.h"

#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/TarvelloDicts.h"

#include <cmath>

namespace {

// A null field reads as empty text: the class table is filled by hand at
// some hospitals and a class without a name must still load.
QString fieldText(const Recordset& rs, const QString& field)
{
    const QVariant v = rs[field];
    return v.isValid() && !v.isNull() ? CStr(v) : QString();
}

// Takes the whole part of an index that has already been rounded, and refuses it when it is
// negative or at or past count: with 3 classes, 3.0 and -1.0 both give nullopt.
std::optional<std::size_t> classAt(double index, std::size_t count)
{
    if (index < 0 || index >= double(count))
        return std::nullopt;
    return std::size_t(index);
}

}  // namespace

ChargeClasses loadChargeClasses()
{
    ChargeClasses classes;
    auto items = createOrRaise<PriceItems>(QStringLiteral("LoadChargeClasses"));
    Recordset rs = items->FindAll();
    // Each entry is the name, then the code, in the order the recordset yields them; the recordset
    // is closed only once the loop has reached its end.
    for (; !rs.Eof(); rs.MoveNext())
        classes.push_back({fieldText(rs, QStringLiteral("class_Name")), fieldText(rs, QStringLiteral("class_code"))});
    rs.Close();
    return classes;
}

QString chargeClassHint(const ChargeClasses& classes)
{
    QStringList entries;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const int position = int(i) + 1;
        // Position 10 shows as "A" and 11 as "B", following the character codes from "A" on.
        const QChar key = position <= 9 ? QChar(u'0' + position) : QChar(position + 55);
        entries << QString(key) + u'.' + classes[i].ClassName;
    }
    return entries.join(u' ');
}

std::optional<std::size_t> typedChargeClass(const QString& typed, const ChargeClasses& classes)
{
    const QString text = UCase(typed);
    if (IsNumeric(text)) {
        const double number = CDbl(text);
        if (number < 1 || number > 9)
            return std::nullopt;
        // The editors round the index, not the number: 2.5 is the third class.
        return classAt(std::nearbyint(number - 1), classes.size());
    }
    // Letters exist only past the ninth class. With twelve classes the last letter is "C", and "A"
    // maps to index 9.
    if (classes.size() < 10)
        return std::nullopt;
    const QString last(QChar(int(classes.size()) + 55));
    if (text.isEmpty() || text < QLatin1String("A") || text > last)
        return std::nullopt;
    return std::size_t(text.at(0).unicode() - 65 + 9);
}

std::optional<std::size_t> numberedOrNamedClass(const QString& typed, const ChargeClasses& classes)
{
    if (typed.isEmpty())
        return std::nullopt;
    const double number = Val(typed);
    // A number such as 0.5, or a negative one, is not 0 and below 1, so the next check refuses it.
    // A text that Val reads as 0 falls through to the search by name.
    if (number >= 1)
        return classAt(std::nearbyint(number) - 1, classes.size());
    if (number != 0)
        return std::nullopt;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (classes[i].ClassName == typed)
            return i;
    }
    return std::nullopt;
}

QString chargeClassName(const ChargeClasses& classes, const QString& code)
{
    for (const PriceClass& c : classes) {
        if (c.ClassCode == code)
            return c.ClassName;
    }
    return QString();
}

bool isDrugChargeClass(const QString& classCode)
{
    return classCode == QLatin1String("A") || classCode == QLatin1String("B");
}
