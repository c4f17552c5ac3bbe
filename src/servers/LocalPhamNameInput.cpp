/*
 * Looks up a drug in the drug-name dictionary by typed text and tags each matching row as the
 * drug's own name or an alias. PinyinLookup then orders the candidates and settles on one, asking
 * the user when several remain. The results are cleared first, so a false return leaves code and
 * name empty and Alias 0.
 */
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
    // Blank or whitespace-only text returns before any query, so it never lists the whole
    // dictionary.
    if (typed.trimmed().isEmpty())
        return false;
    Connection& connection = Database::connection();
    QVariantList params;
    // matchCondition appends its bound values to params, so the execute below must receive that
    // same list.
    const QString matches = PinyinLookup::matchCondition(connection, QStringLiteral("input_code"),
                                                         QStringLiteral("pham_code"), QStringLiteral("pham_name"),
                                                         typed, params);
    Recordset rs = connection.execute(
        QStringLiteral("select pham_code, pham_name, input_code, std_indicator"
                       " from phamstorenew.dbo.pham_name_dict where %1"
                       " order by input_code, pham_code, std_indicator desc")
            .arg(matches),
        params);
    std::vector<PinyinLookup::Entry> found = PinyinLookup::entriesOf(rs);
    // Each entry reads std_indicator from the current row and then advances, so entry i is paired
    // with row i of rs.
    for (PinyinLookup::Entry& e : found) {
        // A name that is not marked as the drug's own counts as an alias.
        const bool own = !rs.Fields(3).IsNull() && rs.Fields(3).Lng() == 1;
        // An indicator of 1 gives 0; Null or any other value, e.g. 0 or 2, gives 1.
        e.extra = QVariant(own ? 0 : 1);
        rs.MoveNext();
    }
    const auto entry = PinyinLookup::settle(PinyinLookup::ordered(std::move(found), typed),
                                            QStringLiteral("选择药品"));
    if (!entry)
        return false;
    ItemCode = entry->code;
    ItemName = entry->name;
    // The chosen entry's extra was set above to 0 or 1, so Alias is one of these.
    Alias = qint16(entry->extra.toInt());
    return true;
}
