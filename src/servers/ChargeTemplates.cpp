/*
 * Reads, stores and deletes a ward's charge-sheet templates, each a header row in templet_master
 * with numbered item rows in templet_detail. Each reader has one statement and one column shape,
 * so its recordset form and its row-at-a-time form give the same fields. A save replaces the
 * header and every item inside one transaction. For an existing template it first checks, through
 * storedState and sameState, that the store still holds what the workstation read.
 */
#include "servers/ChargeTemplates.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "servers/AsRead.h"
#include "servers/MoneyRange.h"
#include "servers/RowShape.h"

using namespace RowShape;

namespace {

QString rulesSource() { return QString::fromLatin1(TempleRules::ProgId); }

// Template numbers are texts; new ones continue the highest number in use.
QString nextTempleNo(Connection& db)
{
    // The numbers are cast to integers so that 10 ranks above 9; a text maximum would pick "9" and
    // hand out 10 again.
    Recordset highest = db.execute(QStringLiteral(
        "select max(cast(templeno as integer)) as highest from hiscomm.dbo.templet_master"));
    const QVariant v = highest["highest"];
    // An empty table gives a Null maximum, so the first template gets number 1.
    const qint64 last = v.isValid() && !v.isNull() ? v.toLongLong() : 0;
    return QString::number(last + 1);
}

// The ward a new template is listed under.
QString wardOfNewTemplate(Connection& db, const QString& deptCode, const QString& wardCode)
{
    if (!wardCode.isEmpty())
        return wardCode;
    // Without a ward given, a non-blank ward linked to the department is used; a department with
    // no such link lists the template under its own code.
    Recordset ward = db.execute(QStringLiteral("select ward_code from hiscomm.dbo.dept_vs_ward"
                                               " where dept_code = ? and ward_code <> ''"),
                                {deptCode});
    return ward.Eof() ? deptCode : ward.Fields("ward_code").Text();
}

// A single-precision amount as the four decimals the store keeps (3.3, not
// 3.2999999523).
double fourPlaces(float value) { return Currency::fromDouble(double(value)).toDouble(); }

// A Null reads as an empty text, so a Null and a blank compare equal in sameState.
QString textOf(const Field& field) { return field.IsNull() ? QString() : field.Text(); }

bool sameItems(const TemplateItems& a, const TemplateItems& b)
{
    if (a.size() != b.size())
        return false;
    // Items compare position by position, so the same items in another order count as a change.
    for (std::size_t i = 0; i < a.size(); ++i) {
        const TemplateItem& x = a[i];
        const TemplateItem& y = b[i];
        // Amounts are compared after rounding to four places, so an amount read back from the
        // store equals the float the window held before Add stored it rounded.
        if (x.itemClass != y.itemClass || x.itemCode != y.itemCode || x.itemName != y.itemName
            || x.itemSpec != y.itemSpec || x.itemUnit != y.itemUnit || x.performed != y.performed
            || x.price != y.price || fourPlaces(x.amount) != fourPlaces(y.amount))
            return false;
    }
    return true;
}

bool sameState(const TemplateState& a, const TemplateState& b)
{
    // The ward code is not compared, since a save never changes an existing template's ward.
    return a.name == b.name && a.makeDept == b.makeDept && a.inputCode == b.inputCode
        && sameItems(a.items, b.items);
}

}  // namespace

std::optional<TemplateState> TempleRules::storedState(Connection& db, const QString& templeNo)
{
    Recordset master = db.execute(QStringLiteral("select name, make_dept, input_code from hiscomm.dbo.templet_master"
                                                 " where templeno = ?"),
                                  {templeNo});
    // No header means the template was deleted; nullopt lets refuseUnlessAsRead report it as gone.
    if (master.Eof())
        return std::nullopt;
    TemplateState state;
    state.name = textOf(master.Fields(0));
    state.makeDept = textOf(master.Fields(1));
    state.inputCode = textOf(master.Fields(2));
    // Items are read in item_no order, the order Add numbers them in, which the positional
    // comparison in sameItems relies on.
    Recordset items = db.execute(QStringLiteral("select item_class, item_code, item_name, item_spec, item_unit,"
                                                " performed, price, amount from hiscomm.dbo.templet_detail"
                                                " where templeno = ? order by item_no"),
                                 {templeNo});
    for (; !items.Eof(); items.MoveNext()) {
        TemplateItem item;
        item.itemClass = textOf(items.Fields(0));
        item.itemCode = textOf(items.Fields(1));
        item.itemName = textOf(items.Fields(2));
        item.itemSpec = textOf(items.Fields(3));
        item.itemUnit = textOf(items.Fields(4));
        item.performed = textOf(items.Fields(5));
        item.price = items.Fields(6).IsNull() ? Currency() : items.Fields(6).Cur();
        item.amount = items.Fields(7).IsNull() ? 0.0f : float(items.Fields(7).Dbl());
        state.items.push_back(item);
    }
    return state;
}

QString TempletMaster::progId() const { return QString::fromLatin1(ProgId); }

namespace {

const QString& templatesOfWardSql()
{
    // Templates sort by their numeric value with the text as a tie-break, so 2 comes before 10.
    static const QString sql = QStringLiteral(
        "select templeno, name, make_dept, input_code from hiscomm.dbo.templet_master"
        " where ward_code = ? order by cast(templeno as integer), templeno");
    return sql;
}

const Shape& templateColumns()
{
    // Callers see Name, templeno, MakeDept and input_Code, each read from the lower-case store
    // column and delivered as text.
    static const Shape columns{
        {"Name", text("name")},
        {"templeno", text("templeno")},
        {"MakeDept", text("make_dept")},
        {"input_Code", text("input_code")},
    };
    return columns;
}

const QString& itemsOfTemplateSql()
{
    static const QString sql = QStringLiteral(
        "select item_class, item_no, item_name, item_code, item_spec, item_unit,"
        " amount, price, performed from hiscomm.dbo.templet_detail where templeno = ? order by item_no");
    return sql;
}

const Shape& templateItemColumns()
{
    // Amount is read as a number and Price as money, so the price keeps its fixed decimals.
    static const Shape columns{
        {"item_class", text("item_class")},
        {"NO", integer("item_no")},
        {"Item_Name", text("item_name")},
        {"Item_Code", text("item_code")},
        {"Item_Spec", text("item_spec")},
        {"Item_Unit", text("item_unit")},
        {"Amount", number("amount")},
        {"Price", money("price")},
        {"performed", text("performed")},
    };
    return columns;
}

}  // namespace

Recordset TempletMaster::FindRByDept(const QString& wardCode)
{
    return templateColumns().project(Database::connection().execute(templatesOfWardSql(), {wardCode}));
}

void TempletMaster::readByDept(const QString& wardCode, const std::function<void(RowTexts texts)>& row)
{
    eachTextRow(Database::connection(), templatesOfWardSql(), {wardCode}, 4, row);
}

QString TempletDetail::progId() const { return QString::fromLatin1(ProgId); }

Recordset TempletDetail::FindR(const QString& templeNo)
{
    return templateItemColumns().project(Database::connection().execute(itemsOfTemplateSql(), {templeNo}));
}

void TempletDetail::eachItem(const QString& templeNo, const std::function<void(ShapedRow& row)>& row)
{
    templateItemColumns().eachRow(Database::connection(), itemsOfTemplateSql(), {templeNo},
                                  [](const FieldNames&) {}, row);
}

QString TempleRules::progId() const { return QString::fromLatin1(ProgId); }

QString TempleRules::Add(const QString& templeNo, const QString& name, const QString& deptCode,
                         const QString& inputCode, const TemplateItems& items, const QString& wardCode,
                         const std::optional<TemplateState>& readAs)
{
    // A blank or whitespace-only name is refused before any transaction is opened.
    if (name.trimmed().isEmpty())
        throw AppError(-1, rulesSource(), QStringLiteral("模板名称不能为空"));
    // A template's price becomes the price of the lines charged from it.
    for (std::size_t i = 0; i < items.size(); ++i)
        requireMoneyInRange(ProgId, QStringLiteral("第%1项的单价").arg(i + 1), Currency(), items[i].price);
    Connection& db = Database::connection();
    // The header write, the delete of old items and every item insert run in this one transaction,
    // committed only after the last item.
    Transaction tx(db);
    QString no = templeNo.trimmed();
    // An empty number after trimming means a new template: its number and ward are chosen inside
    // the transaction.
    if (no.isEmpty()) {
        no = nextTempleNo(db);
        db.execute(QStringLiteral("insert into hiscomm.dbo.templet_master"
                                  " (templeno, name, make_dept, input_code, ward_code) values (?, ?, ?, ?, ?)"),
                   {no, name, deptCode, inputCode, wardOfNewTemplate(db, deptCode, wardCode)});
    } else {
        // The nurse knows the template by the name she opened it under, not
        // by its number.
        const QString shownName = readAs ? readAs->name : name;
        const AsReadRefusal refusal{
            rulesSource(), QStringLiteral("模板“%1”已不存在(可能已被其他工作站删除)，未保存").arg(shownName),
            QStringLiteral("模板“%1”已被其他工作站修改，未保存；请重新打开该模板再修改").arg(shownName)};
        Recordset stored = db.execute(
            QStringLiteral("select templeno from hiscomm.dbo.templet_master where templeno = ?"), {no});
        // This existence check runs with or without readAs; readAs only adds the comparison of
        // contents.
        if (stored.Eof())
            throw AppError(-1, refusal.source, refusal.gone);
        no = stored.Fields("templeno").Text();
        // Without readAs, only existence is checked, and the save overwrites whatever the store
        // now holds.
        if (readAs)
            refuseUnlessAsRead(storedState(db, no), *readAs, sameState, refusal);
        db.execute(QStringLiteral("update hiscomm.dbo.templet_master set name = ?, make_dept = ?, input_code = ?"
                                  " where templeno = ?"),
                   {name, deptCode, inputCode, no});
        // Old items are deleted and all given items inserted afresh, so an item left out of items
        // disappears.
        db.execute(QStringLiteral("delete from hiscomm.dbo.templet_detail where templeno = ?"), {no});
    }
    // Items are numbered 1, 2, 3 in the order given, which is the order storedState and FindR read
    // them back in.
    int itemNo = 0;
    for (const TemplateItem& item : items) {
        db.execute(QStringLiteral("insert into hiscomm.dbo.templet_detail (templeno, item_no, item_class, item_code,"
                                  " item_name, item_spec, item_unit, amount, price, performed)"
                                  " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {no, ++itemNo, item.itemClass, item.itemCode, item.itemName, item.itemSpec, item.itemUnit,
                    fourPlaces(item.amount), QVariant::fromValue(item.price), item.performed});
    }
    // The returned number is either the new one or the existing one as the store spells it.
    tx.commit();
    return no;
}

void TempleRules::Delete(const QString& templeNo)
{
    Connection& db = Database::connection();
    Transaction tx(db);
    // Items go before the header within one transaction; an unknown number deletes nothing and
    // raises no error.
    db.execute(QStringLiteral("delete from hiscomm.dbo.templet_detail where templeno = ?"), {templeNo.trimmed()});
    db.execute(QStringLiteral("delete from hiscomm.dbo.templet_master where templeno = ?"), {templeNo.trimmed()});
    tx.commit();
}
