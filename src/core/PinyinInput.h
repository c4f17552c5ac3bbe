#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

// The entry a pinyin-input lookup settled on. Only the first three fields
// are filled by the lookups; the other five travel with the record for the
// windows that keep more of an entry.
struct InputItem {
    QString ItemCode;
    QString ItemName;
    QString AliasName;
    QString Extra1;
    QString Extra2;
    QString Extra3;
    QString Extra4;
    QString Extra5;
};

// The pinyin-input lookups hand the typed text to the hospital's input
// server, which may let the user pick among several entries. Each answers
// True when nothing was chosen (the record is left as it was) and False when
// it filled the record. A failure is reported and answers True.

// A price item of the class: ItemCode and ItemName.
bool InputPriceByPym(const QString& itemClass, const QString& typed, InputItem& item);
// A drug: ItemName, AliasName too when the name found is the drug's own
// (the server's Alias is 0), then ItemCode.
bool InputPhamByPym(const QString& typed, InputItem& item);
// A department: ItemName and ItemCode.
bool InputDeptByPym(const QString& typed, InputItem& item);

// The 规格 of a drug as the pharmacy server gives them (see
// PhamInfo::GetPhamSpec); Empty (an invalid QVariant) when there are none or
// after a reported failure.
QVariant GetPhamSpecInfo(const QString& phamCode);

// The age shown on patient headers and print-outs: "N岁" from 7 completed
// years on; below that the detail of GetAgeDetail. "0" after a reported
// failure (a birth date that is not a date).
QString GetAgeText(const QDateTime& birthday);
// Years, months and days: "N岁" and "N月" when above 0, "N天" only for a
// child not yet a year old ("3岁3月", "2月13天", "1天"; empty text on the
// day of birth). A birth date in the future or more than 120 years back is
// questioned in a message box, and the text is still given.
QString GetAgeDetail(const QDateTime& birthday);
// The same texts against a given today: a list reads the clock once for all
// its rows. ageToday() is the date the one-argument forms use.
QString GetAgeText(const QDateTime& birthday, const QDate& today);
QString GetAgeDetail(const QDateTime& birthday, const QDate& today);
QDate ageToday();

// Tests fix today's date of the age texts; an empty function goes back to
// the real date.
void setAgeClockForTests(std::function<QDate()> today);
