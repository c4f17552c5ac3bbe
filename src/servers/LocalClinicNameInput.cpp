#include "servers/LocalClinicNameInput.h"

#include "db/Connection.h"
#include "servers/PinyinLookup.h"

QString LocalClinicNameInput::progId() const { return QString::fromLatin1(ProgId); }

bool LocalClinicNameInput::FindByPym(const QString& classLetter, const QString& typed,
                                     const QString& folder, const QString& dictionaryPath)
{
    Q_UNUSED(folder);
    Q_UNUSED(dictionaryPath);
    ItemCode.clear();
    ItemName.clear();
    if (typed.trimmed().isEmpty())
        return false;
    Recordset rs = Database::connection().execute(
        QStringLiteral("select item_code, item_name, input_code from hiscomm.dbo.clinic_item"
                       " where item_class = ? and (input_code like ? escape '\\'"
                       " or item_code like ? escape '\\' or item_name like ? escape '\\')"
                       " order by input_code, item_code"),
        {classLetter.trimmed(), PinyinLookup::prefixPattern(typed), PinyinLookup::prefixPattern(typed),
         PinyinLookup::containsPattern(typed)});
    std::vector<PinyinLookup::Entry> found;
    for (; !rs.Eof(); rs.MoveNext())
        found.push_back({rs["item_code"].toString(), rs["item_name"].toString(),
                         rs["input_code"].toString(), QVariant()});
    rs.Close();
    const auto entry = PinyinLookup::settle(PinyinLookup::ordered(std::move(found), typed),
                                            QStringLiteral("选择诊疗项目"));
    if (!entry)
        return false;
    ItemCode = entry->code;
    ItemName = entry->name;
    return true;
}
