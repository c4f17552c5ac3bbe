#include "db/DateText.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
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

namespace {

constexpr qint64 UnixEpochJulian = 2440588;

// A local date-time as the word Qt keeps it in (see LocalTimes).
quint64 wordOf(const QDateTime& value)
{
    static_assert(sizeof(QDateTime) == sizeof(quint64));
    quint64 word;
    std::memcpy(&word, static_cast<const void*>(&value), sizeof word);
    return word;
}

// The parts of a text in the stored form, read as they stand (a part may
// be out of its range); false for any other text.
struct StoredParts
{
    int year, month, day, hour, minute, second;
    qint64 dayDigits() const { return qint64(year) * 10000 + month * 100 + day; }
    quint64 digits() const { return quint64(dayDigits()) * 1000000 + quint64(hour * 10000 + minute * 100 + second); }
};

// The form's 19 bytes read as three words, "YYYY-MM-", "DD HH:MM" and
// (from byte 11) "HH:MM:SS", each tested whole: a list reads thousands of
// date cells, and a byte at a time cost more than the rest of each.
// Byte i of a word is its bits 8i to 8i + 7.
constexpr quint64 wordMask(std::initializer_list<int> bytes)
{
    quint64 m = 0;
    for (int i : bytes)
        m |= quint64(0xFF) << (8 * i);
    return m;
}

constexpr quint64 Ones = 0x0101010101010101ULL;

// A word's digit bytes (`digits`) are '0' to '9' and its other bytes the
// separators `separators` holds there.
bool formed(quint64 w, quint64 digits, quint64 separators)
{
    const quint64 high = digits & (0xF0 * Ones);
    return (w & ~digits) == separators && (w & high) == (0x30 * Ones & high)
           && ((w + 0x06 * Ones) & high) == (0x30 * Ones & high);
}

bool storedParts(const char* p, int bytes, StoredParts& out)
{
    if (bytes != StoredLength)
        return false;
    quint64 a, b, c;
    std::memcpy(&a, p, sizeof a);
    std::memcpy(&b, p + 8, sizeof b);
    std::memcpy(&c, p + 11, sizeof c);
    constexpr quint64 digitsA = wordMask({0, 1, 2, 3, 5, 6});
    constexpr quint64 digitsB = wordMask({0, 1, 3, 4, 6, 7});
    constexpr quint64 digitsC = wordMask({0, 1, 3, 4, 6, 7});
    constexpr quint64 sepA = (quint64('-') << 32) | (quint64('-') << 56);
    constexpr quint64 sepB = (quint64(' ') << 16) | (quint64(':') << 40);
    constexpr quint64 sepC = (quint64(':') << 16) | (quint64(':') << 40);
    if (!formed(a, digitsA, sepA) || !formed(b, digitsB, sepB) || !formed(c, digitsC, sepC))
        return false;
    // Each byte the digit's value, then each byte ten times its digit and
    // the next (at most 99: no byte spills into the next).
    const auto pairs = [](quint64 w, quint64 digits) {
        w = (w & digits) - (0x30 * Ones & digits);
        return w * 10 + (w >> 8);
    };
    a = pairs(a, digitsA);
    b = pairs(b, digitsB);
    c = pairs(c, digitsC);
    const auto two = [](quint64 w, int at) { return int((w >> (8 * at)) & 0xFF); };
    out.year = two(a, 0) * 100 + two(a, 2);
    out.month = two(a, 5);
    out.day = two(b, 0);
    out.hour = two(c, 0);
    out.minute = two(c, 3);
    out.second = two(c, 6);
    return true;
}

}  // namespace

void LocalTimes::lookAtZone()
{
    zoneChecked_ = true;
    const char* tz = std::getenv("TZ");
    if (zoneRead_ && zoneSet_ == (tz != nullptr) && (!tz || zone_ == tz))
        return;
    kept_.clear();
    uniformDays_.clear();
    lastDay_ = -1;
    dayStarts_.clear();
    lastStartDay_ = -1;
    lastStart_ = QDateTime();
    lastStartUsable_ = false;
    zoneRead_ = true;
    zoneSet_ = tz != nullptr;
    zone_ = tz ? QByteArray(tz) : QByteArray();
}

std::optional<QDateTime> LocalTimes::stored(const char* p, int bytes)
{
    StoredParts t;
    if (!storedParts(p, bytes, t))
        return std::nullopt;
    if (!zoneChecked_)
        lookAtZone();
    if (t.hour > 23 || t.minute > 59 || t.second > 59)
        return std::nullopt;
    const qint64 day = t.dayDigits();
    if (day != lastStartDay_) {
        if (!QDate::isValid(t.year, t.month, t.day))
            return std::nullopt;
        lastStart_ = dayStart(day, QDate(t.year, t.month, t.day));
        lastStartUsable_ = lastStart_.isValid();
        lastStartDay_ = day;
    }
    if (lastStartUsable_) {
        QDateTime value = lastStart_;
        const quint64 word = wordOf(value) + (quint64((t.hour * 3600 + t.minute * 60 + t.second) * 1000) << 8);
        std::memcpy(static_cast<void*>(&value), &word, sizeof word);
        return value;
    }
    const quint64 key = t.digits();
    if (const auto known = kept_.constFind(key); known != kept_.cend())
        return *known;
    // Some months of reads; a program reading past that starts over.
    if (kept_.size() >= 32768)
        kept_.clear();
    return *kept_.insert(key, QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second)));
}

QDateTime LocalTimes::dayStart(qint64 day, const QDate& date)
{
    if (const auto known = dayStarts_.constFind(day); known != dayStarts_.cend())
        return *known;
    QDateTime start;
    if (uniform(day)) {
        // Qt's word: the local milliseconds above a byte of state, which
        // marks the value short (its low bit; a pointer to a value kept
        // apart has it clear). The day's last second must be its first one
        // on by that many milliseconds, the state the same.
        const QDateTime first(date, QTime(0, 0));
        const QDateTime last(date, QTime(23, 59, 59));
        const quint64 a = wordOf(first);
        const quint64 b = wordOf(last);
        const qint64 midnight = (date.toJulianDay() - UnixEpochJulian) * 86400000;
        if (first.isValid() && last.isValid() && (a & 1) && (qint64(a) >> 8) == midnight
            && b - a == quint64(86399000) << 8)
            start = first;
    }
    if (dayStarts_.size() >= 32768)
        dayStarts_.clear();
    dayStarts_.insert(day, start);
    return start;
}

bool LocalTimes::uniform(qint64 day)
{
    // A list's dates come day after day: the day before is asked first, then
    // the days met, kept by their digits yyyymmdd (only valid days are kept,
    // so a day found needs no check).
    if (day == lastDay_)
        return lastDayUniform_;
    if (const auto known = uniformDays_.constFind(day); known != uniformDays_.cend()) {
        lastDay_ = day;
        lastDayUniform_ = *known;
        return *known;
    }
    const int v[3] = {int(day / 10000), int(day / 100 % 100), int(day % 100)};
    if (!QDate::isValid(v[0], v[1], v[2]))
        return false;
    const qint64 julian = QDate(v[0], v[1], v[2]).toJulianDay();
    // The day's local midnight found from the offset at its UTC midnight;
    // where that guess misses (a change near midnight) the day is simply
    // not taken for uniform.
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
    return uniform;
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
