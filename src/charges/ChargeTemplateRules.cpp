/*
 * Converts a charge template's items between the texts the maintenance and picker grids show and
 * the fields kept behind those grids. It also builds and splits the "number|department|code" tag a
 * template's list row carries, builds the class drop-down list, and turns edited lines into the
 * items a save sends. Picker columns are mapped onto maintenance columns through one fixed table,
 * so both grids read and write a line's parts through the same two functions. Typed prices and
 * amounts go through readTypedPrice and readTypedQuantity; a text either one refuses leaves the
 * field as it was.
 */
#include "charges/ChargeTemplateRules.h"

#include "core/Dictionaries.h"
#include "core/TypedQuantity.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/FlexGridOps.h"
#include "platform/VbValue.h"

#include <iterator>
#include <optional>


// The parts are appended byte for byte with "|" between them and nothing escaped, so "12", "0301"
// and "hlf" give "12|0301|hlf".
void appendTemplateTag(std::string& tag, QByteArrayView templeNo, QByteArrayView makeDept, QByteArrayView inputCode)
{
    tag.append(templeNo.data(), size_t(templeNo.size()));
    tag += '|';
    tag.append(makeDept.data(), size_t(makeDept.size()));
    tag += '|';
    tag.append(inputCode.data(), size_t(inputCode.size()));
}

// Builds the tag in a fresh buffer and decodes the whole of it as UTF-8.
QString makeTemplateTag(QByteArrayView templeNo, QByteArrayView makeDept, QByteArrayView inputCode)
{
    std::string tag;
    appendTemplateTag(tag, templeNo, makeDept, inputCode);
    return QString::fromUtf8(tag.data(), qsizetype(tag.size()));
}

// The second search starts just past the first bar, so every later bar stays in the input code:
// "12|0301|a|b" gives "12", "0301" and "a|b". When the second bar is missing, templeNo has already
// been assigned before the throw.
void SplitTemplateTag(QString& templeNo, QString& makeDept, QString& inputCode, const QString& tag)
{
    const qsizetype first = tag.indexOf(u'|');
    if (first < 0)
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(), QStringLiteral("无效的过程调用或参数"));
    templeNo = tag.left(first);
    const qsizetype second = tag.indexOf(u'|', first + 1);
    if (second < 0)
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(), QStringLiteral("无效的过程调用或参数"));
    makeDept = tag.mid(first + 1, second - first - 1);
    inputCode = tag.mid(second + 1);
}

// Each class's one-based position is both its entry key and its value; for classes A and B the
// list is "|#1;A\t1|#2;B\t2". An empty table gives an empty string.
QString classDropDownList(const std::vector<PriceClass>& classes)
{
    QString list;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const QString n = QString::number(i + 1);
        list += QStringLiteral("|#") + n + u';' + classes[i].ClassName + u'\t' + n;
    }
    return list;
}

QString templateMoneyText(Currency amount)
{
    return Format(QVariant::fromValue(amount), QStringLiteral("0.00"));
}

QString templateLineText(const TemplateLine& line, int col)
{
    switch (col) {
    case TemplateCol::No: return line.no;
    case TemplateCol::ClassName: return line.className;
    case TemplateCol::ItemName: return line.itemName;
    case TemplateCol::Spec: return line.itemSpec;
    case TemplateCol::Code: return line.itemCode;
    case TemplateCol::Unit: return line.itemUnit;
    case TemplateCol::ClassCode: return line.classCode;
    case TemplateCol::Price: return shownPrice(line.price);
    case TemplateCol::Amount: return line.amount ? CStr(QVariant(*line.amount)) : QString();
    case TemplateCol::Dept: return line.deptName;
    case TemplateCol::DeptCode: return line.deptCode;
    default: return QString();
    }
}

// A price or amount that its reader refuses still returns true: the column is one the line keeps,
// and only the value is left unchanged.
bool takeTemplateLineText(TemplateLine& line, int col, const QString& text)
{
    switch (col) {
    case TemplateCol::No: line.no = text; break;
    case TemplateCol::ClassName: line.className = text; break;
    case TemplateCol::ItemName: line.itemName = text; break;
    case TemplateCol::Spec: line.itemSpec = text; break;
    case TemplateCol::Code: line.itemCode = text; break;
    case TemplateCol::Unit: line.itemUnit = text; break;
    case TemplateCol::ClassCode: line.classCode = text; break;
    case TemplateCol::Price:
        // A blank price becomes 0, unlike a blank amount, which becomes none.
        if (Trim(text).isEmpty())
            line.price = Currency();
        else if (const PriceReading read = readTypedPrice(text); read.fault == PriceFault::None)
            line.price = read.value;
        break;
    case TemplateCol::Amount:
        // Any number a bill line holds: the save leaves out, and tells, a
        // line of 0 or less.
        if (Trim(text).isEmpty())
            line.amount.reset();
        else if (const QuantityReading read = readTypedQuantity(text, true); read.fault == QuantityFault::None)
            line.amount = read.value;
        break;
    case TemplateCol::Dept: line.deptName = text; break;
    case TemplateCol::DeptCode: line.deptCode = text; break;
    default: return false;
    }
    return true;
}

namespace {

// The maintenance grid's column of each picker column that shows a part of
// the item's line; -1 for the tick and the total.
constexpr int kLineColumn[] = {
    -1, TemplateCol::ClassName, TemplateCol::ItemName, TemplateCol::Spec, TemplateCol::Code, TemplateCol::Unit,
    -1, TemplateCol::Amount, TemplateCol::ClassCode, TemplateCol::Dept, TemplateCol::DeptCode,
};

// Any column outside the table maps to -1, just as the tick and the total do. For example, picker
// column 7 (Amount) maps to TemplateCol::Amount, which is 8.
int lineColumn(int col)
{
    return col >= 0 && col < int(std::size(kLineColumn)) ? kLineColumn[col] : -1;
}

}  // namespace

// The tick and the total are answered before the table is consulted, because neither of them is
// part of the line.
QString pickerItemText(const PickerItem& item, int col)
{
    if (col == PickCol::Tick)
        return item.ticked ? QStringLiteral("1") : QStringLiteral("0");
    if (col == PickCol::Total)
        return item.total ? templateMoneyText(*item.total) : QString();
    const int lineCol = lineColumn(col);
    return lineCol < 0 ? QString() : templateLineText(item.line, lineCol);
}

// The Total column maps to -1, so typing into it returns false and changes nothing.
bool takePickerItemText(PickerItem& item, int col, const QString& text)
{
    if (col == PickCol::Tick) {
        item.ticked = isTickedText(text);
        return true;
    }
    const int lineCol = lineColumn(col);
    return lineCol >= 0 && takeTemplateLineText(item.line, lineCol, text);
}

// The class name and code, and the line's number, are left untouched.
void clearTemplateItem(TemplateLine& line)
{
    for (QString* part : {&line.itemName, &line.itemCode, &line.itemSpec, &line.itemUnit, &line.deptName,
                          &line.deptCode})
        part->clear();
    line.price = Currency();
    line.amount = 1;
}

// The blank-code test runs first, so a line without an item is skipped silently, whatever its
// amount. A missing amount counts as 0, and `!(amount > 0)` rejects it along with any negative
// amount or NaN. Row numbers are one-based: lines[1] named " 拆线 " with amount 0 reports "第2行 拆线:
// 数量不大于0". The amount is narrowed to float for the item.
TemplateItems templateItemsOf(const std::vector<TemplateLine>& lines, QStringList* notStored)
{
    TemplateItems items;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TemplateLine& line = lines[i];
        const double amount = line.amount.value_or(0);
        if (Trim(line.itemCode).isEmpty())
            continue;
        if (!(amount > 0)) {
            if (notStored)
                notStored->append(QStringLiteral("第%1行 %2: 数量不大于0").arg(i + 1).arg(Trim(line.itemName)));
            continue;
        }
        TemplateItem item;
        item.itemClass = line.classCode;
        item.itemCode = line.itemCode;
        item.itemName = line.itemName;
        item.itemSpec = line.itemSpec;
        item.itemUnit = line.itemUnit;
        item.performed = line.deptCode;
        item.price = line.price;
        item.amount = float(amount);
        items.push_back(item);
    }
    return items;
}
