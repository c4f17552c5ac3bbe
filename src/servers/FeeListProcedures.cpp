#include "servers/FeeListProcedures.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/OrdersAssistant.h"
#include "servers/SQLExcute.h"

#include <QDate>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const QString ClassSumProcedure = QStringLiteral("ordadm.dbo.up_totalPatDay");

[[noreturn]] void refuse(const QString& procedure, const QString& why)
{
    throw AppError(5, procedure, why);
}

// Days come as "YYYY-MM-DD"; the bill lines of the last day count whole.
struct DayRange
{
    QString from;   // first day 00:00:00
    QString before; // the day after the last, 00:00:00
};

DayRange dayRange(const QString& procedure, const QVariantList& args)
{
    if (args.size() != 3)
        refuse(procedure, QStringLiteral("参数个数不对：需要病人ID列表、开始日期和结束日期"));
    const QDate first = QDate::fromString(args[1].toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QDate last = QDate::fromString(args[2].toString().trimmed(), QStringLiteral("yyyy-MM-dd"));
    if (!first.isValid() || !last.isValid())
        refuse(procedure, QStringLiteral("日期不是YYYY-MM-DD格式"));
    const QString midnight = QStringLiteral("yyyy-MM-dd 00:00:00");
    return {first.toString(midnight), last.addDays(1).toString(midnight)};
}

// The lines of the patient's current stay within the days, in the order the
// caller names. The statement text is fixed; ids and days are bound.
const char* const LineColumns = "b.inp_class, b.item_name, b.amount, b.unit, b.price, b.charges";

QString billLinesSql(const char* orderBy, const char* columns = LineColumns)
{
    return QStringLiteral("select ") + QLatin1String(columns)
        + QStringLiteral(" from inpbill.dbo.inp_bill_detail b"
                          " where b.patient_id = ?"
                          " and b.visit_id in (select p.visit_id from inpadm.dbo.pats_in_hospital p"
                          " where p.patient_id = ?)"
                          " and b.billing_time >= ? and b.billing_time < ?"
                          " order by ")
        + QLatin1String(orderBy);
}

// One bill line as the procedures read it.
struct BillLine
{
    QVariant inpClass, name, unit;
    Currency amount;   // the quantity, kept to four decimals as the bill line holds it
    Currency price, charges;
};

void readBillLine(RowCells& cells, BillLine& l)
{
    l.inpClass = cells.value(0);
    l.name = cells.value(1);
    l.amount = cells.moneyOrZero(2);
    l.unit = cells.value(3);
    l.price = cells.moneyOrZero(4);
    l.charges = cells.moneyOrZero(5);
}

// The patient's bill lines of the days, handed over one at a time without a
// recordset in between: a ward's week is tens of thousands of lines.
void eachBillLine(Connection& c, const QString& sql, const QString& id, const DayRange& days,
                  const std::function<void(BillLine&)>& line)
{
    BillLine l;
    c.eachRow(sql, {id, id, days.from, days.before}, [](const FieldNames&) {}, [&](RowCells& cells) {
        readBillLine(cells, l);
        line(l);
    });
}

Recordset classSums(Connection& c, const QVariantList& args)
{
    const QStringList ids = splitQuotedIdList(args.value(0).toString());
    const DayRange days = dayRange(ClassSumProcedure, args);
    std::vector<std::vector<QVariant>> rows;
    // The class and the amount are all a sum needs of a line.
    const QString sql = billLinesSql("b.inp_class, b.billing_time, b.item_no", "b.inp_class, b.charges");
    for (const QString& id : ids) {
        // Summed here in fixed point: a sum in the store would come back as a
        // floating-point number and lose cents on a long stay.
        std::map<QString, Currency> sums;
        std::vector<QString> order;
        std::map<QString, Currency>::iterator current = sums.end();
        c.eachRow(sql, {id, id, days.from, days.before}, [](const FieldNames&) {}, [&](RowCells& cells) {
            const QString cls = cells.textOrEmpty(0);
            // The lines come class by class: the class of the line before
            // is found without a search.
            if (current == sums.end() || current->first != cls) {
                bool added = false;
                std::tie(current, added) = sums.try_emplace(cls);
                if (added)
                    order.push_back(cls);
            }
            current->second += cells.moneyOrZero(1);
        });
        for (const QString& cls : order)
            rows.push_back({id, cls, QVariant::fromValue(sums[cls])});
    }
    return Recordset({QStringLiteral("Patient_Id"), QStringLiteral("inp_class"), QStringLiteral("Charges")},
                     std::move(rows));
}

// What makes bill lines one item of the plain forms.
struct ItemKey
{
    QString inpClass, name, unit;
    qint64 price = 0;

    bool operator==(const ItemKey&) const = default;
    struct Hash
    {
        size_t operator()(const ItemKey& k) const { return qHashMulti(0, k.inpClass, k.name, k.unit, k.price); }
    };
};

const FieldNames& itemLineFields()
{
    static const FieldNames names(QStringList{QStringLiteral("Patient_Id"), QStringLiteral("inp_class"),
                                              QStringLiteral("Name"), QStringLiteral("Amount"),
                                              QStringLiteral("Unit"), QStringLiteral("Price"),
                                              QStringLiteral("Charges")});
    return names;
}

// The plain forms give one line per item of a class (same name, unit and
// unit price) with quantity and amount summed over the days; the New forms
// one line per bill line, as billed. The store keeps no grouping of
// examination items, so the Chk forms list the same lines as their base.
struct ItemLineQuery
{
    QStringList ids;
    DayRange days;
    QString sql;
};

ItemLineQuery itemLineQuery(const QVariantList& args, bool perBillLine, const QString& procedure)
{
    return {splitQuotedIdList(args.value(0).toString()), dayRange(procedure, args),
            billLinesSql(perBillLine ? "b.inp_class, b.billing_time, b.item_no"
                                     : "b.inp_class, b.item_name, b.price, b.item_no")};
}

// A patient's items of the plain forms, in the order of their first line.
std::vector<BillLine> itemsOf(Connection& c, const ItemLineQuery& q, const QString& id)
{
    std::vector<BillLine> items;
    std::unordered_map<ItemKey, size_t, ItemKey::Hash> itemOf;
    eachBillLine(c, q.sql, id, q.days, [&](BillLine& l) {
        ItemKey key{l.inpClass.toString(), l.name.toString(), l.unit.toString(), l.price.raw()};
        auto [it, added] = itemOf.try_emplace(std::move(key), items.size());
        if (added) {
            items.push_back(l);
            return;
        }
        BillLine& item = items[it->second];
        item.amount += l.amount;
        item.charges += l.charges;
    });
    return items;
}

Recordset itemLines(Connection& c, const QVariantList& args, bool perBillLine, const QString& procedure)
{
    const ItemLineQuery q = itemLineQuery(args, perBillLine, procedure);
    std::vector<std::vector<QVariant>> rows;
    std::vector<BillLine> read;  // one patient's lines, as they come
    for (qsizetype patientNo = 0; patientNo < q.ids.size(); ++patientNo) {
        const QString& id = q.ids[patientNo];
        const QVariant patient = id;
        if (perBillLine) {
            // A patient's lines are read first and his rows made after, side
            // by side on the heap, not between the texts the reading makes:
            // the list that reads them lets go of them as one block, which
            // the next patient's lines then take up.
            read.clear();
            c.eachRow(q.sql, {id, id, q.days.from, q.days.before}, [](const FieldNames&) {},
                      [&](RowCells& cells) { readBillLine(cells, read.emplace_back()); });
            // Room for the rest as the patients so far go: the rows are moved
            // a few times at most, not at every doubling.
            const size_t needed = rows.size() + read.size();
            if (rows.capacity() < needed)
                rows.reserve(std::max(needed, needed / size_t(patientNo + 1) * size_t(q.ids.size())));
            for (BillLine& l : read) {
                std::vector<QVariant>& row = rows.emplace_back();
                row.reserve(7);
                row.emplace_back(patient);
                row.emplace_back(std::move(l.inpClass));
                row.emplace_back(std::move(l.name));
                row.emplace_back(QVariant::fromValue(l.amount));
                row.emplace_back(std::move(l.unit));
                row.emplace_back(QVariant::fromValue(l.price));
                row.emplace_back(QVariant::fromValue(l.charges));
            }
            continue;
        }
        for (const BillLine& item : itemsOf(c, q, id))
            rows.push_back({patient, item.inpClass, item.name, QVariant::fromValue(item.amount), item.unit,
                            QVariant::fromValue(item.price), QVariant::fromValue(item.charges)});
    }
    return Recordset(itemLineFields(), std::move(rows));
}

// A row of the item lines as the set holds it, handed over as it is read:
// the patient's id before the bill line's cells, the quantity as an amount.
// The New forms hand the store's own cells through (a ward's week is tens
// of thousands of lines, each a row of values in the set); the plain forms
// an item summed over its lines.
class ItemLineCells final : public RowCells
{
public:
    explicit ItemLineCells(const QString& patient) : patient_(patient) {}
    void at(RowCells& cells)
    {
        cells_ = &cells;
        line_ = nullptr;
    }
    void at(const BillLine& line)
    {
        line_ = &line;
        cells_ = nullptr;
    }

    QVariant value(int column) override
    {
        if (column == 0)
            return patient_;
        if (isAmount(column))
            return QVariant::fromValue(amount(column));
        if (line_)
            return lineText(column);
        return cells_->value(column - 1);
    }

    // As value() answers, without a value made for each cell: the store's
    // row reads its own cells typed, the patient's id is at hand.
    bool text(int column, QString& out) override
    {
        if (column == 0) {
            out = patient_;
            return true;
        }
        if (isAmount(column))
            return false;
        return line_ ? RowCells::text(column, out) : cells_->text(column - 1, out);
    }

    bool money(int column, Currency& out) override
    {
        if (isAmount(column)) {
            out = amount(column);
            return true;
        }
        if (column == 0)
            return false;
        return line_ ? RowCells::money(column, out) : cells_->money(column - 1, out);
    }

private:
    Currency amount(int column) const
    {
        if (line_)
            return column == 3 ? line_->amount : column == 5 ? line_->price : line_->charges;
        return cells_->moneyOrZero(column == 3 ? 2 : column - 1);
    }
    // Amount, Price and Charges.
    static bool isAmount(int column) { return column == 3 || column >= 5; }
    const QVariant& lineText(int column) const
    {
        return column == 1 ? line_->inpClass : column == 2 ? line_->name : line_->unit;
    }

    const QString& patient_;
    RowCells* cells_ = nullptr;
    const BillLine* line_ = nullptr;
};

void eachItemLine(Connection& c, const QVariantList& args, bool perBillLine, const QString& procedure,
                  const std::function<void(const FieldNames&)>& fields, const std::function<void(RowCells&)>& row)
{
    const ItemLineQuery q = itemLineQuery(args, perBillLine, procedure);
    fields(itemLineFields());
    for (const QString& id : q.ids) {
        ItemLineCells cells(id);
        if (perBillLine) {
            c.eachRow(q.sql, {id, id, q.days.from, q.days.before}, [](const FieldNames&) {},
                      [&](RowCells& line) {
                          cells.at(line);
                          row(cells);
                      });
            continue;
        }
        for (const BillLine& item : itemsOf(c, q, id)) {
            cells.at(item);
            row(cells);
        }
    }
}

// The four item-line forms, each a procedure of its own so that its row
// form is found by it.
struct DetailForm
{
    const char* name;
    bool perBillLine;
};
constexpr DetailForm kDetailForms[] = {
    {"ordadm.dbo.up_totalPatDaydetail", false},
    {"ordadm.dbo.up_totalPatDaydetailChk", false},
    {"ordadm.dbo.up_totalPatDaydetailNew", true},
    {"ordadm.dbo.up_totalPatDaydetailNewChk", true},
};

template <size_t Form>
Recordset detailForm(Connection& c, const QVariantList& args)
{
    constexpr DetailForm form = kDetailForms[Form];
    return itemLines(c, args, form.perBillLine, QString::fromLatin1(form.name));
}

template <size_t Form>
void eachDetailFormLine(Connection& c, const QVariantList& args, const std::function<void(const FieldNames&)>& fields,
                        const std::function<void(RowCells&)>& row)
{
    constexpr DetailForm form = kDetailForms[Form];
    eachItemLine(c, args, form.perBillLine, QString::fromLatin1(form.name), fields, row);
}

template <size_t... Form>
void registerDetailForms(std::index_sequence<Form...>)
{
    (registerProcedure(QString::fromLatin1(kDetailForms[Form].name), detailForm<Form>), ...);
    (registerProcedureRows(detailForm<Form>, eachDetailFormLine<Form>), ...);
}

Recordset patientById(Connection&, const QVariantList& args)
{
    if (args.size() != 1)
        refuse(QStringLiteral("InpAdm.dbo.Up_GetPatWithId"), QStringLiteral("参数个数不对：需要一个病人ID"));
    return inPatientRows(QStringLiteral(" where p.patient_id = ?"), {args[0].toString().trimmed()});
}

} // namespace

QStringList splitQuotedIdList(const QString& list)
{
    QStringList ids;
    const QString text = list.trimmed();
    qsizetype i = 0;
    auto bad = [] { refuse(ClassSumProcedure, QStringLiteral("病人ID列表的格式不对")); };
    while (i < text.size()) {
        if (text[i] != u'\'')
            bad();
        QString id;
        ++i;
        for (;;) {
            if (i >= text.size())
                bad();
            if (text[i] == u'\'') {
                if (i + 1 < text.size() && text[i + 1] == u'\'') {
                    id += u'\'';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            id += text[i++];
        }
        id = id.trimmed();
        if (!ids.contains(id))
            ids << id;
        while (i < text.size() && text[i] == u' ')
            ++i;
        if (i < text.size()) {
            if (text[i] != u',')
                bad();
            ++i;
            while (i < text.size() && text[i] == u' ')
                ++i;
            if (i >= text.size())
                bad();
        }
    }
    return ids;
}

void registerFeeListProcedures()
{
    registerProcedure(QStringLiteral("InpAdm.dbo.Up_GetPatWithId"), patientById);
    registerProcedure(QStringLiteral("ordadm.dbo.up_totalPatDay"), classSums);
    registerDetailForms(std::make_index_sequence<std::size(kDetailForms)>());
}
