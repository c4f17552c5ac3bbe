#include "orders/OrderListRules.h"

#include "db/DateText.h"
#include "db/Recordset.h"
#include "platform/VbValue.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

namespace OrderList {

bool OrderGridRow::isMainOrder() const
{
    return !cells[ColClass].isEmpty();
}

std::optional<OleColor> statusColor(const SysParam& params, int status, const QString& typeCell)
{
    const bool longTerm = typeCell == QLatin1String("0");
    switch (status) {
    case StatusNew:
        return params.NewOrderColor;
    case StatusExecuting:
        return longTerm ? params.LongExecColor : params.TempOrderColor;
    case StatusStopped:
        return longTerm ? params.LongStopColor : params.TempOrderColor;
    case StatusCancelled:
        return params.CancelledColor;
    default:
        return std::nullopt;
    }
}

std::optional<OleColor> markerColor(const SysParam& params, const OrderGridRow& row)
{
    return statusColor(params, int(Val(row.cells[ColStatus])), row.cells[ColType]);
}

namespace {

// The store's date zero stands for no time at all (a temporary order
// finished on verification has no stop time).
bool showsNoTime(const QDateTime& time)
{
    // (Its day is kept once: making a local date-time asks the time zone.)
    static const QDate zeroDay = dateZero().date();
    return !time.isValid() || time.date() == zeroDay;
}

// "YYYY-MM-DD HH:MM" of a valid date-time into `out` (16 characters), digit
// by digit: a list writes two or three times a row, and a formatted print
// costs more than the row. False, and nothing written, for a year outside
// 0 to 9999.
bool writeGridTime(const QDateTime& time, char16_t* out)
{
    int year = 0, month = 0, day = 0;
    time.date().getDate(&year, &month, &day);
    if (year < 0 || year > 9999)
        return false;
    const QTime clock = time.time();
    auto two = [&out](int v) {
        *out++ = char16_t(u'0' + v / 10);
        *out++ = char16_t(u'0' + v % 10);
    };
    two(year / 100);
    two(year % 100);
    *out++ = u'-';
    two(month);
    *out++ = u'-';
    two(day);
    *out++ = u' ';
    two(clock.hour());
    *out++ = u':';
    two(clock.minute());
    return true;
}

}  // namespace

QString gridTime(const QDateTime& time)
{
    if (showsNoTime(time))
        return QString();
    QString text(16, Qt::Uninitialized);
    if (writeGridTime(time, reinterpret_cast<char16_t*>(text.data())))
        return text;
    text = DateText::format(time);
    text.truncate(16);
    return text;
}

QString orderTextCell(const QString& orderText, const QString& freqDetail)
{
    // Most orders have no detail: nothing to trim.
    if (freqDetail.isEmpty())
        return orderText;
    const QString detail = Trim(freqDetail);
    if (detail.isEmpty())
        return orderText;
    return Trim(orderText) + QStringLiteral("【") + detail + QStringLiteral("】");
}

QString doseCell(const QVariant& dosage, const QString& dosageUnit)
{
    const double value = dosage.isNull() ? 0 : CDbl(dosage);
    if (!(value > 0))
        return QString();
    if (value >= 1)
        return Trim(CStr(dosage)) + dosageUnit;
    return Trim(Format(dosage, QStringLiteral("0.###"))) + dosageUnit;
}

QString billedCell(const QVariant& billingAttr, const QVariant& totalCosts)
{
    const double attr = billingAttr.isNull() ? 0 : CDbl(billingAttr);
    if (attr == 1)
        return textOrEmpty(totalCosts);
    if (attr == 2)
        return QStringLiteral("自带药");
    return QStringLiteral("不计价");
}

namespace {

QDateTime timeOf(const QVariant& v)
{
    return v.isNull() ? QDateTime() : CDate(v);
}

// Texts of rows cut from one allocation: the texts a row shares with no
// other (its times, a main order's number) are thousands in a long stay's
// list, and one allocation for many rows costs less than one a row or a
// text, to make and to free. Each text is a QString of its own over its part
// of the block, which Qt counts as shared among them and copies out of
// before any change; a '\0' follows each part, as it follows any QString's
// text. A block lives as long as a text cut from it.
class RowBlock
{
public:
    // Room for the characters of a row's texts and a '\0' after each: a
    // new block when the one at hand has less.
    void reserve(qsizetype room)
    {
        if (used_ + room <= block_.size())
            return;
        // Doubled from a block of two rows' up to one under malloc's
        // own-mapping threshold: a row read alone (an action's check) takes
        // little, a list few blocks. A row that needs more (none does) gets
        // a block of its own size.
        constexpr qsizetype Largest = 4000;
        const qsizetype size = std::max(room, std::min(Largest, std::max(2 * room, 2 * block_.size())));
        block_ = QString(size, Qt::Uninitialized);
        base_ = reinterpret_cast<char16_t*>(block_.data());
        used_ = 0;
    }
    // Where the next text is written.
    char16_t* next() const { return base_ + used_; }
    // The text written at next(), `length` characters; the null text for none.
    QString take(qsizetype length)
    {
        if (length == 0)
            return QString();
        Q_ASSERT(used_ + length < block_.size());
        QString::DataPointer part = block_.data_ptr();
        part.ptr = base_ + used_;
        part.size = length;
        part.ptr[length] = u'\0';
        used_ += length + 1;
        return QString(std::move(part));
    }

private:
    QString block_;
    char16_t* base_ = nullptr;
    qsizetype used_ = 0;
};

// The grid time of a row's value, written into the row's block.
// A date cell the store handed as the digits of its stored text, written as
// its date-time would be; false, and nothing written, for the date zero.
bool writeStoredTime(quint64 digits, char16_t* out)
{
    static const QDate zero = dateZero().date();
    static const quint64 zeroDay = quint64(zero.year()) * 10000 + quint64(zero.month()) * 100 + quint64(zero.day());
    const quint64 day = digits / 1000000;
    if (day == zeroDay)
        return false;
    // yyyymmddhhmm, the seconds dropped, as "YYYY-MM-DD HH:MM": taken apart
    // by hundreds and written two digits at a time (a list writes two or
    // three a row, and a digit at a time cost more than the rest of the row's
    // time cells).
    static constexpr auto pairs = [] {
        std::array<char16_t, 200> p{};
        for (int n = 0; n < 100; ++n) {
            p[size_t(n) * 2] = char16_t(u'0' + n / 10);
            p[size_t(n) * 2 + 1] = char16_t(u'0' + n % 10);
        }
        return p;
    }();
    auto two = [&out](quint32 v, int at) {
        out[at] = pairs[size_t(v) * 2];
        out[at + 1] = pairs[size_t(v) * 2 + 1];
    };
    // The day's part apart from the clock's, each then taken apart in 32
    // bits. (A year of more than four digits, which no stored text has,
    // shows its last four.)
    const auto year = quint32(day / 10000 % 10000);
    const auto monthDay = quint32(day % 10000);
    const auto clock = quint32(digits - day * 1000000) / 100;  // hhmm
    two(year / 100, 0);
    two(year % 100, 2);
    two(monthDay / 100, 5);
    two(monthDay % 100, 8);
    two(clock / 100, 11);
    two(clock % 100, 14);
    out[4] = u'-';
    out[7] = u'-';
    out[10] = u' ';
    out[13] = u':';
    return true;
}

QString timeText(const QVariant& v, RowBlock& block)
{
    if (v.metaType() == QMetaType::fromType<DateText::StoredDigits>())
        return writeStoredTime(static_cast<const DateText::StoredDigits*>(v.constData())->digits, block.next())
                   ? block.take(16)
                   : QString();
    // A date-time read from the store is used where it stands.
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime& time = *static_cast<const QDateTime*>(v.constData());
        if (time.isValid()) {
            if (showsNoTime(time))
                return QString();
            if (writeGridTime(time, block.next()))
                return block.take(16);
        }
    }
    return gridTime(timeOf(v));
}

// The texts of the numbers 0 to 255 (a row's sub-order number, status and
// type), over storage that lasts as long as the program: a copy of one counts
// no reference, and a list copies them thousands of times. Null for others.
const QString* smallNumberText(qint64 number)
{
    constexpr int Count = 256;
    // Digits and texts made together: one guard to pass a call, not two.
    struct Numbers
    {
        std::array<char16_t, Count * 4> digits{};
        std::array<QString, Count> texts;
        Numbers()
        {
            for (int n = 0; n < Count; ++n) {
                char16_t* at = &digits[size_t(n) * 4];
                integerDigits(n, at);  // the rest of each slot stays '\0'
                texts[size_t(n)] = QString::fromRawData(reinterpret_cast<const QChar*>(at), n < 10 ? 1 : n < 100 ? 2 : 3);
            }
        }
    };
    static const Numbers numbers;
    return number >= 0 && number < Count ? &numbers.texts[size_t(number)] : nullptr;
}

// What a memo keeps a value by: its type and bits, so that only the very
// same values share a text. Values of other types than numbers and null
// have none, and are not kept.
struct MemoKey
{
    int type = 0;
    quint64 bits = 0;
    bool operator==(const MemoKey&) const = default;
};

std::optional<MemoKey> keyOf(const QVariant& v)
{
    const int type = v.typeId();
    MemoKey key{type, 0};
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return key;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        std::memcpy(&key.bits, v.constData(), sizeof(qint64));
        return key;
    case QMetaType::Int:
    case QMetaType::UInt:
        key.bits = *static_cast<const quint32*>(v.constData());
        return key;
    default:
        if (type == qMetaTypeId<Currency>()) {
            key.bits = quint64(static_cast<const Currency*>(v.constData())->raw());
            return key;
        }
        return std::nullopt;
    }
}

// The key of the value PackedRows::valueOf makes of the cell, without it.
std::optional<MemoKey> keyOf(const PackedRows::CellView& cell)
{
    using View = PackedRows::CellView;
    switch (cell.kind) {
    case View::Null:
        return MemoKey{QMetaType::UnknownType, 0};
    case View::Integer:
        return MemoKey{QMetaType::LongLong, quint64(cell.integer)};
    case View::Real: {
        MemoKey key{QMetaType::Double, 0};
        std::memcpy(&key.bits, &cell.real, sizeof key.bits);
        return key;
    }
    case View::Money:
        return MemoKey{qMetaTypeId<Currency>(), quint64(cell.money)};
    case View::Other:
        return keyOf(*cell.other);
    default:
        return std::nullopt;
    }
}

// Texts made from up to two values of a row and a text, kept by the values'
// keys and the text.
class Memo
{
public:
    explicit Memo(size_t kept) : kept_(kept) {}

    template <class Make>
    QString text(const std::optional<MemoKey>& ka, const std::optional<MemoKey>& kb, const QString& s, Make make)
    {
        if (!ka || !kb)
            return make();
        for (const Entry& e : entries_)
            if (e.a == *ka && e.b == *kb && e.s == s)
                return e.text;
        Entry made{*ka, *kb, s, make()};
        if (entries_.size() < kept_) {
            entries_.push_back(std::move(made));
            return entries_.back().text;
        }
        Entry& given = entries_[next_];
        next_ = (next_ + 1) % kept_;
        given = std::move(made);
        return given.text;
    }

private:
    struct Entry
    {
        MemoKey a, b;
        QString s;
        QString text;
    };

    size_t kept_;
    size_t next_ = 0;  // the entry a full memo gives up next
    std::vector<Entry> entries_;
};

// A row's cells as values (a set's row, or a row handed over by it).
template <class Values>
class ValueCells
{
public:
    explicit ValueCells(Values& values) : values_(values) {}
    const QVariant& value(int place) const { return values_[size_t(place)]; }
    std::optional<MemoKey> key(int place) const { return keyOf(value(place)); }
    bool integer(int place, qint64& out) const
    {
        const QVariant& v = value(place);
        if (v.typeId() != QMetaType::LongLong)
            return false;
        out = *static_cast<const qint64*>(v.constData());
        return true;
    }
    // A text shown as it is read, taken from values of the caller's own.
    QString shown(int place) const
    {
        if constexpr (!std::is_const_v<Values>) {
            QVariant& v = values_[size_t(place)];
            if (v.typeId() == QMetaType::QString)
                return std::move(*static_cast<QString*>(v.data()));
        }
        return textOrEmpty(value(place));
    }
    const QString& textIn(int place, QString& made) const { return textOrEmptyIn(value(place), made); }
    QString time(int place, RowBlock& block) const { return timeText(value(place), block); }

private:
    Values& values_;
};

// A packed set's row as it is kept: each cell read as what it holds, and a
// value made only where a rule takes one (a dose, an amount, an odd type).
class ViewCells
{
public:
    explicit ViewCells(const PackedRows::CellView* cells) : cells_(cells) {}
    QVariant value(int place) const { return PackedRows::valueOf(cell(place)); }
    std::optional<MemoKey> key(int place) const { return keyOf(cell(place)); }
    bool integer(int place, qint64& out) const
    {
        const PackedRows::CellView& c = cell(place);
        if (c.kind != PackedRows::CellView::Integer)
            return false;
        out = c.integer;
        return true;
    }
    QString shown(int place) const
    {
        const PackedRows::CellView& c = cell(place);
        if (isText(c))
            return PackedRows::textOf(c);
        return textOrEmpty(value(place));
    }
    const QString& textIn(int place, QString& made) const
    {
        const PackedRows::CellView& c = cell(place);
        if (c.kind == PackedRows::CellView::Text)
            return *c.text;
        made = isText(c) ? PackedRows::textOf(c) : textOrEmpty(value(place));
        return made;
    }
    QString time(int place, RowBlock& block) const
    {
        const PackedRows::CellView& c = cell(place);
        if (c.kind == PackedRows::CellView::Digits)
            return writeStoredTime(c.digits, block.next()) ? block.take(16) : QString();
        return timeText(value(place), block);
    }

private:
    const PackedRows::CellView& cell(int place) const { return cells_[size_t(place)]; }
    static bool isText(const PackedRows::CellView& c)
    {
        return c.kind == PackedRows::CellView::Text || c.kind == PackedRows::CellView::Utf8
               || c.kind == PackedRows::CellView::Utf16;
    }
    const PackedRows::CellView* cells_;
};

}  // namespace

struct GridRowReader::Memos
{
    Memo doses{16};
    Memo billed{16};
    Memo orderNo{1};  // an order's sub-order rows follow its main row
    RowBlock texts;   // the rows' own texts
};

const QStringList& gridFields()
{
    // In the order of OrderFieldPlaces' members.
    static const QStringList fields = {
        QStringLiteral("order_sub_no"), QStringLiteral("Repeat_Indicator"), QStringLiteral("Order_CLass"),
        QStringLiteral("start_time"),   QStringLiteral("freq_detail"),      QStringLiteral("Order_Text"),
        QStringLiteral("Dosage"),       QStringLiteral("dosage_unit"),      QStringLiteral("order_no"),
        QStringLiteral("order_status"), QStringLiteral("app_No"),           QStringLiteral("billing_attr"),
        QStringLiteral("Total_Costs"),  QStringLiteral("Administration"),   QStringLiteral("Frequency"),
        QStringLiteral("stop_time"),    QStringLiteral("stop_nurse"),       QStringLiteral("Up_Time"),
        QStringLiteral("Ordered_by")};
    return fields;
}

OrderFieldPlaces OrderFieldPlaces::of(const Recordset& rs)
{
    const QStringList& fields = gridFields();
    static_assert(sizeof(OrderFieldPlaces) == 19 * sizeof(int));
    auto place = [&rs, &fields](int field) {
        const QString& wanted = fields[field];
        for (int i = 0; i < rs.FieldCount(); ++i)
            if (rs.FieldName(i).compare(wanted, Qt::CaseInsensitive) == 0)
                return i;
        (void)rs.Fields(wanted).Value();  // raises the row set's own "not found"
        return -1;
    };
    return {place(0),  place(1),  place(2),  place(3),  place(4),  place(5),  place(6),
            place(7),  place(8),  place(9),  place(10), place(11), place(12), place(13),
            place(14), place(15), place(16), place(17), place(18)};
}

OrderGridRow gridRowOf(const Recordset& rs)
{
    OrderGridRow row;
    GridRowReader(rs).read(rs, row);
    return row;
}

GridRowReader::GridRowReader(const Recordset& orders)
    : at_(OrderFieldPlaces::of(orders)), memos_(std::make_unique<Memos>())
{
}

GridRowReader::~GridRowReader() = default;

void GridRowReader::read(const Recordset& rs, OrderGridRow& row)
{
    // The row's values are read in place, one lookup of the row for all.
    readCells(ValueCells(rs.currentRowValues()), row);
}

void GridRowReader::read(std::vector<QVariant>& values, OrderGridRow& row)
{
    readCells(ValueCells(values), row);
}

void GridRowReader::read(const PackedRows::CellView* cells, OrderGridRow& row)
{
    readCells(ViewCells(cells), row);
}

template <class Cells>
void GridRowReader::readCells(const Cells& cells, OrderGridRow& row)
{
    auto& c = row.cells;
    const OrderFieldPlaces& at = at_;
    Memos& memo = *memos_;
    auto numberAt = [&](int place) {
        qint64 number = 0;
        if (cells.integer(place, number))
            if (const QString* text = smallNumberText(number))
                return *text;
        return textOrEmpty(cells.value(place));
    };
    // Cells a grid took its texts from are null already.
    for (QString& cell : c)
        if (!cell.isNull())
            cell = QString();
    c[ColSubNo] = numberAt(at.subNo);
    c[ColStatus] = numberAt(at.status);
    const bool main = Val(c[ColSubNo]) == 1;
    const bool stopped = main && Val(c[ColStatus]) == double(StatusStopped);
    // The row's own texts, each with its '\0': its times (the stop time
    // only of a stopped order) and its number. Sized to them: a long stay's
    // list makes a block for each of its thousands of main orders.
    RowBlock* block = nullptr;
    char16_t digits[20];
    int digitCount = -1;  // the number's, when it is a whole number
    if (main) {
        qint64 number = 0;
        if (cells.integer(at.orderNo, number))
            digitCount = integerDigits(number, digits);
        block = &memo.texts;
        block->reserve((stopped ? 3 : 2) * 17 + (digitCount >= 0 ? digitCount + 1 : 0));
        c[ColType] = numberAt(at.repeat);
        c[ColClass] = cells.shown(at.orderClass);
        c[ColStart] = cells.time(at.start, *block);
    }
    // Texts only read here are read where they stand.
    QString made[3];
    c[ColText] = orderTextCell(cells.textIn(at.text, made[0]), cells.textIn(at.freqDetail, made[1]));
    const QString& unit = cells.textIn(at.dosageUnit, made[2]);
    c[ColDose] = memo.doses.text(cells.key(at.dosage), MemoKey(), unit,
                                 [&] { return doseCell(cells.value(at.dosage), unit); });
    c[ColOrderNo] = memo.orderNo.text(cells.key(at.orderNo), MemoKey(), QString(), [&] {
        if (!block || digitCount < 0)
            return textOrEmpty(cells.value(at.orderNo));
        std::copy_n(digits, digitCount, block->next());
        return block->take(digitCount);
    });
    c[ColAppNo] = cells.shown(at.appNo);
    c[ColBilled] = memo.billed.text(cells.key(at.billingAttr), cells.key(at.totalCosts), QString(), [&] {
        return billedCell(cells.value(at.billingAttr), cells.value(at.totalCosts));
    });
    if (main) {
        c[ColMarker] = Marker;
        c[ColRoute] = cells.shown(at.route);
        c[ColFrequency] = cells.shown(at.frequency);
        if (stopped) {
            c[ColStop] = cells.time(at.stop, *block);
            c[ColStopNurse] = cells.shown(at.stopNurse);
        }
        c[ColSubmitted] = cells.time(at.upTime, *block);
        c[ColOrderedBy] = cells.shown(at.orderedBy);
    }
}

TypeFilter typeFilterOf(std::optional<int> orderType)
{
    if (!orderType)
        return TypeFilter::LongTerm;
    return *orderType == 1 ? TypeFilter::Temporary : TypeFilter::Both;
}

namespace {

QString ordersFrom(ReadLock lock = ReadLock::None)
{
    return QStringLiteral("Select * from ordAdm.dbo.Orders") + tableHint(lock)
           + QStringLiteral(" Where Patient_Id = ? and Visit_ID = ?");
}

const QString OrdersSort = QStringLiteral(" order by order_no,order_sub_no");

}  // namespace

BoundSql ordersQuery(const QString& patientId, qint16 visitId, TypeFilter type, std::optional<int> status,
                     const QString& classText, ReadLock lock)
{
    BoundSql sql{ordersFrom(lock), {patientId, int(visitId)}};
    if (type == TypeFilter::LongTerm)
        sql.text += QStringLiteral(" and repeat_Indicator = 0");
    else if (type == TypeFilter::Temporary)
        sql.text += QStringLiteral(" and repeat_Indicator = 1");
    if (status) {
        sql.text += QStringLiteral(" and Order_Status = ?");
        sql.params << *status;
    }
    if (classText != QStringLiteral("全部") && !Trim(classText).isEmpty()) {
        sql.text += QStringLiteral(" and order_class=?");
        sql.params << classText;
    }
    sql.text += OrdersSort;
    return sql;
}

BoundSql oneOrderQuery(const QString& patientId, qint16 visitId, qint32 orderNo, qint32 subNo, ReadLock lock)
{
    return {ordersFrom(lock) + QStringLiteral(" and order_no = ? and order_sub_no = ?"),
            {patientId, int(visitId), orderNo, subNo}};
}

BoundSql todayOrdersQuery(const QString& patientId, qint16 visitId, const QDate& day)
{
    const QString d = day.toString(QStringLiteral("yyyy-MM-dd"));
    const QString from = d + QStringLiteral(" 00:00:00");
    const QString to = d + QStringLiteral(" 23:59:59");
    return {ordersFrom() + QStringLiteral(" and ((start_time between ? and ?) or (stop_time between ? and ?))") +
                OrdersSort,
            {patientId, int(visitId), from, to, from, to}};
}

BoundSql returnedDrugOrdersQuery(const QString& patientId, qint16 visitId)
{
    return {QStringLiteral("select ord.* From ordadm.dbo.orders ord,inpbill.dbo.inp_bill_detail Inp "
                           " Where inp.item_class in ('A','B') and inp.amount<0 "
                           " and inp.patient_id=? and inp.visit_id=?"
                           " and (ord.patient_id=inp.patient_id and ord.visit_id=inp.visit_id"
                           " and ord.order_no=inp.order_no and ord.order_sub_no=inp.order_sub_no)"),
            {Trim(patientId), int(visitId)}};
}

BoundSql operatorQuery(const QString& operatorName, const QString& deptCode)
{
    return {QStringLiteral("SELECT emp_no,b.dept_name FROM [hiscomm].[dbo].[staff_dict] a,[hiscomm].[dbo].[dept_dict] b "
                           "where a.dept_code = b.dept_code and name=? and a.dept_code=?"),
            {operatorName, deptCode}};
}

OleColor moneyStateColor(const SysParam& params, MoneyState state)
{
    switch (state) {
    case MoneyState::Stop:
        return params.MoneyStopColor;
    case MoneyState::Alert:
        return params.MoneyAlertColor;
    case MoneyState::Ok:
        break;
    }
    return params.MoneyOkColor;
}

QString moneyText(Currency amount)
{
    return Format(QVariant::fromValue(amount), QStringLiteral("#,###.00"));
}

bool ownDepartment(const QString& orderedByCell, const QString& deptCode)
{
    return Trim(orderedByCell) == deptCode;
}

std::vector<StatusChange> verifyChanges(const std::vector<RowKey>& rows, int firstRow, double orderNo)
{
    std::vector<StatusChange> changes;
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowKey& r = rows[i];
        if (Val(r.orderNo) != orderNo)
            continue;
        const int status = Val(r.type) == 1 && !r.type.isEmpty() ? StatusStopped : StatusExecuting;
        changes.push_back({firstRow + int(i), status, Val(r.subNo) == 1});
    }
    return changes;
}

std::vector<int> stopAllRows(const std::vector<RowKey>& rows, int firstRow)
{
    std::vector<int> marked;
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowKey& r = rows[i];
        if (!r.orderClass.isEmpty() && r.type == QLatin1String("0") && Val(r.status) == double(StatusExecuting))
            marked.push_back(firstRow + int(i));
    }
    return marked;
}

int deleteSpan(const std::vector<RowKey>& rows, int selectedIndex)
{
    if (selectedIndex < 0 || selectedIndex >= int(rows.size()))
        return 0;
    if (rows[size_t(selectedIndex)].orderClass.isEmpty())
        return 1;
    int span = 1;
    while (selectedIndex + span < int(rows.size()) && rows[size_t(selectedIndex + span)].orderClass.isEmpty())
        ++span;
    return span;
}

std::vector<int> actedRows(const std::vector<RowKey>& rows, int firstRow, double orderNo, double subNo)
{
    std::vector<int> acted;
    for (size_t i = 0; i < rows.size(); ++i) {
        const RowKey& r = rows[i];
        if (Val(r.orderNo) == orderNo && (subNo == 1 || Val(r.subNo) == subNo))
            acted.push_back(firstRow + int(i));
    }
    return acted;
}

bool showsAsStored(const OrderGridRow& shown, const OrderGridRow& stored)
{
    static constexpr Column content[] = {ColType,      ColClass, ColStart,  ColText,   ColDose,
                                         ColDoseUnit,  ColRoute, ColFrequency, ColBilled, ColOrderedBy};
    const auto same = [&](Column c) { return shown.cells[c] == stored.cells[c]; };
    if (int(Val(shown.cells[ColStatus])) != StatusNew)
        return !shown.isMainOrder() || same(ColStatus);
    return same(ColStatus) && std::all_of(std::begin(content), std::end(content), same);
}

}  // namespace OrderList
