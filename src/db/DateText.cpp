/*
 * Parses date-time texts in the forms the workstations write, formats them back to the
 * 19-character stored form, and reads that stored form from a QString or from the store's raw
 * bytes. parse trims the text, probes whether it starts with a time alone, and otherwise runs
 * parseDate and then parseTime over one shared Cursor, so each step continues where the previous
 * one stopped and any character left over rejects the whole text. The stored-form readers share
 * one template, storedOf, which checks fixed positions; only localTime turns the result into a
 * local date-time. readLocalZoneOnce pins TZ so those conversions do not reread the zone file.
 */
#include "db/DateText.h"

#include <cstdlib>
#include <initializer_list>
#include <ctime>

namespace DateText {

namespace {

// A read position over a text view. The parsers advance pos as they consume characters, and a
// caller that hands one Cursor to several parsers gets them working in sequence over the same
// text.
struct Cursor
{
    QStringView text;
    qsizetype pos = 0;

    bool atEnd() const { return pos >= text.size(); }
    QChar peek() const { return atEnd() ? QChar() : text[pos]; }

    // Up to maxDigits decimal digits; -1 when none.
    int digits(int minDigits, int maxDigits, int* count = nullptr)
    {
        // Reads greedily and stops at the first non-digit or at maxDigits. For example, "2024-3"
        // with (1, 8) returns 2024, sets count to 4 and leaves pos on '-'. When fewer than
        // minDigits are read the result is -1, but pos stays past whatever digits were read.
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

// Hour and minute take one or two digits each, and the seconds are optional. QTime checks the
// ranges, so "8:5" becomes 08:05:00 and "24:00" is refused.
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
            // The fraction's value is read only to skip it, up to nine digits, and then dropped. A
            // bare '.' with no digit, as in "12:00:05.", reads n == 0 and is refused.
            c.digits(0, 9, &n);
            if (n == 0)
                return false;
        }
    }
    time = QTime(h, m, s);
    return time.isValid();
}

// Reads up to eight digits in one go. Exactly eight is YYYYMMDD, so 20240305 splits as
// 20240305/10000 = 2024, (20240305/100)%100 = 3 and 20240305%100 = 5. Exactly four is a year that
// must be followed by a separator. The same separator has to appear twice, so "2024-3/1" fails.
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
        // Only this failure rewinds the cursor. The other failures leave pos mid-text, which is
        // harmless because parse gives up on any false.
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

// Leading and trailing spaces and tabs are trimmed; inside the text only spaces between the date
// and the time are allowed.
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
        // The probe uses a cursor of its own so the real cursor still starts at position 0. "8:05"
        // probes 8 followed by ':', so it is a time alone on 1900-01-01. "2024-03-05" probes "20"
        // followed by '2', so it takes the date path.
        Cursor probe{text};
        probe.digits(1, 2);
        if (probe.peek() == u':') {
            if (!parseTime(c, time) || !c.atEnd())
                return std::nullopt;
            return QDateTime(QDate(1900, 1, 1), time);
        }
    }
    // The year range is checked only on this path. "17520101" parses as a valid date but is
    // refused for its year, while a time alone is never range-checked.
    if (!parseDate(c, date) || !inRange(date))
        return std::nullopt;
    if (!c.atEnd()) {
        // 'T' is a single character, but any run of spaces may come before the time. For example,
        // "2024/03/05   8:05" becomes 2024-03-05 08:05:00.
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

// Every field is zero-padded to a fixed width, so a date-time with a four-digit year always gives
// 19 characters (StoredLength). Milliseconds are not printed.
QString format(const QDateTime& value)
{
    const QDate d = value.date();
    const QTime t = value.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                             t.second());
}

std::optional<QString> normalise(const QString& text)
{
    const auto parsed = parse(text);
    if (!parsed)
        return std::nullopt;
    return format(*parsed);
}

namespace {

// The date and time of the stored form "YYYY-MM-DD HH:MM:SS"; t(i) is the
// text's character i (of a QString or of the store's bytes).
template <class CharAt>
std::optional<DateAndTime> storedOf(CharAt t, qsizetype size)
{
    // t(i) yields a code unit or a byte. Subtracting '0' gives the digit value for both, because
    // only ASCII digits pass the check at the positions num reads.
    const auto digit = [&](qsizetype i) { return t(i) >= '0' && t(i) <= '9'; };
    const auto num = [&](qsizetype i, qsizetype n) {
        int v = 0;
        for (qsizetype k = 0; k < n; ++k)
            v = v * 10 + int(t(i + k) - '0');
        return v;
    };
    // The size test comes first, and || short-circuits, so indexes 4 to 18 are only read when the
    // text is exactly 19 long.
    if (size != StoredLength || t(4) != '-' || t(7) != '-' || t(10) != ' ' || t(13) != ':' || t(16) != ':')
        return std::nullopt;
    // These are the fourteen digit positions of "YYYY-MM-DD HH:MM:SS". A well-shaped but
    // impossible value such as "2024-02-30 10:00:00" still fails, on QDate validity.
    for (qsizetype i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})
        if (!digit(i))
            return std::nullopt;
    const QDate d(num(0, 4), num(5, 2), num(8, 2));
    const QTime tm(num(11, 2), num(14, 2), num(17, 2));
    if (!d.isValid() || !tm.isValid())
        return std::nullopt;
    return DateAndTime{d, tm};
}

// The conversion to a local date-time happens only here, which is where the C library's zone rules
// come into play. storedDateAndTime skips this step.
std::optional<QDateTime> localTime(const std::optional<DateAndTime>& stored)
{
    if (!stored)
        return std::nullopt;
    return QDateTime(stored->date, stored->time);
}

}  // namespace

std::optional<QDateTime> parseStored(QStringView t)
{
    return localTime(storedOf([t](qsizetype i) { return t[i].unicode(); }, t.size()));
}

std::optional<DateAndTime> storedDateAndTime(const char* text, int bytes)
{
    return storedOf([text](qsizetype i) { return text[i]; }, bytes);
}

std::optional<QDateTime> parseStored(const char* text, int bytes)
{
    return localTime(storedDateAndTime(text, bytes));
}

// This acts only when TZ is unset. The 0 passed to setenv likewise refuses to overwrite, and tzset
// makes the C library load the zone right away rather than at the first conversion.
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
