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

QString format(StoredDigits stored)
{
    const quint64 d = stored.digits;
    return written(int(d / 10000000000ULL), int(d / 100000000 % 100), int(d / 1000000 % 100), int(d / 10000 % 100),
                   int(d / 100 % 100), int(d % 100));
}

bool write(StoredDigits stored, char16_t* out)
{
    const quint64 d = stored.digits;
    if (d / 10000000000ULL > 9999)
        return false;
    writePlain(out, int(d / 10000000000ULL), int(d / 100000000 % 100), int(d / 1000000 % 100),
               int(d / 10000 % 100), int(d / 100 % 100), int(d % 100));
    return true;
}

std::optional<QString> normalise(const QString& text)
{
    const auto parsed = parse(text);
    if (!parsed)
        return std::nullopt;
    return format(*parsed);
}

std::optional<QDateTime> parseStored(QStringView t)
{
    auto digit = [&](qsizetype i) { return t[i] >= u'0' && t[i] <= u'9'; };
    auto num = [&](qsizetype i, qsizetype n) {
        int v = 0;
        for (qsizetype k = 0; k < n; ++k)
            v = v * 10 + (t[i + k].unicode() - u'0');
        return v;
    };
    if (t.size() != 19 || t[4] != u'-' || t[7] != u'-' || t[10] != u' ' || t[13] != u':'
        || t[16] != u':')
        return std::nullopt;
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!digit(i))
            return std::nullopt;
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime tm(num(11, 2), num(14, 2), num(17, 2));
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
    uniformDays_.clear();
    lastDay_ = -1;
    zoneRead_ = true;
    zoneSet_ = tz != nullptr;
    zone_ = tz ? QByteArray(tz) : QByteArray();
}

std::optional<QDateTime> LocalTimes::stored(const char* p, int bytes)
{
    if (bytes != StoredLength || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return std::nullopt;
    // The digits as one decimal number, yyyymmddhhmmss: one key per text.
    quint64 key = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        const unsigned digit = unsigned(static_cast<unsigned char>(p[i])) - '0';
        if (digit > 9)
            return std::nullopt;
        key = key * 10 + digit;
    }
    if (!zoneChecked_)
        lookAtZone();
    if (const auto known = kept_.constFind(key); known != kept_.cend())
        return *known;
    const auto part = [&key](int from, int digits) {
        quint64 v = key;
        for (int i = 0; i < from; ++i)
            v /= 10;
        int scale = 1;
        for (int i = 0; i < digits; ++i)
            scale *= 10;
        return int(v % quint64(scale));
    };
    const QDate d(part(10, 4), part(8, 2), part(6, 2));
    const QTime t(part(4, 2), part(2, 2), part(0, 2));
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    // Some months of reads; a program reading past that starts over.
    if (kept_.size() >= 32768)
        kept_.clear();
    return *kept_.insert(key, QDateTime(d, t));
}

std::optional<quint64> LocalTimes::showsAsStored(const char* p, int bytes)
{
    if (bytes != StoredLength || p[4] != '-' || p[7] != '-' || p[10] != ' ' || p[13] != ':' || p[16] != ':')
        return std::nullopt;
    quint64 digits = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
        const unsigned digit = unsigned(static_cast<unsigned char>(p[i])) - '0';
        if (digit > 9)
            return std::nullopt;
        digits = digits * 10 + digit;
    }
    if (digits / 10000 % 100 > 23 || digits / 100 % 100 > 59 || digits % 100 > 59)
        return std::nullopt;
    if (!zoneChecked_)
        lookAtZone();
    // A list's dates come day after day: the day before is asked first, then
    // the days met, kept by their digits yyyymmdd (only valid days are kept,
    // so a day found needs no check).
    const qint64 day = qint64(digits / 1000000);
    if (day == lastDay_)
        return lastDayUniform_ ? std::optional<quint64>(digits) : std::nullopt;
    if (const auto known = uniformDays_.constFind(day); known != uniformDays_.cend()) {
        lastDay_ = day;
        lastDayUniform_ = *known;
        return *known ? std::optional<quint64>(digits) : std::nullopt;
    }
    const int v[3] = {int(day / 10000), int(day / 100 % 100), int(day % 100)};
    if (!QDate::isValid(v[0], v[1], v[2]))
        return std::nullopt;
    const qint64 julian = QDate(v[0], v[1], v[2]).toJulianDay();
    // The day's local midnight found from the offset at its UTC midnight;
    // where that guess misses (a change near midnight) the day is simply
    // not taken for uniform.
    constexpr qint64 UnixEpochJulian = 2440588;
    const std::time_t utcMidnight = std::time_t((julian - UnixEpochJulian) * 86400);
    std::tm probe{}, first{}, last{};
    bool uniform = false;
    if (localtime_r(&utcMidnight, &probe)) {
        const std::time_t start = utcMidnight - probe.tm_gmtoff;
        const std::time_t end = start + 86399;
        uniform = localtime_r(&start, &first) && localtime_r(&end, &last) && first.tm_gmtoff == probe.tm_gmtoff
                  && last.tm_gmtoff == probe.tm_gmtoff && first.tm_year + 1900 == v[0] && first.tm_mon + 1 == v[1]
                  && first.tm_mday == v[2] && first.tm_hour == 0 && first.tm_min == 0 && first.tm_sec == 0
                  && last.tm_mday == v[2] && last.tm_hour == 23 && last.tm_min == 59 && last.tm_sec == 59;
    }
    if (uniformDays_.size() >= 32768)
        uniformDays_.clear();
    uniformDays_.insert(day, uniform);
    lastDay_ = day;
    lastDayUniform_ = uniform;
    return uniform ? std::optional<quint64>(digits) : std::nullopt;
}

namespace {
thread_local bool storedDateDigitsWanted = false;
}

StoredDateDigits::StoredDateDigits() : before_(std::exchange(storedDateDigitsWanted, true)) {}

StoredDateDigits::~StoredDateDigits()
{
    storedDateDigitsWanted = before_;
}

bool StoredDateDigits::wanted()
{
    return storedDateDigitsWanted;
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
