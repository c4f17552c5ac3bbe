/*
 * Wraps the local pinyin lookups for price items, drugs and departments, the drug-spec query, and
 * the age texts made from a birthday. The three lookups share one convention: true means nothing
 * was found or the lookup failed and was reported, false means item was filled. Age texts read
 * today from a replaceable clock so that tests can fix the date, and each age function catches its
 * own failures and returns "0".
 */
#include "core/PinyinInput.h"

#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/LocalDeptInput.h"
#include "servers/LocalPhamNameInput.h"
#include "servers/LocalPriceNameInput.h"
#include "servers/PhamInfo.h"

#include <cstdlib>

namespace {

// Empty until setAgeClockForTests sets it; while it is empty, ageToday uses the system date.
std::function<QDate()>& ageClock()
{
    static std::function<QDate()> clock;
    return clock;
}

QDate birthDateOf(const QDateTime& birthday)
{
    // An invalid birthday raises a type mismatch, which each age function catches, reports and
    // turns into "0".
    if (!birthday.isValid())
        throw AppError(ErrNo::TypeMismatch, programTitle(), QStringLiteral("类型不匹配"));
    return birthday.date();
}

}  // namespace

bool InputPriceByPym(const QString& itemClass, const QString& typed, InputItem& item)
{
    try {
        auto input = createOrRaise<LocalPriceNameInput>(QStringLiteral("InputPriceByPym"));
        if (!input->FindByPym(itemClass, typed, programFolder(), gSysParam.PriceInputPath))
            return true;
        item.ItemCode = input->ItemCode;
        item.ItemName = input->ItemName;
        return false;
    } catch (...) {
        ShowError(currentError());
        return true;
    }
}

bool InputPhamByPym(const QString& typed, InputItem& item)
{
    try {
        auto input = createOrRaise<LocalPhamNameInput>(QStringLiteral("InputPhamByPym"));
        if (!input->FindByPym(typed, programFolder()))
            return true;
        item.ItemName = input->ItemName;
        // AliasName is set only for Alias 0; otherwise item keeps the alias it came with.
        if (input->Alias == 0)
            item.AliasName = input->ItemName;
        item.ItemCode = input->ItemCode;
        return false;
    } catch (...) {
        ShowError(currentError());
        return true;
    }
}

bool InputDeptByPym(const QString& typed, InputItem& item)
{
    try {
        auto input = createOrRaise<LocalDeptInput>(QStringLiteral("InputDeptByPym"));
        if (!input->FindByPym(typed, programFolder()))
            return true;
        item.ItemName = input->ItemName;
        item.ItemCode = input->ItemCode;
        return false;
    } catch (...) {
        ShowError(currentError());
        return true;
    }
}

QVariant GetPhamSpecInfo(const QString& phamCode)
{
    try {
        auto info = createOrRaise<PhamInfo>(QStringLiteral("GetPhamSpecInfo"));
        return info->GetPhamSpec(phamCode);
    } catch (...) {
        ShowError(currentError(), QStringLiteral("查找药品基本信息"));
        // On failure the caller gets an invalid QVariant after the error is shown.
        return QVariant();
    }
}

QDate ageToday()
{
    return ageClock() ? ageClock()() : QDate::currentDate();
}

QString GetAgeText(const QDateTime& birthday)
{
    return GetAgeText(birthday, ageToday());
}

QString GetAgeDetail(const QDateTime& birthday)
{
    return GetAgeDetail(birthday, ageToday());
}

QString GetAgeText(const QDateTime& birthday, const QDate& now)
{
    try {
        const QDate born = birthDateOf(birthday);
        // Each part of a date costs a calendar conversion: take all three at once.
        int bornYear = 0, bornMonth = 0, bornDay = 0, nowYear = 0, nowMonth = 0, nowDay = 0;
        born.getDate(&bornYear, &bornMonth, &bornDay);
        now.getDate(&nowYear, &nowMonth, &nowDay);
        // Completed years: the birthday of this year must have come.
        int years = nowYear - bornYear;
        // Born in month 3 on day 15, today in month 3 on day 14: the year difference of 7 drops to
        // 6.
        if (nowMonth < bornMonth || (nowMonth == bornMonth && nowDay < bornDay))
            --years;
        // "##岁" of a positive whole number is its digits: the bed list gives
        // one age a bed, so the text is made without parsing the pattern.
        if (years > 6)
            return QString::number(years) + QStringLiteral("岁");
        // Six completed years or fewer are spelled out with months and, under one year, days.
        return GetAgeDetail(birthday, now);
    } catch (...) {
        ShowError(currentError());
        return QStringLiteral("0");
    }
}

QString GetAgeDetail(const QDateTime& birthday, const QDate& now)
{
    try {
        const QDate born = birthDateOf(birthday);
        int years = now.year() - born.year();
        // The warning is only shown; the text is still made from the dates as given.
        if (years < 0 || years > 120)
            MsgBox(QStringLiteral("请确认病人的出生日期是否输入错误"), vbOKOnly | vbInformation,
                   QStringLiteral("提示"));
        int months = now.month() - born.month();
        int days = now.day() - born.day();
        if (days < 0) {
            --months;
            // The length of the month that ends today (a shorter month
            // clamps to its last day).
            days += int(now.addMonths(-1).daysTo(now));
        }
        // Born in month 11, today in month 2 of the next year: years 1 and months -9 become years
        // 0 and months 3.
        if (months < 0 && years > 0) {
            --years;
            months = 12 - std::abs(months);
        }
        QString text;
        if (years > 0)
            text += Format(years, QStringLiteral("##岁"));
        if (months > 0)
            text += Format(months, QStringLiteral("##月"));
        if (days > 0 && years == 0)
            text += Format(days, QStringLiteral("##天"));
        return text;
    } catch (...) {
        ShowError(currentError());
        return QStringLiteral("0");
    }
}

void setAgeClockForTests(std::function<QDate()> clock)
{
    ageClock() = std::move(clock);
}
