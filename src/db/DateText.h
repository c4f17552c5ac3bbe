#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>

// Date-time texts as the database keeps them: "YYYY-MM-DD HH:MM:SS". Texts
// that reach a date column come in the forms the workstations write
// ("2024-3-1", "2024/03/05 8:05", "2024-03-05 23:59:59"); SQL Server converts
// them on write and in comparisons, so the embedded store brings them to the
// stored form the same way.
namespace DateText {

// The stored form of a date-time text, or nullopt when SQL Server would refuse
// to convert it. Accepted: a date "Y-M-D", "Y/M/D" or "Y.M.D" (four-digit
// year, one- or two-digit month and day) or "YYYYMMDD", optionally followed by
// blanks or "T" and a time "H:M", "H:M:S" or "H:M:S.fff" (fractions are
// dropped); a time alone is that time on 1900-01-01; the empty text (also all
// blanks) is 1900-01-01 00:00:00.
std::optional<QString> normalise(const QString& text);

// The same texts as a local date-time.
std::optional<QDateTime> parse(const QString& text);

// "YYYY-MM-DD HH:MM:SS" of a date-time (milliseconds dropped).
QString format(const QDateTime& value);

// The length of the stored form.
constexpr int StoredLength = 19;

// Fast reader of the stored form only; nullopt for anything else.
std::optional<QDateTime> parseStored(QStringView text);

// Makes the C library read the local time zone once. Every stored date
// becomes a local date-time, and with TZ unset glibc looks at /etc/localtime
// again on each conversion (a file-system call per value read). Naming that
// same file in TZ keeps the rules it gives, so every date comes out as
// before; a TZ already set is left alone. Connections call it when they open,
// before any other thread could read the environment.
void readLocalZoneOnce();

// The local date-times of stored-form texts a connection has read. Building
// a local QDateTime asks the C library for the zone's offset (mktime, some
// two thousand instructions), which cost more than reading the rest of a
// row; a bill's lines each carry a time of their own. Most days have one
// offset all day, and Qt keeps a local date-time of such a day as its local
// milliseconds beside a state that is the same for every time of that day:
// the day's first and last second are built by Qt, and a time between is
// that first second moved on by its milliseconds, where those two show the
// form this relies on (else, and on a day with a change of the clocks,
// every time is built by Qt as before). Times built by Qt are kept by their
// date and time for the next read, so DST changes, their gap and their
// repeated hour come out exactly as before; everything is dropped when TZ
// changes, and the memory is bounded.
class LocalTimes
{
public:
    // Before a set is read: forgets every value when TZ is not what it was.
    // The look at TZ waits for the set's first date, so that a set without
    // one (most statements) does not scan the environment.
    void checkZone() { zoneChecked_ = false; }
    // The local date-time of a text in the stored form (ASCII bytes, as
    // parseStored reads it), or nullopt when it is not in that form or not a
    // valid date and time.
    std::optional<QDateTime> stored(const char* text, int bytes);
private:
    void lookAtZone();
    // Whether the valid day yyyymmdd has one offset from its first second
    // to its last, by localtime.
    bool uniform(qint64 day);
    // The day's first second as Qt builds it, where every time of the day
    // can be made from it; an invalid QDateTime where not.
    QDateTime dayStart(qint64 day, const QDate& date);

    QHash<quint64, QDateTime> kept_;
    QHash<qint64, bool> uniformDays_;  // by the day's digits yyyymmdd
    qint64 lastDay_ = -1;              // the day asked last, and its answer
    bool lastDayUniform_ = false;
    QHash<qint64, QDateTime> dayStarts_;  // by the day's digits; invalid: built by Qt
    qint64 lastStartDay_ = -1;            // the day of the last date read, and its start
    QDateTime lastStart_;
    bool lastStartUsable_ = false;
    bool zoneChecked_ = false;
    bool zoneRead_ = false;
    bool zoneSet_ = false;
    QByteArray zone_;
};

} // namespace DateText

