#include "core/MoneyChecks.h"

#include "core/ErrorReporter.h"
#include "core/SharedRecords.h"
#include "platform/AppError.h"
#include "platform/StoredValues.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "servers/SQLExcute.h"

#include <optional>

namespace {

// The balance; failed once a failure has been reported. A figure of the
// account that could not be read leaves the balance unknown (no amount),
// told with the load that met it, or here. A charge line of
// the forecast that could not be read is told the same way, and the balance
// is that of the lines read: what the line would bring is not known, and the
// check is made on what is.
struct UsableBalance
{
    std::optional<Currency> amount;
    bool failed = false;
};

UsableBalance usableBalance(const QString& patientId, qint16 visitId)
{
    StoredValueFaults faults;
    try {
        WaitCursor wait;
        auto assistant = CreateObjectAs<OrdersAssistant>(QString::fromLatin1(OrdersAssistant::ProgId));
        if (!assistant)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("Common"),
                           QStringLiteral("Money_stop 不能创建对象Quillan.OrdersAssistant"));
        const QString id = Trim(patientId);
        const OrdersAssistant::Forecast forecast = assistant->GetForcastTotals(id, visitId);
        std::optional<Currency> validMoney;
        {
            StoredValueFaults account;
            Recordset patient = assistant->GetPatWithIdNew(id, visitId);
            // No row of the patient is a failure (error 3021), not a balance of 0.
            const Currency read = patient.Fields("Valid_Money").Cur();
            if (account.empty())
                validMoney = read;
        }
        tellStoredFaults(faults, QStringLiteral("病人%1").arg(id), programTitle());
        if (!validMoney)
            return {};
        return {balanceLessForecast(*validMoney, {forecast.yc, forecast.yl, forecast.yx})};
    } catch (...) {
        ShowError(currentError());
        return {.amount = std::nullopt, .failed = true};
    }
}

}  // namespace

MoneyState moneyState(const SysParam& params, std::optional<Currency> available)
{
    if (!available)
        return MoneyState::Unknown;
    if (*available < params.Stop_Limit)
        return MoneyState::Stop;
    if (*available < params.Alert_Limit)
        return MoneyState::Alert;
    return MoneyState::Ok;
}

Currency balanceLessForecast(Currency validMoney, const ForecastMoney& forecast)
{
    return validMoney - forecast.total();
}

std::optional<Currency> Money_stop(const QString& patientId, qint16 visitId)
{
    const UsableBalance balance = usableBalance(patientId, visitId);
    if (balance.failed)
        return Currency();
    return balance.amount;
}

bool GetSetting3Switch()
{
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetSetting3Switch"));
        Recordset rs = sql->ExecuteSQLText(QStringLiteral(
            "select * from hiscomm.dbo.global_parame_setup where parame_name='护士工作站(设置3)'"));
        if (rs.Eof())
            return false;
        const bool on = CDbl(rs.Fields("parame_value").Value()) != 1;
        rs.Close();
        return on;
    } catch (...) {
        return false;
    }
}

bool CheckChargeBalance(const QString& patientId, qint16 visitId, const QString& bedNo,
                        const QString& amountText)
{
    try {
        if (!GetSetting3Switch())
            return true;
        // A balance that cannot be computed is no balance to let a charge
        // through on; what could not be read has been told already.
        const UsableBalance read = usableBalance(patientId, visitId);
        if (read.failed || !read.amount)
            return false;
        const std::optional<Currency>& balance = read.amount;
        const MoneyState state = moneyState(gSysParam, *balance);
        if (state == MoneyState::Stop)
            MsgBox(QStringLiteral("[") + bedNo
                       + QStringLiteral("]床病人的可用金额低于医院规定的最小金额，计价单不能录入！"),
                   vbOKOnly);
        else if (state == MoneyState::Alert)
            MsgBox(QStringLiteral("[") + bedNo
                       + QStringLiteral("]床病人的可用金额低于医院规定的警告金额,计价单不能录入！"),
                   vbOKOnly);
        bool ok = state == MoneyState::Ok;
        if (!amountText.isEmpty() && ok) {
            const Currency amount = CCur(amountText);
            if (*balance - amount < Currency()) {
                ok = false;
                MsgBox(QStringLiteral("[") + bedNo
                           + QStringLiteral("]床病人的此项目计价金额大于医院规定的警告金额,此计价不能保存！"),
                       vbOKOnly);
            }
        }
        return ok;
    } catch (...) {
        ShowError(currentError());
        return false;
    }
}
