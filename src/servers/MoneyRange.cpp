/*
 * Keeps account money within ±moneyLimit. AccountAmount holds an amount exactly as Currency while
 * it fits, else as a long double, and addition or negation falls back to the number on overflow.
 * requireMoneyInRange refuses a change that leaves the range or goes further out.
 * requireAccountInRange applies that test to the line, the visit's total, its available balance
 * and the line sums on each side of zero, and addToAccount then moves the total. Both account
 * functions first lock the visit's row, so they belong in the caller's transaction, with the
 * checks before the write.
 */
#include "servers/MoneyRange.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"

#include <cmath>
#include <cstdlib>
#include <limits>

Currency moneyLimit() { return Currency(200'000'000'000LL); }

namespace {

// Divides the raw fixed-point count by Currency::Scale, in long double.
long double numberOf(Currency amount) { return static_cast<long double>(amount.raw()) / Currency::Scale; }

// |amount| within the limit; a figure past the Currency range never is.
bool withinLimit(const AccountAmount& amount)
{
    // An amount with no exact form is past the Currency range, so it never counts as within.
    if (!amount.exact())
        return false;
    const qint64 raw = amount.exact()->raw();
    // qint64's minimum is excluded first because std::abs of it overflows.
    return raw != std::numeric_limits<qint64>::min() && std::abs(raw) <= moneyLimit().raw();
}

// |after| not above |before|.
bool notFurtherOut(const AccountAmount& before, const AccountAmount& after)
{
    if (before.exact() && after.exact()) {
        // Magnitudes are taken in __int128, so negating qint64's minimum cannot overflow; without
        // both exact forms the numbers are compared, and a NaN or infinite after is refused.
        const auto magnitude = [](Currency c) { return c.raw() < 0 ? -__int128(c.raw()) : __int128(c.raw()); };
        return magnitude(*after.exact()) <= magnitude(*before.exact());
    }
    return std::isfinite(after.number()) && std::fabs(after.number()) <= std::fabs(before.number());
}

// Takes the account's row for the caller's transaction before it is read, so
// that another workstation billing the same stay waits until this one commits:
// its total is then read as this one left it, never as both read it before.
void holdAccount(Connection& c, const QString& patientId, qint16 visitId)
{
    // Setting the column to itself changes nothing, but the update takes the row's write lock
    // until the transaction ends.
    c.execute(QStringLiteral("update inpadm.dbo.pats_in_hospital set total_charges = total_charges"
                             " where patient_id = ? and visit_id = ?"),
              {patientId, int(visitId)});
}

}  // namespace

// number_ always mirrors exact_, so mixed arithmetic can fall back to it.
AccountAmount::AccountAmount(Currency exact) : exact_(exact), number_(numberOf(exact)) {}

AccountAmount AccountAmount::beyond(long double number)
{
    AccountAmount a;
    // exact_ defaults to a zero Currency, so it must be cleared to mark the amount as beyond.
    a.exact_.reset();
    a.number_ = number;
    return a;
}

AccountAmount AccountAmount::stored(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return Currency();
    // As the store's money reader and CCur take it, so that what is compared
    // is what is written.
    try {
        return CCur(stored);
    } catch (const AppError&) {
    }
    // Past the Currency range (or no finite number): compared as the number.
    try {
        return beyond(CDbl(stored));
    } catch (const AppError&) {
    }
    // A value neither CCur nor CDbl can read counts as zero.
    return Currency();
}

QVariant AccountAmount::bound() const
{
    // The number is bound as a double, so digits a long double holds beyond a double's are lost.
    return exact_ ? QVariant::fromValue(*exact_) : QVariant(double(number_));
}

QString AccountAmount::text() const
{
    static const QString pattern = QStringLiteral("#,##0.00");
    return exact_ ? Format(QVariant::fromValue(*exact_), pattern) : Format(double(number_), pattern);
}

AccountAmount AccountAmount::operator-() const
{
    // qint64's minimum has no Currency negation, so it goes to the number form.
    if (exact_ && exact_->raw() != std::numeric_limits<qint64>::min())
        return -*exact_;
    return beyond(-number_);
}

AccountAmount AccountAmount::operator+(const AccountAmount& o) const
{
    qint64 raw = 0;
    // Two exact raws stay exact unless their sum overflows qint64; then the numbers are added
    // instead.
    if (exact_ && o.exact_ && !__builtin_add_overflow(exact_->raw(), o.exact_->raw(), &raw))
        return Currency::fromRaw(raw);
    return beyond(number_ + o.number_);
}

void requireMoneyInRange(const char* source, const QString& what, const AccountAmount& before,
                         const AccountAmount& after)
{
    // Passes when after is within the limit, or no further from zero than before: before
    // 250,000,000,000 and after 240,000,000,000 passes though both are out.
    if (withinLimit(after) || notFurtherOut(before, after))
        return;
    throw AppError(-1, QString::fromLatin1(source),
                   QStringLiteral("%1将为%2元，超出系统允许的金额范围（±%3元），本次操作未执行")
                       .arg(what, after.text(), AccountAmount(moneyLimit()).text()));
}

void requireAccountInRange(Connection& c, const char* source, const QString& patientId, qint16 visitId,
                           const AccountChange& change)
{
    // A new line is checked on its own against zero, so a single amount past the limit is refused.
    if (!change.removed && !change.mirrorsLine) {
        requireMoneyInRange(source, QStringLiteral("本项目应收金额"), Currency(), change.costs);
        requireMoneyInRange(source, QStringLiteral("本项目实收金额"), Currency(), change.charges);
    }
    // A removed line's charges are negated, so the total moves back by them.
    const AccountAmount charges = change.removed ? -change.charges : change.charges;
    holdAccount(c, patientId, visitId);
    Recordset account = c.execute(QStringLiteral("select total_charges, prepayments from inpadm.dbo.pats_in_hospital"
                                                 " where patient_id = ? and visit_id = ?"),
                                  {patientId, int(visitId)});
    // With no account row the total checks are skipped, but the line sums are still checked.
    if (!account.Eof()) {
        const AccountAmount total = AccountAmount::stored(account.Fields(0).Value());
        const AccountAmount prepayments = AccountAmount::stored(account.Fields(1).Value());
        requireMoneyInRange(source, QStringLiteral("病人费用总额"), total, total + charges);
        // The available amount is prepayments less the total; adding charges lowers it, so they
        // are subtracted.
        requireMoneyInRange(source, QStringLiteral("病人可用金额"), prepayments - total,
                            prepayments - total - charges);
    }
    // The lines' sums on each side of zero bound every total of some of
    // them; taking a line off moves them towards zero, and a reversal nets
    // to nothing with the line it mirrors.
    if (change.removed || change.mirrorsLine)
        return;
    Recordset sums = c.execute(
        QStringLiteral("select sum(case when costs > 0 then costs else 0 end), sum(case when costs < 0 then costs else 0 end),"
                       " sum(case when charges > 0 then charges else 0 end),"
                       " sum(case when charges < 0 then charges else 0 end)"
                       " from inpbill.dbo.inp_bill_detail where patient_id = ? and visit_id = ?"),
        {patientId, int(visitId)});
    if (sums.Eof())
        return;
    const auto side = [&](int above, int below, const AccountAmount& amount) {
        // A positive amount is checked against the positive-sum column, any other against the
        // negative one: costs 50 uses column 0, costs -50 column 1. A Null sum reads as zero.
        const int column = amount.number() > 0 ? above : below;
        const AccountAmount before = AccountAmount::stored(sums.Fields(column).Value());
        requireMoneyInRange(source, QStringLiteral("计价项目金额合计"), before, before + amount);
    };
    side(0, 1, change.costs);
    side(2, 3, change.charges);
}

void addToAccount(Connection& c, const QString& patientId, qint16 visitId, const AccountAmount& charges)
{
    holdAccount(c, patientId, visitId);
    Recordset account = c.execute(QStringLiteral("select total_charges from inpadm.dbo.pats_in_hospital"
                                                 " where patient_id = ? and visit_id = ?"),
                                  {patientId, int(visitId)});
    // No row for the visit: nothing is moved.
    if (account.Eof())
        return;
    const AccountAmount after = AccountAmount::stored(account.Fields(0).Value()) + charges;
    // An exact new total is written whole; otherwise the database adds charges to the stored
    // total.
    if (after.exact())
        c.execute(QStringLiteral("update inpadm.dbo.pats_in_hospital set total_charges = ?"
                                 " where patient_id = ? and visit_id = ?"),
                  {after.bound(), patientId, int(visitId)});
    else
        c.execute(QStringLiteral("update inpadm.dbo.pats_in_hospital set total_charges = total_charges + ?"
                                 " where patient_id = ? and visit_id = ?"),
                  {charges.bound(), patientId, int(visitId)});
}
