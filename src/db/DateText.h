#pragma once

#include <QDateTime>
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

// The stored form only, as a local date-time; nullopt for anything else.
std::optional<QDateTime> parseStored(QStringView text);
// The same of the store's bytes of a text.
std::optional<QDateTime> parseStored(const char* text, int bytes);

// A date and a time of day as a text gives them, before any time zone is
// applied: for a list that only shows them, to which making a local
// date-time (a call into the C library's zone rules) adds nothing.
struct DateAndTime
{
    QDate date;
    QTime time;
};
// The stored form's date and time, of the store's bytes; nullopt for
// anything else.
std::optional<DateAndTime> storedDateAndTime(const char* text, int bytes);

// Makes the C library read the local time zone once. Every stored date
// becomes a local date-time, and with TZ unset glibc looks at /etc/localtime
// again on each conversion (a file-system call per value read). Naming that
// same file in TZ keeps the rules it gives, so every date comes out as
// before; a TZ already set is left alone. Connections call it when they open,
// before any other thread could read the environment.
void readLocalZoneOnce();

} // namespace DateText

