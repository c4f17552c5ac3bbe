#include "servers/LocalPhamNameInput.h"

#include "db/Connection.h"
#include "servers/PinyinLookup.h"

QString LocalPhamNameInput::progId() const { return QString::fromLatin1(ProgId); }

bool LocalPhamNameInput::FindByPym(const QString& typed, const QString& folder)
{
    Q_UNUSED(folder);
    ItemCode.clear();
    ItemName.clear();
    Alias = 0;
    if (typed.trimmed().isEmpty())
        return false;
    Recordset rs = Database::connection().execute(
        QStringLiteral("select pham_code, pham_name, input_code, std_indicator"
                       " from phamstorenew.dbo.pham_name_dict"
                       " where input_code like ? escape '\\' or pham_code like ? escape '\\'"
                       " or pham_name like ? escape '\\'"
                       " order by input_code, pham_code, std_indicator desc"),
        {PinyinLookup::prefixPattern(typed), PinyinLookup::prefixPattern(typed),
         PinyinLookup::containsPattern(typed)});
    std::vector<PinyinLookup::Entry> found;
    for (; !rs.Eof(); rs.MoveNext()) {
        // A name that is not marked as the drug's own counts as an alias.
        const bool own = rs["std_indicator"].isValid() && !rs["std_indicator"].isNull()
            && rs.Fields("std_indicator").Lng() == 1;
        found.push_back({rs["pham_code"].toString(), rs["pham_name"].toString(),
                         rs["input_code"].toString(), QVariant(own ? 0 : 1)});
    }
    rs.Close();
    const auto entry = PinyinLookup::settle(PinyinLookup::ordered(std::move(found), typed),
                                            QStringLiteral("选择药品"));
    if (!entry)
        return false;
    ItemCode = entry->code;
    ItemName = entry->name;
    Alias = qint16(entry->extra.toInt());
    return true;
}
