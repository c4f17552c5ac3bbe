#include "order_print/OrderSheetRules.h"

#include "core/ErrorReporter.h"
#include "core/LoadedPatient.h"
#include "core/SharedRecords.h"
#include "db/DateText.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/ShortBytes.h"
#include "platform/SettingsStore.h"
#include "platform/VbValue.h"
#include "platform/Workbook.h"
#include "core/OrderSheetPaper.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace OrderSheet {

namespace {

const QString Section = QStringLiteral("医嘱打印设置");

QString field(const Recordset& rows, const char* name)
{
    return textOrEmpty(rows.Fields(QString::fromLatin1(name)).Value());
}

// A date the store holds none of (an order not stopped) shows as nothing.
QString dayMonth(const QDateTime& t)
{
    if (isNoDate(t))
        return QString();
    return t.toString(QStringLiteral("dd")) + QStringLiteral("/") + t.toString(QStringLiteral("MM"));
}

QString hourMinute(const QDateTime& t)
{
    if (isNoDate(t))
        return QString();
    return t.toString(QStringLiteral("HH:mm"));
}

QDateTime dateField(const Recordset& rows, const char* name)
{
    const QVariant v = rows.Fields(QString::fromLatin1(name)).Value();
    return isNoDate(v) ? dateZero() : CDate(v);
}

// A dose: nothing for none or 0; whole and larger doses as their number,
// doses below 1 with their leading zero; then at most 12 characters of unit.
QString doseText(const QVariant& dosage, QStringView unit)
{
    if (dosage.isNull() || !dosage.isValid())
        return QString();
    const double d = CDbl(dosage);
    if (d == 0)
        return QString();
    QString text;
    if (d >= 1 && d < 1e15 && d == double(qint64(d))) {
        text = QString::number(qint64(d));   // most doses are whole numbers
    } else if (d >= 1) {
        text = QString::number(d, 'g', 15);
    } else {
        // "0.###": a leading zero and at most three decimals, trailing zeros dropped.
        text = QString::number(d, 'f', 3);
        while (text.endsWith(u'0'))
            text.chop(1);
    }
    const QString u = Trim(unit.toString());
    if (!u.isEmpty())
        text += Left(u, 12);
    return text;
}

bool isOne(const QString& text)
{
    return Trim(text) == QLatin1String("1");
}

}  // namespace

namespace {

// Day, month, hour and minute of a date cell, as the store gives it: the
// digits of its stored text, or a date-time.
struct DayTime
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The zero date the store keeps for "none": shown as nothing.
    bool none() const { return isNoDay(year, month, day); }
};

DayTime dayTimeOfDigits(quint64 d)
{
    // The day and the time of day split once, each then taken apart in 32
    // bits: a long stay's sheet takes thousands of dates apart.
    const quint64 day = d / 1000000;
    const quint32 time = quint32(d - day * 1000000);
    const quint32 monthDay = quint32(day % 10000);
    DayTime t;
    t.second = int(time % 100);
    t.minute = int(time / 100 % 100);
    t.hour = int(time / 10000);
    t.day = int(monthDay % 100);
    t.month = int(monthDay / 100);
    t.year = int(day / 10000);
    return t;
}

// A date cell's parts kept with its stored digits: a sheet's lines mostly
// repeat the stop time of the line before (the zero date of an order not
// stopped, the lines of one order), whose parts are then not worked out
// again.
struct DayTimeByDigits
{
    bool held = false;
    quint64 digits = 0;
    DayTime time;
};

DayTime dayTimeOf(const QVariant& v)
{
    const QDateTime dt = isNoDate(v) ? dateZero() : CDate(v);
    const QDate date = dt.date();
    const QTime time = dt.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

// The fields a line reads, in the order of their names (GridLines' constructor).
namespace LineFields {
enum : int { Status, Stop, Doctor, Class, Repeat, Duration, DurationUnits, FreqDetail, Text, Dosage, DosageUnit,
             OrderNo, Start, Route, Frequency, Nurse, StopDoctor, StopNurse, SubNo };
}

// Each text below is written into its own characters at once: a sheet's
// grid makes one or two of them a line.
// A day, month, hour or minute is one of these hundred pairs: a long stay's
// sheet writes thousands of them, each then without its two divisions.
constexpr std::array<std::array<char16_t, 2>, 100> TwoDigits = [] {
    std::array<std::array<char16_t, 2>, 100> pairs{};
    for (int n = 0; n < 100; ++n)
        pairs[size_t(n)] = {char16_t(u'0' + n / 10), char16_t(u'0' + n % 10)};
    return pairs;
}();

void writeTwo(char16_t* out, int n)
{
    if (n >= 0 && n < 100) {
        std::memcpy(out, TwoDigits[size_t(n)].data(), sizeof(TwoDigits[0]));
        return;
    }
    out[0] = char16_t(u'0' + n / 10 % 10);
    out[1] = char16_t(u'0' + n % 10);
}

// "dd/MM HH:mm" into its 11 characters.
void writeDayMonthTime(char16_t* p, const DayTime& t)
{
    writeTwo(p, t.day);
    p[2] = u'/';
    writeTwo(p + 3, t.month);
    p[5] = u' ';
    writeTwo(p + 6, t.hour);
    p[8] = u':';
    writeTwo(p + 9, t.minute);
}

// Whether two short texts (a unit, an order number) are the same, in the
// line's own code: a line compares a few of them.
inline bool sameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = 0; i < a.size(); ++i)
        if (x[i] != y[i])
            return false;
    return true;
}

// A field whose few texts take turns (a doctor, a nurse, a unit, a
// frequency), its texts found by the cell's stored bytes: a repeat then
// costs the bytes' compare, not the cell made into a text again. The
// texts are the cell's own, made once, and a line's view of one lasts
// until the field is read again.
struct TextsByBytes
{
    static constexpr size_t Longest = 30;
    struct Entry
    {
        bool held = false;
        quint8 size = 0;
        char bytes[Longest];
        QString text;
    };
    // Two texts to a set, the set told by the length and the last byte: a
    // text is then looked for in two places rather than along all of them,
    // and texts that take turns mostly fall into sets of their own.
    static constexpr size_t Sets = 8;
    std::array<std::array<Entry, 2>, Sets> sets;
    std::array<quint8, Sets> older{};

    static size_t setOf(QByteArrayView bytes)
    {
        const size_t n = size_t(bytes.size());
        return (n + (n > 0 ? size_t(quint8(bytes[qsizetype(n - 1)])) : 0)) % Sets;
    }
    static bool holds(const Entry& e, QByteArrayView bytes)
    {
        return e.held && e.size == size_t(bytes.size()) && sameBytes(e.bytes, bytes.data(), e.size);
    }
    const QString* find(QByteArrayView bytes) const
    {
        const std::array<Entry, 2>& set = sets[setOf(bytes)];
        if (holds(set[0], bytes))
            return &set[0].text;
        if (holds(set[1], bytes))
            return &set[1].text;
        return nullptr;
    }
    // Kept in place of the older of its set; none longer than Longest bytes.
    QStringView note(QByteArrayView bytes, QStringView text)
    {
        if (size_t(bytes.size()) > Longest)
            return text;
        const size_t s = setOf(bytes);
        Entry& e = sets[s][older[s]];
        older[s] = quint8(1 - older[s]);
        e.held = true;
        e.size = quint8(bytes.size());
        if (e.size > 0)
            std::memcpy(e.bytes, bytes.data(), e.size);
        e.text = text.toString();
        return e.text;
    }
};

}  // namespace

// Texts a sheet's grid shows many times over (a route, a frequency, a
// dose), each made once per value: a long stay's grid copies them into
// thousands of lines, and a copy of a made text allocates nothing.
struct GridLines::Made
{
    // The entries of a table met last, asked before the table: a sheet's
    // orders take turns among a handful of routes, frequencies and doses,
    // and a look along a few of them costs less than hashing the text.
    template <class Entry>
    struct Recent
    {
        std::array<const Entry*, 8> entries{};
        size_t newest = 0;

        // The newest first: the lines of an order repeat it.
        template <class Same>
        const Entry* find(Same same) const
        {
            for (size_t k = 0; k < entries.size(); ++k) {
                const Entry* e = entries[(newest + entries.size() - k) % entries.size()];
                if (!e)
                    return nullptr;
                if (same(*e))
                    return e;
            }
            return nullptr;
        }
        void note(const Entry* e)
        {
            newest = (newest + 1) % entries.size();
            entries[newest] = e;
        }
    };

    // Tables found by a view of the row's text, which only a text not met
    // before is made of.
    struct ViewHash
    {
        using is_transparent = void;
        size_t operator()(QStringView text) const { return qHash(text, 0); }
    };
    struct ViewEqual
    {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const { return a == b; }
    };
    using Shown = std::unordered_map<QString, QString, ViewHash, ViewEqual>;
    Shown routes, frequencies;
    Recent<Shown::value_type> recentRoutes, recentFrequencies;
    struct DoseKey
    {
        int type;
        quint64 bits;
        QString unit;
    };
    struct DoseView
    {
        int type;
        quint64 bits;
        QStringView unit;
    };
    struct DoseHash
    {
        using is_transparent = void;
        size_t operator()(const DoseView& k) const { return qHashMulti(0, k.type, k.bits, k.unit); }
        size_t operator()(const DoseKey& k) const { return (*this)(DoseView{k.type, k.bits, k.unit}); }
    };
    struct DoseEqual
    {
        using is_transparent = void;
        static DoseView view(const DoseKey& k) { return {k.type, k.bits, k.unit}; }
        static DoseView view(const DoseView& k) { return k; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            const DoseView x = view(a), y = view(b);
            return x.type == y.type && x.bits == y.bits && sameText(x.unit, y.unit);
        }
    };
    using Doses = std::unordered_map<DoseKey, QString, DoseHash, DoseEqual>;
    Doses doses;
    Recent<Doses::value_type> recentDoses;

    // The fields read by their bytes; none for the others.
    std::array<std::unique_ptr<TextsByBytes>, FieldCountOfLine> byBytes;
    // The routes and frequencies as shown, by the cell's bytes: a sheet's
    // orders take turns among a handful of them.
    TextsByBytes shownRoutes, shownFrequencies;

    // The texts a line makes of its own, one a column (a cancelled order's
    // text, a day no table holds, a value that is no text): the line's views
    // show them until the next line is written.
    std::array<QString, GridColumns> own;
    // The order's text where a line adds to it.
    std::vector<char16_t> textRoom;
    // A line's fields read as texts where they were not texts, or read
    // from a row being read.
    std::array<QString, FieldCountOfLine> asText;

    // A day or time is written into its column's room, which the line
    // before no longer needs once it is packed: as cheap as finding it in a
    // table, and no table of every day and time to make on a first query.
    std::array<std::array<char16_t, 5>, GridColumns> pairs{};
    QStringView dayMonth(const DayTime& t, int column)
    {
        return t.none() ? QStringView() : pair(t.day, u'/', t.month, column);
    }
    QStringView hourMinute(const DayTime& t, int column)
    {
        return t.none() ? QStringView() : pair(t.hour, u':', t.minute, column);
    }
    // "ab?cd" of two numbers of two digits and the character between them.
    QStringView pair(int a, char16_t between, int b, int column)
    {
        char16_t* p = pairs[size_t(column)].data();
        writeTwo(p, a);
        p[2] = between;
        writeTwo(p + 3, b);
        return QStringView(p, 5);
    }
    // The order's text with what a line adds to it (a cancellation, the
    // days of a repeating drug, the frequency detail), written into the
    // room of the text a line before made, which no view shows any more: a
    // sixth of a long stay's lines are made so, and the room, once grown,
    // is not asked for again.
    QStringView orderText(QStringView text, const QStringView* cancelledOn, QStringView doctor,
                          std::array<QStringView, 2> duration, bool withDuration, QStringView detail)
    {
        static constexpr QStringView cancelled = u"(取消 ";
        const size_t size =
            size_t(text.size() + (cancelledOn ? cancelled.size() + cancelledOn->size() + 1 + doctor.size() + 1 : 0) +
                   (withDuration ? 2 + duration[0].size() + duration[1].size() : 0) +
                   (detail.isEmpty() ? 0 : 2 + detail.size()));
        if (textRoom.size() < size)
            textRoom.resize(size);
        char16_t* p = textRoom.data();
        const auto put = [&p](QStringView part) {
            if (!part.isEmpty())
                std::memcpy(p, part.utf16(), size_t(part.size()) * sizeof(char16_t));
            p += part.size();
        };
        if (cancelledOn) {
            put(cancelled);
            put(*cancelledOn);
            *p++ = u' ';
            put(doctor);
            *p++ = u')';
        }
        put(text);
        if (withDuration) {
            *p++ = u'(';
            put(duration[0]);
            put(duration[1]);
            *p++ = u')';
        }
        if (!detail.isEmpty()) {
            *p++ = u'【';
            put(detail);
            *p++ = u'】';
        }
        Q_ASSERT(size_t(p - textRoom.data()) == size);
        return QStringView(textRoom.data(), qsizetype(size));
    }
    // The stop time of the line before, by its stored digits.
    DayTimeByDigits lastStop;
    // The lines of one order mostly follow each other with the same stop
    // time; another is written into the room of the one before, which the
    // line before no longer needs once it is packed.
    QStringView stopAt(const DayTime& t)
    {
        if (t.none())
            return QStringView();
        const std::array<int, 4> key{t.day, t.month, t.hour, t.minute};
        if (lastStopAt.isNull() || key != lastStopKey) {
            lastStopKey = key;
            if (lastStopAt.isNull())
                lastStopAt = QString(11, Qt::Uninitialized);
            writeDayMonthTime(reinterpret_cast<char16_t*>(lastStopAt.data()), t);
        }
        return lastStopAt;
    }
    // A route or frequency as shown (made once a text). Asked only where
    // the texts by bytes had none.
    QStringView shown(Shown& table, Recent<Shown::value_type>& recent, QStringView given,
                      QString (*make)(const QString& given))
    {
        const Shown::value_type* entry =
            recent.find([given](const Shown::value_type& e) { return QStringView(e.first) == given; });
        if (!entry) {
            auto found = table.find(given);
            if (found == table.end()) {
                QString key = given.toString();
                QString text = make(key);
                found = table.emplace(std::move(key), std::move(text)).first;
            }
            entry = &*found;
            recent.note(entry);
        }
        return entry->second;
    }
    // The order number's text of this line and of the line before, which
    // the caller's view of it still shows while this line is written.
    std::optional<qint64> lastOrderNo;
    struct OrderNoText
    {
        std::array<char16_t, 20> digits;
        int size = 0;
        bool given = false;  // a text, not a whole number
        QString text;
        QStringView view() const { return given ? QStringView(text) : QStringView(digits.data(), size); }
    };
    std::array<OrderNoText, 2> orderNoTexts;
    size_t lastOrderNoAt = 0;
    std::array<int, 4> lastStopKey{};
    QString lastStopAt;
    // A line's sub number and status, whole numbers of a few values.
    std::array<QString, 64> smallNumbers;
    const QString* smallNumber(std::optional<qint64> n)
    {
        if (!n || *n < 0 || *n >= qint64(smallNumbers.size()))
            return nullptr;
        QString& text = smallNumbers[size_t(*n)];
        if (text.isNull())
            text = textOrEmpty(QVariant(qlonglong(*n)));
        return &text;
    }
};

GridLines::GridLines(const Recordset& rows) : GridLines(rows.columnNames()) {}

GridLines::GridLines(const QStringList& fieldNames) : made_(std::make_unique<Made>())
{
    using namespace LineFields;
    for (const int f : {Doctor, DosageUnit, Nurse, StopDoctor, StopNurse})
        made_->byBytes[size_t(f)] = std::make_unique<TextsByBytes>();
    static const char* const names[] = {"order_status", "stop_time",  "Doctor",     "Order_CLass",    "Repeat_Indicator",
                                        "Duration",     "Duration_Units", "freq_detail", "order_text", "Dosage",
                                        "dosage_unit",  "order_no",   "start_time", "Administration", "Frequency",
                                        "nurse",        "stop_doctor", "stop_nurse", "order_sub_no"};
    for (int i = 0; i < FieldCountOfLine; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        // The last field of the name is the one read, so the search runs backwards.
        column_[i] = -1;
        for (int c = int(fieldNames.size()) - 1; c >= 0 && column_[i] < 0; --c)
            if (fieldNames[c].compare(name, Qt::CaseInsensitive) == 0)
                column_[i] = c;
        if (column_[i] < 0)
            throw AppError(ErrNo::ItemNotFound, QStringLiteral("医嘱打印"),
                           QStringLiteral("医嘱查询结果中没有字段 ") + name);
    }
}

GridLines::~GridLines() = default;

QStringList GridLines::line(const Recordset& rows, const std::optional<QVariant>& previousOrderNo)
{
    std::array<QStringView, GridColumns> line;
    const QString previous = previousOrderNo ? textOrEmpty(*previousOrderNo) : QString();
    const QStringView previousView = previous;
    write(rows.currentRowValues(), previousOrderNo ? &previousView : nullptr, line.data());
    QStringList texts;
    texts.reserve(GridColumns);
    for (QStringView text : line)
        texts.append(text.toString());
    return texts;
}

namespace {

// The fields of a line as the two kinds of row give them: a value, a text
// (another value's text is made into the field's own place) and a whole
// number where the field holds one.
struct SetRow
{
    const std::vector<QVariant>& values;
    const int* column;
    std::array<QString, 19>& asText;

    const QVariant& value(int f) { return values[size_t(column[f])]; }
    QStringView text(int f) { return textOrEmptyIn(value(f), asText[size_t(f)]); }
    DayTime dayTime(int f) { return dayTimeOf(value(f)); }
    DayTime dayTime(int f, DayTimeByDigits&) { return dayTime(f); }
    // A whole or floating number's type and bits; false for any other value.
    bool numberBits(int f, int& type, quint64& bits)
    {
        const QVariant& v = value(f);
        if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Double)
            return false;
        type = v.typeId();
        std::memcpy(&bits, v.constData(), sizeof bits);
        return true;
    }
    bool givenText(int f, QStringView& out)
    {
        const QVariant& v = value(f);
        if (v.typeId() != QMetaType::QString)
            return false;
        out = *static_cast<const QString*>(v.constData());
        return true;
    }
    std::optional<qint64> integer(int f)
    {
        const QVariant& v = value(f);
        if (v.typeId() != QMetaType::LongLong)
            return std::nullopt;
        return *static_cast<const qint64*>(v.constData());
    }
    bool emptyText(int) { return false; }
    template <class Make>
    bool shownByBytes(int, TextsByBytes&, QStringView& out, Make make)
    {
        return make(out);
    }
};

// A row being read: a cell is read only when the line shows it.
struct ReadRow
{
    RowCells& cells;
    const int* column;
    std::array<QString, 19>& asText;
    const std::array<std::unique_ptr<TextsByBytes>, 19>& byBytes;

    QVariant value(int f) { return cells.value(column[f]); }
    // The UTF-8 bytes of a text cell, valid until the field is read again.
    std::array<QByteArray, 19> bytesOf = {};
    bool utf8(int f, QByteArrayView& out)
    {
        const QVariant v = value(f);
        if (v.typeId() != QMetaType::QString)
            return false;
        bytesOf[size_t(f)] = v.toString().toUtf8();
        out = bytesOf[size_t(f)];
        return true;
    }
    // The rare cells that are none of the kinds read below.
    DayTime dayTimeOfValue(int f) { return dayTimeOf(value(f)); }
    bool numberBitsOfValue(int f, int& type, quint64& bits)
    {
        const QVariant v = value(f);
        if (v.typeId() != QMetaType::LongLong && v.typeId() != QMetaType::Double)
            return false;
        type = v.typeId();
        std::memcpy(&bits, v.constData(), sizeof bits);
        return true;
    }
    // A view of the row's own text where it has one, valid while the line
    // is written: each field is read once a line.
    QStringView text(int f)
    {
        if (TextsByBytes* known = byBytes[size_t(f)].get()) {
            QByteArrayView bytes;
            if (utf8(f, bytes)) {
                if (const QString* text = known->find(bytes))
                    return *text;
                return known->note(bytes, cellText(f));
            }
        }
        return cellText(f);
    }
    QStringView cellText(int f)
    {
        return madeText(f);
    }
    QStringView madeText(int f)
    {
        QString& t = asText[size_t(f)];
        if (!cells.text(column[f], t))
            t = textOrEmpty(cells.value(column[f]));
        return t;
    }
    DayTime dayTime(int f)
    {
        return dayTimeOfValue(f);
    }
    DayTime dayTime(int f, DayTimeByDigits& last)
    {
        Q_UNUSED(last);
        return dayTimeOfValue(f);
    }
    // As SetRow's, read without a value made of the cell: a line's dose is
    // mostly the one before, whose text is made already.
    bool numberBits(int f, int& type, quint64& bits)
    {
        qlonglong n = 0;
        double d = 0;
        if (cells.real(column[f], d)) {
            type = QMetaType::Double;
            bits = std::bit_cast<quint64>(d);
            return true;
        }
        if (cells.integer(column[f], n)) {
            type = QMetaType::LongLong;
            bits = std::bit_cast<quint64>(n);
            return true;
        }
        return numberBitsOfValue(f, type, bits);
    }
    bool givenText(int f, QStringView& out)
    {
        QString& t = asText[size_t(f)];
        if (!cells.text(column[f], t))
            return false;
        out = t;
        return true;
    }
    std::optional<qint64> integer(int f)
    {
        qlonglong n = 0;
        if (cells.integer(column[f], n))
            return n;
        return integerOfValue(f);
    }
    std::optional<qint64> integerOfValue(int f)
    {
        const QVariant v = value(f);
        if (v.typeId() != QMetaType::LongLong)
            return std::nullopt;
        return *static_cast<const qint64*>(v.constData());
    }
    // A field as shown (a route, a frequency), found by the cell's bytes
    // among the texts `shown` keeps: `make` makes it of the cell where they
    // are new (false where it cannot).
    template <class Make>
    bool shownByBytes(int f, TextsByBytes& shown, QStringView& out, Make make)
    {
        QByteArrayView bytes;
        if (!utf8(f, bytes))
            return make(out);
        if (const QString* text = shown.find(bytes)) {
            out = *text;
            return true;
        }
        if (!make(out))
            return false;
        // Made by reading the cell again: its bytes asked for anew.
        if (utf8(f, bytes))
            out = shown.note(bytes, out);
        return true;
    }
    // Whether the cell is a text of no characters, told by its bytes: a
    // field that is mostly empty then makes no text a line.
    bool emptyText(int f)
    {
        QByteArrayView bytes;
        return utf8(f, bytes) && bytes.isEmpty();
    }
};

}  // namespace

void GridLines::write(const std::vector<QVariant>& values, const QStringView* previousOrderNo, QStringView* line)
{
    SetRow row{values, column_, made_->asText};
    writeLine(row, previousOrderNo, line);
}

void GridLines::write(RowCells& cells, const QStringView* previousOrderNo, QStringView* line)
{
    ReadRow row{cells, column_, made_->asText, made_->byBytes};
    writeLine(row, previousOrderNo, line);
}

template <class Row>
void GridLines::writeLine(Row& row, const QStringView* previousOrderNo, QStringView* line)
{
    using namespace LineFields;
    Made& made = *made_;
    auto text = [&](int f) { return row.text(f); };
    auto number = [&](int f) {
        if (const std::optional<qint64> n = row.integer(f))
            return double(*n);
        return row.value(f).toDouble();
    };

    int status = 0;
    const std::optional<qint64> statusNumber = row.integer(Status);
    if (statusNumber) {
        status = int(*statusNumber);
    } else {
        const QVariant statusValue = row.value(Status);
        status = statusValue.isNull() ? 0 : statusValue.toInt();
    }
    const DayTime stop = row.dayTime(Stop, made.lastStop);
    const QStringView doctor = text(Doctor);

    // The order's text, with what a line adds to it only where it adds something.
    const QStringView orderText = TrimView(text(Text));
    // The class only where the numbers ask for it: a long-term sheet's
    // orders do not repeat.
    const auto isDrug = [](QStringView orderClass) {
        return orderClass == QStringLiteral("药品") || orderClass == QLatin1String("A");
    };
    const bool withDuration = number(Repeat) == 1 && number(Duration) > 1 && isDrug(text(Class));
    // Most orders have no frequency detail.
    const QStringView freqDetail = row.emptyText(FreqDetail) ? QStringView() : text(FreqDetail);
    const QStringView shownDetail = TrimView(freqDetail);
    if (status == 4 || withDuration || !shownDetail.isEmpty()) {
        const bool cancelled = status == 4;
        const QStringView cancelledOn = cancelled ? made.dayMonth(stop, ColStopDate) : QStringView();
        const QStringView duration = withDuration ? text(Duration) : QStringView();
        const QStringView durationUnits = withDuration ? text(DurationUnits) : QStringView();
        line[ColText] = made.orderText(orderText, cancelled ? &cancelledOn : nullptr, doctor, {duration, durationUnits},
                                       withDuration, shownDetail);
    } else {
        line[ColText] = orderText;
    }

    const QStringView unit = text(DosageUnit);
    int doseType = 0;
    quint64 bits = 0;
    if (row.numberBits(Dosage, doseType, bits)) {
        const Made::DoseView key{doseType, bits, unit};
        const Made::Doses::value_type* entry = made.recentDoses.find(
            [&key](const Made::Doses::value_type& e) { return Made::DoseEqual()(e.first, key); });
        if (!entry) {
            auto found = made.doses.find(key);
            if (found == made.doses.end()) {
                const QVariant dosage = doseType == QMetaType::LongLong ? QVariant(std::bit_cast<qlonglong>(bits))
                                                                        : QVariant(std::bit_cast<double>(bits));
                found =
                    made.doses.emplace(Made::DoseKey{key.type, bits, unit.toString()}, doseText(dosage, unit)).first;
            }
            made.recentDoses.note(&*found);
            entry = &*found;
        }
        line[ColDose] = entry->second;
    } else {
        line[ColDose] = made.own[ColDose] = doseText(row.value(Dosage), unit);
    }

    // The lines of one order follow each other: its number's text is made once.
    const std::optional<qint64> orderNumber = row.integer(OrderNo);
    if (!orderNumber || !made.lastOrderNo || *made.lastOrderNo != *orderNumber) {
        made.lastOrderNo = orderNumber;
        // Written into the room of the text two lines back, which no view
        // shows any more.
        made.lastOrderNoAt = 1 - made.lastOrderNoAt;
        Made::OrderNoText& t = made.orderNoTexts[made.lastOrderNoAt];
        t.given = !orderNumber;
        if (orderNumber)
            t.size = integerDigits(*orderNumber, t.digits.data());
        else
            t.text = text(OrderNo).toString();
    }
    const QStringView orderNo = made.orderNoTexts[made.lastOrderNoAt].view();
    // The line before of the same order shows the very characters written here.
    const bool sameOrder = previousOrderNo && ((previousOrderNo->utf16() == orderNo.utf16() &&
                                                previousOrderNo->size() == orderNo.size()) ||
                                               sameText(*previousOrderNo, orderNo));
    if (!sameOrder) {
        const DayTime start = row.dayTime(Start);
        line[ColDate] = made.dayMonth(start, ColDate);
        line[ColTime] = made.hourMinute(start, ColTime);
        // A route given as text is shown as it is; only a number is formatted.
        QStringView route;
        const auto shownRoute = [&row, &made](QStringView& out) {
            QStringView given;
            if (!row.givenText(Route, given))
                return false;
            out = made.shown(made.routes, made.recentRoutes, given, [](const QString& route) {
                const QVariant value(route);
                return IsNumeric(value) ? Format(value, QStringLiteral("0.##")) : route;
            });
            return true;
        };
        if (row.shownByBytes(Route, made.shownRoutes, route, shownRoute)) {
            line[ColRoute] = route;
        } else {
            line[ColRoute] = made.own[ColRoute] = Format(row.value(Route), QStringLiteral("0.##"));
        }
        const auto shownFrequency = [&text, &made](QStringView& out) {
            const QStringView frequency = text(Frequency);
            out = frequency.isEmpty() ? QStringView()
                                      : made.shown(made.frequencies, made.recentFrequencies, frequency, [](const QString& f) {
                                            return QStringLiteral("(") + f + QStringLiteral(")");
                                        });
            return true;
        };
        QStringView frequency;
        row.shownByBytes(Frequency, made.shownFrequencies, frequency, shownFrequency);
        line[ColFrequency] = frequency;
    } else {
        line[ColDate] = line[ColTime] = line[ColRoute] = line[ColFrequency] = QStringView();
    }
    line[ColDoctor] = doctor;
    line[ColNurse] = text(Nurse);
    if (status == 3) {
        line[ColStopDate] = made.dayMonth(stop, ColStopDate);
        line[ColStopTime] = made.hourMinute(stop, ColStopTime);
        line[ColStopDoctor] = text(StopDoctor);
        line[ColStopNurse] = text(StopNurse);
    } else {
        line[ColStopDate] = line[ColStopTime] = line[ColStopDoctor] = line[ColStopNurse] = QStringView();
    }
    line[ColOrderNo] = orderNo;
    for (const auto& [column, field] : {std::pair{ColSubNo, SubNo}, std::pair{ColStatus, Status}}) {
        const QString* small = made.smallNumber(field == Status ? statusNumber : row.integer(field));
        line[column] = small ? QStringView(*small) : QStringView(text(field));
    }
    line[ColFreqDetail] = freqDetail;
    line[ColStopAt] = made.stopAt(stop);
    line[ColTick] = Ticked;
}

QStringList gridLine(const Recordset& rows, const std::optional<QVariant>& previousOrderNo)
{
    return GridLines(rows).line(rows, previousOrderNo);
}

void spreadTick(std::vector<QString>& ticks, const QStringList& orderNos, int edited)
{
    if (edited < 0 || edited >= int(ticks.size()))
        return;
    const QString value = ticks[size_t(edited)];
    const QString order = orderNos.value(edited);
    for (size_t i = 0; i < ticks.size(); ++i)
        if (orderNos.value(int(i)) == order)
            ticks[i] = value;
    if (value == Ticked) {
        for (size_t i = size_t(edited); i < ticks.size(); ++i)
            ticks[i] = value;
    } else {
        for (int i = 0; i <= edited; ++i)
            ticks[size_t(i)] = value;
    }
}

HandOff handOff(const std::vector<QStringList>& gridLines, Sheet sheet, const SysParam& s)
{
    HandOff out;
    for (size_t i = 0; i < gridLines.size(); ++i) {
        const QStringList& g = gridLines[i];
        QStringList e;
        for (int c = 0; c <= 12; ++c)
            e << QString();
        e[0] = g.value(ColOrderNo);
        e[1] = g.value(ColSubNo);
        if (Trim(g.value(ColTick)) == Ticked) {
            if (out.firstTicked == 0)
                out.firstTicked = int(i) + 1;
            const bool first = isOne(g.value(ColSubNo));
            const QString both = g.value(ColStopDate) + QStringLiteral(" ") + g.value(ColStopTime);
            e[2] = g.value(ColDate);
            e[3] = g.value(ColTime);
            e[4] = Trim(g.value(ColText));
            switch (sheet) {
            case Sheet::LongTerm:
                e[5] = Trim(g.value(ColDose));
                if (first) {
                    e[6] = Trim(g.value(ColRoute)) + Trim(g.value(ColFrequency));
                    if (s.NoDoctorSign == 0) {
                        e[7] = g.value(ColDoctor);
                        e[11] = g.value(ColStopDoctor);
                    }
                    if (s.NoNurseSign == 0) {
                        e[8] = g.value(ColNurse);
                        e[12] = g.value(ColStopNurse);
                    }
                    if (s.LongExecTime == 1) {
                        e[9] = g.value(ColStopDate);
                        e[10] = g.value(ColStopTime);
                    }
                }
                break;
            case Sheet::Temporary:
                e[5] = Trim(g.value(ColDose)) + QStringLiteral(" ") + Trim(g.value(ColRoute));
                if (first) {
                    if (s.NoDoctorSign == 0)
                        e[6] = g.value(ColDoctor);
                    if (s.CopyExecTime == 1)
                        e[7] = g.value(ColStopAt);
                    if (s.NoCopyNurse == 0)
                        e[8] = g.value(ColNurse);
                    if (s.TempExecTime == 1)
                        e[9] = both;
                    if (s.NoNurseSign == 0)
                        e[10] = g.value(ColNurse);
                }
                break;
            case Sheet::Surgery:
                e[5] = Trim(g.value(ColDose)) + QStringLiteral(" ") + Trim(g.value(ColRoute));
                if (s.NoDoctorSign == 0)
                    e[6] = g.value(ColDoctor);
                if (s.TempExecTime == 1)
                    e[7] = both;
                if (s.NoCopyNurse == 0)
                    e[8] = g.value(ColNurse);
                if (s.CopyExecTime == 1)
                    e[9] = both;
                break;
            }
        }
        out.rows.push_back(e);
    }
    return out;
}

QString ordersCall(const QString& patientId, qint16 visitId, int type, int whose, int notClean, const QString& child)
{
    return (QStringLiteral("ordadm.dbo.up_order_PFinds('") + patientId + QStringLiteral("',") +
            QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
            QString::number(whose) + QStringLiteral(",") + QString::number(notClean) + QStringLiteral(",'") +
            Trim(child) + QStringLiteral("')"))
        .trimmed();
}

QString printedLinesCall(const QString& patientId, qint16 visitId, int type, int whose, const QString& child)
{
    return (QStringLiteral("ordadm.dbo.up_order_PrMax_Finds('") + patientId + QStringLiteral("',") +
            QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
            QString::number(whose) + QStringLiteral(",'") + Trim(child) + QStringLiteral("')"))
        .trimmed();
}

QString surgeryCall(const QString& patientId, qint16 visitId, const QString& child, int whose,
                    const QString& printVisit)
{
    return (QStringLiteral("ordadm.dbo.Up_Order_SMPFinds('") + patientId + QStringLiteral("',") +
            QString::number(visitId) + QStringLiteral(",'") + Trim(child) + QStringLiteral("',") +
            QString::number(whose) + QStringLiteral(",'") + printVisit + QStringLiteral("')"))
        .trimmed();
}

QString exportOrdersCall(const QString& patientId, qint16 visitId, int type, int whose)
{
    return QStringLiteral("ordadm.dbo.up_order_PFinds  '") + Trim(patientId) + QStringLiteral("',") +
           QString::number(visitId) + QStringLiteral(",") + QString::number(type) + QStringLiteral(",") +
           QString::number(whose);
}

QString moneyText(const Currency& amount)
{
    // Rounded on the amount's own digits, with no double in between (nor the
    // code that writes a double out, which a first lookup would load for
    // these three boxes alone). An amount of more than fifteen digits is
    // shown as the header always showed it: rounded to a double's fifteen.
    constexpr qint64 exactDigits = 1'000'000'000'000'000;
    if (amount.raw() > -exactDigits && amount.raw() < exactDigits)
        return Format(QVariant::fromValue(amount), QStringLiteral("###,###,##0.00"));
    return Format(amount.toDouble(), QStringLiteral("###,###,##0.00"));
}

int printedLineCount(const Recordset& rows, int gridLines)
{
    if (rows.Eof())
        return 0;
    const QVariant v = rows.Fields(QStringLiteral("maxline")).Value();
    if (v.isNull() || !v.isValid())
        return 0;
    return std::min(CLng(v), gridLines);
}

// ---- patient lookup ------------------------------------------------------------

std::optional<LoadedPatient> lookUpPatient(PatientBy by, const QString& text, const QString& noServer,
                                           bool tellEmptyBed, bool& cancel)
{
    std::optional<LoadedPatient> found;
    guarded([&] {
        found = findWardPatient(by, text, tellEmptyBed,
                                AppError(ErrNo::NotCreatable, QStringLiteral("病人明细费用查询"), noServer));
        if (!found)
            cancel = true;
    });
    return found;
}

// ---- settings ------------------------------------------------------------------

const std::vector<Setting>& printSettings()
{
    static const std::vector<Setting> settings{
        {"打印方式", &SysParam::PrintMode},
        {"打印行数", &SysParam::PrintLines},
        {"临时医嘱打横线", &SysParam::TempRule},
        {"长期医嘱打横线", &SysParam::LongRule},
        {"长期医嘱打印执行时间", &SysParam::LongExecTime},
        {"临时医嘱打印执行时间", &SysParam::TempExecTime},
        {"不打印护士签名", &SysParam::NoNurseSign},
        {"不打印医生签名", &SysParam::NoDoctorSign},
        {"不打印转抄护士", &SysParam::NoCopyNurse},
        {"打印转抄栏", &SysParam::PrintCopyColumn},
        {"转抄医嘱打印执行时间", &SysParam::CopyExecTime},
    };
    return settings;
}

void storeSetting(const QString& key, qint16 value)
{
    SaveSetting(programTitle(), Section, key, QString::number(value));
    for (const Setting& s : printSettings())
        if (QString::fromUtf8(s.key) == key)
            gSysParam.*(s.field) = value;
}

qint16 storedSetting(const QString& key, qint16 defaultValue)
{
    const QString text = GetSetting(programTitle(), Section, key, QString::number(defaultValue));
    if (!IsNumeric(text))
        return defaultValue;
    const double v = Val(text);
    if (v < -32768.5 || v > 32767.5)
        return defaultValue;
    return CInt(text);
}

std::optional<qint16> linesPerPage(const QString& text, qint16 printMode)
{
    if (!IsNumeric(Trim(text)))
        return std::nullopt;
    const double v = Val(Trim(text));
    if (v < 0.5 || v > orderSheetLineCapacity(printMode) + 0.5)
        return std::nullopt;
    const qint16 lines = CInt(Trim(text));
    if (lines < 1 || lines > orderSheetLineCapacity(printMode))
        return std::nullopt;
    return lines;
}

QString linesPerPageRefusal(qint16 printMode)
{
    return QStringLiteral("打印行数必须是 1 到 %1 之间的整数（%2纸每页最多打印 %1 行）。")
        .arg(orderSheetLineCapacity(printMode))
        .arg(printMode == 1 ? QStringLiteral("A4") : QStringLiteral("16开"));
}

// ---- export ----------------------------------------------------------------------

int fillExportSheet(WorkbookSheet& sheet, Recordset& rows, int type, const ExportPatient& p, const QString& hospital)
{
    sheet.setText(1, 1, hospital);
    if (type == 0) {
        sheet.setText(4, 1, QStringLiteral("病区:") + p.ward);
        sheet.setText(4, 4, QStringLiteral("床号:") + p.bedNo);
        sheet.setText(4, 5, QStringLiteral("姓名:") + p.name);
        sheet.setText(4, 7, QStringLiteral("性别:") + p.sex);
        sheet.setText(4, 8, QStringLiteral("年龄:") + p.age);
        sheet.setText(4, 10, QStringLiteral("病人ID:") + p.patientId);
    } else {
        const QString gap = Space(4);
        sheet.setText(4, 1,
                      QStringLiteral("病区:") + p.ward + gap + QStringLiteral("床号:") + p.bedNo + gap +
                          QStringLiteral("姓名:") + p.name + gap + QStringLiteral("性别:") + p.sex + gap +
                          QStringLiteral("年龄:") + p.age + gap + QStringLiteral("病人ID:") + p.patientId);
    }
    int n = 0;
    for (; !rows.Eof(); rows.MoveNext()) {
        ++n;
        const int r = n + 6;
        const QDateTime start = dateField(rows, "start_time");
        const QVariant dosage = rows.Fields(QStringLiteral("Dosage")).Value();
        const QString dose = dosage.isNull() || !dosage.isValid() || CDbl(dosage) == 0
                                 ? QString()
                                 : textOrEmpty(dosage) + QStringLiteral("(") + field(rows, "dosage_unit") + QStringLiteral(")");
        sheet.setText(r, 1, dayMonth(start));
        sheet.setText(r, 2, hourMinute(start));
        if (type == 0) {
            const bool main = Val(field(rows, "order_sub_no")) == 1;
            const QString freqDetail = Trim(field(rows, "freq_detail"));
            QString text = field(rows, "order_text");
            if (main && !freqDetail.isEmpty())
                text += QStringLiteral("【") + freqDetail + QStringLiteral("】");
            sheet.setText(r, 3, text);
            if (main) {
                const QString route = Trim(field(rows, "Administration"));
                QString usage;
                if (!route.isEmpty())
                    usage = QStringLiteral("(") + route + QStringLiteral(")");
                usage += field(rows, "Frequency");
                sheet.setText(r, 5, usage);
            }
            sheet.setText(r, 4, dose);
            sheet.setText(r, 6, field(rows, "Doctor"));
            sheet.setText(r, 7, field(rows, "nurse"));
            const QDateTime stop = dateField(rows, "stop_time");
            const bool stopped = stop > dateZero();
            sheet.setText(r, 8, stopped ? dayMonth(stop) : QString());
            sheet.setText(r, 9, stopped ? hourMinute(stop) : QString());
            sheet.setText(r, 10, field(rows, "stop_doctor"));
            sheet.setText(r, 11, field(rows, "stop_nurse"));
        } else {
            const QDateTime stop = dateField(rows, "stop_time");
            sheet.setText(r, 3, field(rows, "order_text"));
            sheet.setText(r, 4, dose);
            sheet.setText(r, 5, field(rows, "Administration"));
            sheet.setText(r, 6, field(rows, "Doctor"));
            sheet.setText(r, 7, isNoDate(stop) ? QString() : dayMonth(stop) + Space(2) + hourMinute(stop));
            sheet.setText(r, 8, field(rows, "stop_doctor"));
        }
    }
    return n;
}

QString templateFileName(int type)
{
    return type == 0 ? QStringLiteral("长期医嘱单.xlsx") : QStringLiteral("临时医嘱单.xlsx");
}

QString exportFileName(const QString& patientId, int type)
{
    QString safe = patientId;
    for (QChar& c : safe) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' || c == u'<' ||
            c == u'>' || c == u'|' || c.unicode() < 0x20)
            c = u'_';
    }
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QStringLiteral("_");
    return safe + templateFileName(type);
}

}  // namespace OrderSheet
