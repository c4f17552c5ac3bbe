#include "servers/MoneyRange.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"

#include <cmath>

Currency moneyLimit() { return Currency(900'000'000'000'000LL); }

long double amountOf(Currency amount) { return static_cast<long double>(amount.raw()) / Currency::Scale; }

long double storedAmount(const QVariant& stored)
{
    if (stored.typeId() == qMetaTypeId<Currency>())
        return amountOf(stored.value<Currency>());
    if (!stored.isValid() || stored.isNull())
        return 0;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok ? static_cast<long double>(value) : 0;
}

namespace {

QString amountText(long double amount)
{
    return Format(double(amount), QStringLiteral("#,##0.00"));
}

}  // namespace

void requireMoneyInRange(const char* source, const QString& what, long double before, long double after)
{
    const long double limit = amountOf(moneyLimit());
    const long double magnitude = std::fabs(after);
    if (std::isfinite(after) && (magnitude <= limit || magnitude <= std::fabs(before)))
        return;
    throw AppError(-1, QString::fromLatin1(source),
                   QStringLiteral("%1将为%2元，超出系统允许的金额范围（±%3元），本次操作未执行")
                       .arg(what, amountText(after), amountText(limit)));
}

void requireAccountInRange(Connection& c, const char* source, const QString& patientId, qint16 visitId,
                           const AccountChange& change)
{
    const long double costs = change.costs;
    const long double charges = change.charges;
    if (!change.removed && !change.mirrorsLine) {
        requireMoneyInRange(source, QStringLiteral("本项目应收金额"), 0, costs);
        requireMoneyInRange(source, QStringLiteral("本项目实收金额"), 0, charges);
    }
    const long double sign = change.removed ? -1 : 1;
    Recordset account = c.execute(QStringLiteral("select total_charges, prepayments from inpadm.dbo.pats_in_hospital"
                                                 " where patient_id = ? and visit_id = ?"),
                                  {patientId, int(visitId)});
    if (!account.Eof()) {
        const long double total = storedAmount(account.Fields(0).Value());
        const long double prepayments = storedAmount(account.Fields(1).Value());
        requireMoneyInRange(source, QStringLiteral("病人费用总额"), total, total + sign * charges);
        requireMoneyInRange(source, QStringLiteral("病人可用金额"), prepayments - total,
                            prepayments - total - sign * charges);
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
    const auto side = [&](int above, int below, long double amount) {
        const int column = amount > 0 ? above : below;
        const long double before = storedAmount(sums.Fields(column).Value());
        requireMoneyInRange(source, QStringLiteral("计价项目金额合计"), before, before + amount);
    };
    side(0, 1, costs);
    side(2, 3, charges);
}
