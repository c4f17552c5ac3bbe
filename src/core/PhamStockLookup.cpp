/*
 * Builds a parameterised stock query from the typed text and an optional storage, runs it through
 * the SQL server object, and lets the user pick one row, whose fields are copied into a
 * PhamItemInfo. phamStockStatement only makes the text and the bound values. GetPhamStockByPym
 * owns the server, the recordset, the wait cursor and the error report, and closes the recordset
 * on both its normal and its failing path.
 */
#include "core/PhamStockLookup.h"

#include "core/ErrorReporter.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/PickerServices.h"
#include "servers/SQLExcute.h"

namespace {

// The pattern of "contains text": the escape character and the wildcards of
// the typed text are escaped so that they match themselves. '[' opens a
// character class on SQL Server.
constexpr QChar kLikeEscape = u'\\';
// Each backslash, %, _ or [ gets a backslash before it, then the whole is wrapped in %: typed a%b
// becomes %a\%b%, matching input codes that contain a%b literally.
QString containsPattern(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == kLikeEscape || c == u'%' || c == u'_' || c == u'[')
            escaped += kLikeEscape;
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString storageText(const QVariant& storage)
{
    // A missing or null storage binds an empty string.
    return storage.isValid() && !storage.isNull() ? Trim(CStr(storage)) : QString();
}

void copyChoice(const PhamStockChoice& picker, PhamItemInfo& pham)
{
    pham.PhamStdCode = picker.phamCode;
    pham.phamCode = picker.phamCode;
    pham.phamName = picker.phamName;
    pham.phamSpec = picker.phamSpec;
    pham.phamUnit = picker.phamUnit;
    pham.Package = picker.packSpec;
    pham.Quantity = Currency::fromDouble(picker.Quantity);
    pham.RetailPrice = picker.packRetail;
    pham.DosePerUnit = float(picker.packSpec1);
    pham.DoseUnit = picker.packUnit1;
    pham.medicare_class = picker.location;
}

} // namespace

PhamStockQuery phamStockStatement(const QString& inputCode, const std::optional<QVariant>& storage)
{
    // The input codes are matched in a sub-query rather than joined: a drug
    // listed under two matching codes would otherwise have its stock summed
    // twice.
    PhamStockQuery q;
    q.sql = QStringLiteral(
        "select sum(stk.Usable_Quantity)/Package_Amount as amount,stk.Retail_Price*stk.Package_Amount as price,"
        "inf.medicare_class,inf.QT_class,stk.pham_code,stk.pham_spec,inf.pham_name,inf.Pham_Unit,"
        "inf.DOSE_PER_UNIT,inf.Dose_Unit,Package_Spec,Package_Unit "
        " from PhamStoreNew.dbo.pham_stock_table stk"
        " inner join PhamStoreNew.dbo.pham_basic_info inf on stk.pham_code = inf.pham_code And stk.pham_spec = inf.pham_spec"
        " Where supply_ind=0 and stk.Usable_Quantity>0 and inf.Stop_date>getdate()"
        " and exists (select 1 from PhamStoreNew.dbo.pham_name_dict namedic"
        " where namedic.pham_code = stk.pham_code and namedic.input_code like ?");
    q.params << containsPattern(Trim(inputCode));
    // The escape clause names the character containsPattern used, and its closing parenthesis ends
    // the exists sub-query, so the storage test below applies to the outer stock rows.
    q.sql += QStringLiteral(" escape '") + kLikeEscape + QStringLiteral("')");
    if (storage) {
        q.sql += QStringLiteral(" and storage=?");
        q.params << storageText(*storage);
    }
    q.sql += QStringLiteral(
        " Group By stk.pham_code,stk.pham_spec,inf.dose_per_unit,inf.Dose_Unit,Package_Amount,Retail_Price,Package_Spec,Package_Unit,"
        "inf.pham_name,inf.Pham_Unit,inf.medicare_class,inf.QT_class order by stk.pham_code,stk.pham_spec");
    return q;
}

bool GetPhamStockByPym(const QString& inputCode, PhamItemInfo& pham, const std::optional<QVariant>& storage)
{
    pham = PhamItemInfo{};
    if (inputCode.isEmpty())
        return true;

    std::optional<Recordset> rs;
    try {
        WaitCursor wait;
        auto server = createOrRaise<SQLExcute>(QStringLiteral("GetPhamStockByPym"));
        const PhamStockQuery query = phamStockStatement(inputCode, storage);
        rs = server->ExecuteSQLText(query.sql, query.params);
        // The server object is released before the picker opens; only the recordset is needed from
        // here on.
        server.reset();

        bool nothingChosen = true;
        // With no rows the picker is never shown and the result stays true.
        if (rs->RecordCount() > 0) {
            // The pointer is normal while the user chooses.
            wait.restore();
            if (const std::optional<PhamStockChoice> picked = PickerServices::instance().choosePhamStock(*rs)) {
                copyChoice(*picked, pham);
                nothingChosen = false;
            }
        }
        rs->Close();
        return nothingChosen;
    } catch (...) {
        const AppError error = currentError();
        // rs is still empty when the failure came before the query returned.
        closeIfOpen(rs);
        // Emptied again, as the failure may come after copyChoice, at the close.
        pham = PhamItemInfo{};
        ShowError(error);
        return true;
    }
}
