/*
 * Finds a clinic item of one class by its typed input code, through the shared pinyin lookup over
 * hiscomm.dbo.clinic_item, and leaves the chosen item's code and name in ItemCode and ItemName.
 */
#include "servers/LocalClinicNameInput.h"

#include "servers/PinyinLookup.h"

QString LocalClinicNameInput::progId() const { return QString::fromLatin1(ProgId); }

bool LocalClinicNameInput::FindByPym(const QString& classLetter, const QString& typed,
                                     const QString& folder, const QString& dictionaryPath)
{
    Q_UNUSED(folder);
    Q_UNUSED(dictionaryPath);
    // Cleared first, so a lookup that finds nothing returns false with both fields empty rather
    // than holding the previous item.
    ItemCode.clear();
    ItemName.clear();
    const auto entry = PinyinLookup::findClassItem(QStringLiteral("hiscomm.dbo.clinic_item"),
                                                   QStringLiteral("input_code, item_code"), classLetter, typed,
                                                   QStringLiteral("选择诊疗项目"));
    if (!entry)
        return false;
    ItemCode = entry->code;
    ItemName = entry->name;
    return true;
}
