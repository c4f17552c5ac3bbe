#pragma once

#include "platform/Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QVariant>

// The value rules the windows are written against: conversions, tests and
// text functions with the names and behaviour the hospital's programs use.
//
// Values are QVariants. An invalid QVariant is Null. Texts, integers, doubles,
// bool, Currency and QDateTime (QDate, QTime) occur. Failures raise AppError:
// Null where a value is needed 94, a text that is not a number or date 13, a
// result out of range 6, a bad argument to a text function 5.

// ---- numbers -------------------------------------------------------------

// The number at the start of a text: blanks, tabs and line feeds are ignored
// everywhere ("1 2" is 12), a sign, digits, a decimal point and an exponent
// (E or D) are read up to the first character that cannot continue the
// number; "&H1F" and "&O17" are hexadecimal and octal. A text that does not
// start with a number is 0. Never raises: a text beyond the double range reads
// as ±infinity, which every narrowing conversion then refuses with overflow.
double Val(const QString& text);

// Whether the whole value reads as a number. Texts may have surrounding
// blanks, a currency sign (¥ or ￥), a sign, thousands commas between digits,
// a decimal point, an exponent, or be &H/&O numbers. Empty text, Null and
// dates are not numbers; bool and Currency are.
bool IsNumeric(const QVariant& value);

// Whole numbers: rounded to the nearest, halves to the even neighbour (2.5 is
// 2, 3.5 is 4, -2.5 is -2). True is -1. Texts must be numbers (IsNumeric);
// dates convert as their day count.
qint16 CInt(const QVariant& value);
qint32 CLng(const QVariant& value);
// Four decimals, halves to even; texts are read exactly, digit by digit.
Currency CCur(const QVariant& value);
double CDbl(const QVariant& value);
// Numbers: zero is false, anything else true. Texts: a number, or "True" /
// "False" in any letter case.
bool CBool(const QVariant& value);

// Text form of a value. Numbers as the hospital's programs print them, with
// up to 15 significant digits and no padding: "12.5", "-3", "0.5", "1E+20",
// "1E-05". Currency as plain decimals ("12.5"). True/False as "True"/"False".
// Dates in ISO form rather than the regional short form the desktop would
// use, so that texts read the same on every workstation and convert back with
// CDate: "YYYY-MM-DD HH:MM:SS", only "YYYY-MM-DD" at midnight, and only
// "HH:MM:SS" on the zero date (a time of day without a date).
QString CStr(const QVariant& value);
// CStr, or empty text for Null: a stored value as a list cell or a box shows
// it, blank where the store holds nothing.
QString textOrEmpty(const QVariant& value);

// A number as text with a leading blank for zero and positive numbers and a
// leading "-" otherwise; a fraction below 1 has no leading zero (" .5").
QString Str(double value);

// ---- dates ---------------------------------------------------------------

// 1899-12-30 00:00:00: day 0 of the day-count form of dates.
QDateTime dateZero();
// A stored date that holds no date: Null, an empty or blank text, a null
// date-time, any time on the zero date's day, which the store and its
// servers write for "none" (an order not stopped, a drug without an expiry
// day), or 1900-01-01 00:00:00, which SQL Server keeps for an empty text
// written into a date column (a stop time saved blank). Lists, print-outs
// and exports show such a date as nothing.
bool isNoDate(const QVariant& value);
// The same for a day and a time of day already read.
bool isNoDate(const QDate& day, const QTime& time);
// Format of a stored date: empty text where it holds no date.
QString storedDateText(const QVariant& value, const QString& pattern);

// A time a list's record holds is a QDateTime. recordTime makes it of a
// stored value: an invalid QDateTime where the value holds no date, else the
// date-time CDate reads.
QDateTime recordTime(const QVariant& value);
// Whether a date-time holds no date: invalid, or as isNoDate above.
bool isNoDate(const QDateTime& value);
// A record's time as lists, print-outs and exports show it: by a
// QDateTime::toString pattern, empty where it holds no date.
QString shownTimeText(const QDateTime& value, QStringView pattern);
// The same in the form CStr gives a date: "YYYY-MM-DD HH:MM:SS", the date
// alone at midnight.
QString shownTimeText(const QDateTime& value);

// Day count since dateZero with the time as the fraction; before the zero date
// the whole days are negative and the fraction still counts forward
// (-1.25 is 1899-12-29 06:00). An invalid QDateTime gives 0.
double toOADate(const QDateTime& value);
// The reverse, to the nearest millisecond; an invalid QDateTime for counts
// outside the years 100 to 9999 or not finite.
QDateTime fromOADate(double days);

// Whether the value is a date: a QDateTime/QDate/QTime, or a text that CDate
// accepts. Numbers are not dates here even though CDate converts them.
bool IsDate(const QVariant& value);
// Texts: "YYYY-MM-DD", "YYYY-M-D" and "YYYY/MM/DD", each optionally followed
// by a blank and "HH:MM" or "HH:MM:SS"; "HH:MM[:SS]" alone is that time on the
// zero date. Surrounding blanks are ignored. Numbers are day counts (see
// toOADate). A text that is no valid date (a thirteenth month, 24:00) raises
// 13; Null 94; a day count outside the years 100 to 9999 raises 6.
QDateTime CDate(const QVariant& value);

// ---- Format --------------------------------------------------------------

// The value as text by a display pattern; an empty pattern gives CStr.
//
// Number patterns: '0' a digit always shown, '#' a digit shown only when
// significant, '.' the decimal point (shown only when a digit follows it, so
// Format(0, "#.##") is "" and Format(1, "0.###") is "1"), ',' between
// digit places groups thousands; every other character is shown as it is
// ("##岁", "##0.00％"). Digits beyond the places before the point are all
// shown. Rounding is to the nearest, halves away from zero, on the decimal
// digits of the value (Format(2.5, "0") is "3", Format(1.005, "0.00") is
// "1.01"), where the conversion functions round halves to even. Negative
// numbers get a leading "-", except when they round to zero: Format(-0.001,
// "0.00") is "0.00".
//
// Date patterns are those holding any of the letters y, m, d, h, n, s, in any
// case: yyyy four-digit year, yy two-digit year, m/mm month, d/dd day, h/hh
// hour (24-hour), n/nn minutes, s/ss seconds; m/mm right after an hour (or
// right before seconds) is the minute. Other characters are shown as they are
// ("YYYY-MM-DD 23:59:59").
//
// Texts that are numbers are formatted as numbers, texts that are dates as
// dates (by the kind of pattern); any other text is returned unchanged, as is
// a text whose kind does not fit the pattern. Null gives empty text.
QString Format(const QVariant& value, const QString& pattern = QString());

// ---- texts ---------------------------------------------------------------

// Blanks (U+0020) only; tabs and other white space stay.
QString Trim(const QString& text);
QString LTrim(const QString& text);
QString RTrim(const QString& text);
// Trim as a view of the text, for a caller that only compares it.
QStringView TrimView(QStringView text);
// Lengths and positions count UTF-16 units, 1-based where positions. A
// negative length or a position below 1 raises 5.
QString Left(const QString& text, qint64 length);
QString Right(const QString& text, qint64 length);
// length -1: to the end.
QString Mid(const QString& text, qint64 start, qint64 length = -1);
qint64 Len(const QString& text);
// Position of find in text at or after start; 0 when absent or when start is
// past the end of the text. An empty find is found at start.
qint64 InStr(qint64 start, const QString& text, const QString& find);
qint64 InStr(const QString& text, const QString& find);
QString UCase(const QString& text);
QString LCase(const QString& text);
QString Space(qint64 count);
