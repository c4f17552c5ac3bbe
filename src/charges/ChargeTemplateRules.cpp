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

QString templateMoneyText(Currency amount)
{
    return Format(QVariant::fromValue(amount), QStringLiteral("0.00"));
}

TemplateItems templateItemsOf(int rows, const std::function<QString(int row, int col)>& cell,
                              QStringList* notStored)
{
    TemplateItems items;
    for (int r = 1; r < rows; ++r) {
        const double amount = Val(cell(r, TemplateCol::Amount));
        if (Trim(cell(r, TemplateCol::Code)).isEmpty())
            continue;
        if (!(amount > 0)) {
            if (notStored)
                notStored->append(QStringLiteral("第%1行 %2: 数量不大于0")
                                      .arg(r)
                                      .arg(Trim(cell(r, TemplateCol::ItemName))));
            continue;
        }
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
