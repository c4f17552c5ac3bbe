#include "charges/ChargeTemplateRules.h"

#include "core/Dictionaries.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/VbValue.h"


void appendTemplateTag(std::string& tag, QByteArrayView templeNo, QByteArrayView makeDept, QByteArrayView inputCode)
{
    tag.append(templeNo.data(), size_t(templeNo.size()));
    tag += '|';
    tag.append(makeDept.data(), size_t(makeDept.size()));
    tag += '|';
    tag.append(inputCode.data(), size_t(inputCode.size()));
}

QString makeTemplateTag(QByteArrayView templeNo, QByteArrayView makeDept, QByteArrayView inputCode)
{
    std::string tag;
    appendTemplateTag(tag, templeNo, makeDept, inputCode);
    return QString::fromUtf8(tag.data(), qsizetype(tag.size()));
}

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

QString classDropDownList(const std::vector<PriceClass>& classes)
{
    QString list;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const QString n = QString::number(i + 1);
        list += QStringLiteral("|#") + n + u';' + classes[i].ClassName + u'\t' + n;
    }
    return list;
}

QString templatePriceText(Currency price)
{
    // An amount's four decimals are exact: rounded to two, half away from
    // zero, as Format rounds the same decimals read from its double. Format
    // itself, with its pattern read anew for each of a template's rows, is
    // left the amounts whose double has more digits than an amount's 15.
    const qint64 raw = price.raw();
    if (raw < 0 || raw >= 1'000'000'000'000'000)
        return Format(CDbl(QVariant::fromValue(price)), QStringLiteral("###.##"));
    const qint64 cents = (raw + 50) / 100;
    char16_t text[24];
    int n = sizeof text / sizeof *text;
    const int fraction = int(cents % 100);
    if (fraction % 10)
        text[--n] = char16_t(u'0' + fraction % 10);
    if (fraction)
        text[--n] = char16_t(u'0' + fraction / 10);
    text[--n] = u'.';
    for (qint64 whole = cents / 100; whole > 0; whole /= 10)
        text[--n] = char16_t(u'0' + whole % 10);
    return QString(reinterpret_cast<const QChar*>(text + n), qsizetype(sizeof text / sizeof *text) - n);
}

TemplateItems templateItemsOf(int rows, const std::function<QString(int row, int col)>& cell)
{
    TemplateItems items;
    for (int r = 1; r < rows; ++r) {
        const double amount = Val(cell(r, TemplateCol::Amount));
        if (!(amount > 0) || Trim(cell(r, TemplateCol::Code)).isEmpty())
            continue;
        TemplateItem item;
        item.itemClass = cell(r, TemplateCol::ClassCode);
        item.itemCode = cell(r, TemplateCol::Code);
        item.itemName = cell(r, TemplateCol::ItemName);
        item.itemSpec = cell(r, TemplateCol::Spec);
        item.itemUnit = cell(r, TemplateCol::Unit);
        item.performed = cell(r, TemplateCol::DeptCode);
        item.price = float(Val(cell(r, TemplateCol::Price)));
        item.amount = float(amount);
        items.push_back(item);
    }
    return items;
}
