#include "db/DateText.h"

#include <cstdlib>
#include <ctime>
#include <utility>

namespace DateText {

namespace {

struct Cursor
{
    QStringView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    QChar peek() const { return atEnd() ? QChar() : text[pos]; }

    // Up to maxDigits decimal digits; -1 when none.
    int digits(int minDigits, int maxDigits, int* count = nullptr)
    {
        int value = 0;
        int n = 0;
        while (!atEnd() && n < maxDigits && text[pos] >= u'0' && text[pos] <= u'9') {
            value = value * 10 + (text[pos].unicode() - u'0');
            ++pos;
            ++n;
        }
        if (count)
            *count = n;
        return n >= minDigits ? value : -1;
    }

    void skipBlanks()
    {
        while (!atEnd() && text[pos] == u' ')
            ++pos;
    }
};

bool parseTime(Cursor& c, QTime& time)
{
    const int h = c.digits(1, 2);
    if (h < 0 || c.peek() != u':')
        return false;
    ++c.pos;
    const int m = c.digits(1, 2);
    if (m < 0)
        return false;
    int s = 0;
    if (c.peek() == u':') {
        ++c.pos;
        s = c.digits(1, 2);
        if (s < 0)
            return false;
        if (c.peek() == u'.') {
            ++c.pos;
            int n = 0;
            c.digits(0, 9, &n);
            if (n == 0)
                return false;
        }
    }
    time = QTime(h, m, s);
    return time.isValid();
}

bool parseDate(Cursor& c, QDate& date)
{
    const qsizetype start = c.pos;
    int n = 0;
    const int first = c.digits(1, 8, &n);
    if (first < 0)
        return false;
    if (n == 8) {  // YYYYMMDD
        date = QDate(first / 10000, (first / 100) % 100, first % 100);
        return date.isValid();
    }
    if (n != 4) {
        c.pos = start;
        return false;
    }
    const QChar sep = c.peek();
    if (sep != u'-' && sep != u'/' && sep != u'.')
        return false;
    ++c.pos;
    const int month = c.digits(1, 2);
    if (month < 0 || c.peek() != sep)
        return false;
    ++c.pos;
    const int day = c.digits(1, 2);
    if (day < 0)
        return false;
    date = QDate(first, month, day);
    return date.isValid();
}

// The range SQL Server's datetime holds.
bool inRange(const QDate& d) { return d.year() >= 1753 && d.year() <= 9999; }

} // namespace

std::optional<QDateTime> parse(const QString& input)
{
    QStringView text(input);
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    if (text.isEmpty())
        return QDateTime(QDate(1900, 1, 1), QTime(0, 0));

    Cursor c{text};
    QDate date;
    QTime time(0, 0);
    // A time alone: digits then ':' before any date separator.
    {
        Cursor probe{text};
        probe.digits(1, 2);
        if (probe.peek() == u':') {
            if (!parseTime(c, time) || !c.atEnd())
                return std::nullopt;
            return QDateTime(QDate(1900, 1, 1), time);
        }
    }
    if (!parseDate(c, date) || !inRange(date))
        return std::nullopt;
    if (!c.atEnd()) {
        if (c.peek() == u'T') {
            ++c.pos;
        } else if (c.peek() == u' ') {
            c.skipBlanks();
        } else {
            return std::nullopt;
        }
        if (!parseTime(c, time) || !c.atEnd())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

namespace {

// The plain four-digit form, digit by digit: every part from 0 to 99, the
// year to 9999.
void writePlain(char16_t* p, int year, int month, int day, int hour, int minute, int second)
{
    auto two = [&p](int v) {
        *p++ = char16_t(u'0' + v / 10);
        *p++ = char16_t(u'0' + v % 10);
    };
    two(year / 100);
    two(year % 100);
    *p++ = u'-';
    two(month);
    *p++ = u'-';
    two(day);
    *p++ = u' ';
    two(hour);
    *p++ = u':';
    two(minute);
    *p++ = u':';
    two(second);
}

QString written(int year, int month, int day, int hour, int minute, int second)
{
    // Every value a store holds is in the plain four-digit form, written
    // here digit by digit (a formatted print costs more than the rest of a
    // bound date); the odd rest (an invalid time reads as -1) goes through
    // the print.
    const bool plain = year >= 0 && year <= 9999 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0
                       && second >= 0 && month <= 99 && day <= 99 && hour <= 99 && minute <= 99 && second <= 99;
    if (!plain)
        return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    QString out(StoredLength, Qt::Uninitialized);
    writePlain(reinterpret_cast<char16_t*>(out.data()), year, month, day, hour, minute, second);
    return out;
}

}  // namespace

QString format(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);  // one calendar reckoning for the three
    return written(year, month, day, t.hour(), t.minute(), t.second());
}

std::optional<QString> normalise(const QString& text)
{
    const auto parsed = parse(text);
    if (!parsed)
        return std::nullopt;
    return format(*parsed);
}

namespace {

// The parts of a text in the stored form, read as they stand (a part may
// be out of its range).
struct StoredParts
{
    int year, month, day, hour, minute, second;
    quint64 digits() const
    {
        return (quint64(year) * 10000 + quint64(month * 100 + day)) * 1000000
               + quint64(hour * 10000 + minute * 100 + second);
    }
};

char16_t unitOf(char c) { return char16_t(uchar(c)); }
char16_t unitOf(QChar c) { return c.unicode(); }

// False for any text not in the stored form; the text a view of bytes or of
// UTF-16.
template <typename Text>
bool storedParts(Text t, StoredParts& out)
{
    static constexpr char Form[] = "dddd-dd-dd dd:dd:dd";
    static_assert(sizeof Form - 1 == StoredLength);
    if (t.size() != StoredLength)
        return false;
    for (int i = 0; i < StoredLength; ++i) {
        const char16_t c = unitOf(t[i]);
        if (Form[i] == 'd' ? (c < u'0' || c > u'9') : c != char16_t(Form[i]))
            return false;
    }
    const auto number = [&t](int at, int digits) {
        int value = 0;
        for (int i = at; i < at + digits; ++i)
            value = value * 10 + (unitOf(t[i]) - u'0');
        return value;
    };
    out.year = number(0, 4);
    out.month = number(5, 2);
    out.day = number(8, 2);
    out.hour = number(11, 2);
    out.minute = number(14, 2);
    out.second = number(17, 2);
    return true;
}

}  // namespace

std::optional<QDateTime> parseStored(QStringView t)
{
    StoredParts parts;
    if (!storedParts(t, parts))
        return std::nullopt;
    const QDate d(parts.year, parts.month, parts.day);
    const QTime tm(parts.hour, parts.minute, parts.second);
    if (!d.isValid() || !tm.isValid())
        return std::nullopt;
    return QDateTime(d, tm);
}

void LocalTimes::lookAtZone()
{
    zoneChecked_ = true;
    const char* tz = std::getenv("TZ");
    if (zoneRead_ && zoneSet_ == (tz != nullptr) && (!tz || zone_ == tz))
        return;
    kept_.clear();
    zoneRead_ = true;
    zoneSet_ = tz != nullptr;
    zone_ = tz ? QByteArray(tz) : QByteArray();
}

std::optional<QDateTime> LocalTimes::stored(const char* p, int bytes)
{
    StoredParts t;
    if (!storedParts(QByteArrayView(p, bytes), t))
        return std::nullopt;
    if (!zoneChecked_)
        lookAtZone();
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    if (!QDate::isValid(t.year, t.month, t.day))
        return std::nullopt;
    const quint64 key = t.digits();
    if (const auto known = kept_.constFind(key); known != kept_.cend())
        return *known;
    // Some months of reads; a program reading past that starts over.
    if (kept_.size() >= 32768)
        kept_.clear();
    return *kept_.insert(key, QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)));
}

void readLocalZoneOnce()
{
    // The leading colon is glibc's "a file, not a rule text"; the default
    // zone is this very file, so nothing but the number of reads changes.
    if (std::getenv("TZ") == nullptr) {
        ::setenv("TZ", ":/etc/localtime", 0);
        ::tzset();
    }
}

} // namespace DateText
