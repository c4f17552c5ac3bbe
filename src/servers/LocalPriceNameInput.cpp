/*
 * Finds one price item of the given class by typed text through PinyinLookup::findClassItem over
 * the price list. When several match, the user chooses from a list under the given title. Both
 * results are cleared first, so a false return leaves them empty.
 */
#include "servers/LocalPriceNameInput.h"

#include "servers/PinyinLookup.h"

QString LocalPriceNameInput::progId() const { return QString::fromLatin1(ProgId); }

bool LocalPriceNameInput::FindByPym(const QString& itemClass, const QString& typed,
                                    const QString& folder, const QString& dictionaryPath)
{
    Q_UNUSED(folder);
    Q_UNUSED(dictionaryPath);
    ItemCode.clear();
    ItemName.clear();
    const auto entry = PinyinLookup::findClassItem(QStringLiteral("hiscomm.dbo.price_list"),
                                                   QStringLiteral("input_code, item_code, item_spec"), itemClass, typed,
                                                   QStringLiteral("选择收费项目"));
    if (!entry)
        return false;
    ItemCode = entry->code;
    ItemName = entry->name;
    return true;
}
