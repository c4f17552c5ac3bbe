/*
 * Looks up price-list items, drug basic information, drug stock lines and performing departments
 * through the server objects, and fills the caller's records. Each lookup shows a WaitCursor while
 * it runs. When there are several candidate rows, pickOneRow passes them to the 规格 picker. Any
 * failure goes through reportLookupFailure, which closes the open sets, restores the pointer and
 * shows the error. The bool results mean true for nothing written and false for filled. Results
 * are built in a local copy and assigned only at the end, so the caller's record never ends up
 * half changed.
 */
#include "core/ItemLookups.h"

#include "core/ErrorReporter.h"
#include "platform/UiServices.h"
#include "platform/VbValue.h"
#include "servers/ClinicItem.h"
#include "servers/CreateObject.h"
#include "servers/PhamStock.h"
#include "servers/PickerServices.h"
#include "servers/PriceLists.h"
#include "servers/RowShape.h"
#include "servers/SQLExcute.h"

PhamItemInfo gPhamItem;

namespace {

// The item from one price-list row, its fields in the order of
// PriceLists::FindByCode, read as the set's fields would read them.
void fillFromPriceRow(const std::vector<QVariant>& row, PriceListEntry& item)
{
    // Fields are read by column position, not by name, so row needs at least twelve values and any
    // change in the column order changes what lands here.
    item.ItemCode = FieldValue::Text(row[0]);
    item.ItemName = FieldValue::Text(row[1]);
    item.ItemSpec = FieldValue::Text(row[2]);
    item.Units = FieldValue::Text(row[3]);
    item.Price = CCur(row[4]);
    item.PerformedBy = FieldValue::Text(row[11]);
    item.ClassOnOutpRcpt = FieldValue::Text(row[6]);
    item.ClassOnInpRcpt = FieldValue::Text(row[7]);
    item.SubjCode = FieldValue::Text(row[8]);
    item.ClassOnReckoning = FieldValue::Text(row[9]);
    item.ClassOnMr = FieldValue::Text(row[10]);
    item.FeeTypeMask = CInt(row[5]);
}

// The drug from one row of the basic-information query.
void fillFromPhamRow(const Recordset& rs, PhamItemInfo& pham)
{
    // Each helper reads the current row by field name, and single narrows the double to float.
    auto text = [&rs](const char* field) { return rs.Fields(QString::fromLatin1(field)).Text(); };
    auto single = [&rs](const char* field) { return float(CDbl(rs.Fields(QString::fromLatin1(field)).Value())); };
    auto integer = [&rs](const char* field) { return CInt(rs.Fields(QString::fromLatin1(field)).Value()); };
    // Pham_Code fills both the standard code and the drug code.
    pham.PhamStdCode = text("Pham_Code");
    pham.phamCode = text("Pham_Code");
    pham.phamName = text("pham_name");
    pham.phamSpec = text("pham_spec");
    pham.phamUnit = text("Pham_Unit");
    pham.PhamForm = text("Pham_Form");
    // The query has no allocation or ratio data, so these fields are cleared or set to zero
    // instead of keeping older values.
    pham.Allocation.clear();
    pham.Toxicology = text("TOXI_PROPERTY");
    pham.Material = text("Material_Property");
    pham.Market = text("Market_Supply");
    pham.PriceProperty = text("Price_Property");
    pham.UseLevel = text("Drug_Use_Level");
    pham.SupplyLevel = text("Supply_Level");
    pham.ManageLevel = text("Manage_Level");
    pham.PriceRatio = single("Price_Ratio");
    pham.PriceRate = single("Price_Rate");
    pham.StdDose = single("dose_per_unit");
    pham.DoseRatio = 0;
    pham.DividePackDose = 0;
    pham.DosePerUnit = single("dose_per_unit");
    pham.DoseUnit = text("Dose_Unit");
    pham.IsOtc = integer("iisgmp_drug");
    pham.IsMedicare = integer("inopresc_drug");
    // The two classes are joined with a slash: "A" and "B" give "A/B", and two blanks give "/".
    pham.medicare_class = text("medicare_class") + QLatin1Char('/') + text("QT_class");
}

}  // namespace

namespace {

// A lookup that failed: the error is taken while it is being handled, its
// sets are closed and the pointer is normal again before the box shows it.
// Called from a catch block only.
template <class... Sets>
void reportLookupFailure(WaitCursor& wait, Sets&... sets)
{
    // The fold closes each given set in argument order. With no sets, as in basicInfo_FindByCode,
    // it closes nothing.
    const AppError error = currentError();
    (closeIfOpen(sets), ...);
    // The pointer is restored before the box appears, so the user is not left with a wait cursor
    // while reading the error.
    wait.restore();
    ShowError(error);
}

// Hands the candidate rows to the 规格 picker and lets the user choose one;
// nothing when the picker was left without a choice. The pointer is normal
// while the user chooses.
std::optional<SpecChoice> pickOneRow(std::optional<Recordset>& rows, const QString& kind, WaitCursor& wait)
{
    // The set is moved out and the optional reset, so the picker owns it from here and a later
    // closeIfOpen on the caller's optional finds nothing to close.
    Recordset offered = std::move(*rows);
    rows.reset();
    wait.restore();
    return PickerServices::instance().chooseSpec(std::move(offered), kind);
}

} // namespace

bool GetPriceItemByCode(const QString& itemClass, const QString& itemCode, PriceItemInfo& item)
{
    // With an empty class or code there is no query and item stays untouched.
    if (itemClass.isEmpty() || itemCode.isEmpty())
        return true;
    WaitCursor wait;
    std::optional<Recordset> rs;
    try {
        // The rows as the server's set holds them, read as they come: most
        // codes have one row, which is taken without a set made of it.
        QStringList names;
        std::vector<std::vector<QVariant>> rows;
        {
            // The object lives in its own block, so it is released before the picker opens or the
            // item is filled.
            auto lists = createOrRaise<PriceLists>(QStringLiteral("GetPriceItemByCode"));
            // The first callback stores the column names and the second copies each row for as
            // many columns as names holds at that moment.
            lists->EachByCode(
                Trim(itemClass), Trim(itemCode), std::nullopt, [&](const FieldNames& fields) { names = fields.names(); },
                [&](RowShape::ShapedRow& row) {
                    std::vector<QVariant>& values = rows.emplace_back();
                    values.reserve(size_t(names.size()));
                    for (int f = 0; f < int(names.size()); ++f)
                        values.push_back(row.Value(f));
                });
        }
        if (rows.empty())
            return true;
        // The item is written only once everything it needs has been read:
        // "nothing found" must never leave a half-changed item behind.
        PriceItemInfo found = item;
        if (rows.size() == 1) {
            fillFromPriceRow(rows.front(), found);
            item = found;
            return false;
        }
        // Rows are moved into the new set, which pickOneRow then takes over.
        rs = Recordset(names, std::move(rows));
        const std::optional<SpecChoice> picked = pickOneRow(rs, QStringLiteral("PRICELIST"), wait);
        if (!picked)
            return true;
        // Only the price-list part: the stock fields stay the caller's.
        static_cast<PriceListEntry&>(found) = picked->price;
        item = found;
        return false;
    } catch (...) {
        // rs may be empty here, either before the picker or after pickOneRow reset it.
        reportLookupFailure(wait, rs);
        return true;
    }
}

std::optional<Recordset> basicInfo_FindByCode(const QString& phamCode, const std::optional<QVariant>& storage)
{
    WaitCursor wait;
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("basicInfo_FindByCode"));
        // The drug code and the storage travel as bound values, never as SQL.
        QString text;
        QVariantList params{Trim(phamCode)};
        // Without a storage, the Group By folds all stock lines of one code and spec into one row,
        // and stopped drugs drop out through Stop_date.
        if (!storage) {
            text = QStringLiteral("select inf.medicare_class,inf.QT_class,stk.pham_code,stk.pham_spec,inf.pham_name,inf.Pham_Unit,")
                   + QStringLiteral("inf.Pham_Form,inf.Toxi_Property,inf.Material_Property,")
                   + QStringLiteral("inf.Market_Supply,inf.Price_Property,inf.Drug_Use_Level,inf.Supply_Level,")
                   + QStringLiteral("inf.Manage_Level,inf.Price_Ratio,inf.Price_Rate,inf.dose_per_unit,")
                   + QStringLiteral("inf.Dose_Unit,inf.iisgmp_drug,inf.inopresc_drug from PhamStoreNew.dbo.pham_stock_table stk,PhamStoreNew.dbo.pham_basic_info inf ")
                   + QStringLiteral(" Where stk.pham_code = inf.pham_code And stk.pham_spec = inf.pham_spec")
                   + QStringLiteral(" and stk.pham_code=?")
                   + QStringLiteral(" and inf.Stop_date>getdate()") + QStringLiteral(" Group By ")
                   + QStringLiteral("stk.pham_code,stk.pham_spec ,inf.pham_name,inf.Pham_Unit,inf.Pham_Form,")
                   + QStringLiteral("inf.Toxi_Property,inf.Material_Property,inf.Market_Supply,inf.Price_Property,")
                   + QStringLiteral("inf.Drug_Use_Level,inf.Supply_Level,inf.Manage_Level,inf.Price_Ratio,inf.Price_Rate,")
                   + QStringLiteral("inf.dose_per_unit,inf.Dose_Unit,inf.iisgmp_drug,inf.inopresc_drug")
                   + QStringLiteral(",inf.medicare_class,inf.QT_class");
        } else {
            // With a storage, select * returns every matching stock line in that storage as a row
            // of its own.
            text = QStringLiteral("select * from PhamStoreNew.dbo.pham_stock_table stk,PhamStoreNew.dbo.pham_basic_info inf ")
                   + QStringLiteral(" where stk.pham_code=inf.pham_code and stk.pham_spec=inf.pham_spec ")
                   + QStringLiteral(" and stk.pham_code=?")
                   + QStringLiteral(" and inf.Stop_date>getdate()") + QStringLiteral(" and storage=?");
            // The storage is converted with CStr, trimmed, and bound to the second placeholder.
            params << Trim(CStr(*storage));
        }
        // The set is returned open, and the caller must close it.
        return sql->ExecuteSQLText(text, params);
    } catch (...) {
        reportLookupFailure(wait);
        return std::nullopt;
    }
}

bool GetPhamBasicInfo(const QString& phamCode, PhamItemInfo& pham, const std::optional<QVariant>& storage)
{
    // Whatever this lookup answers, no field of an earlier drug survives it:
    // a drug that was not found or not chosen must not be orderable under the
    // name, dose or price of the one before.
    pham = PhamItemInfo{};
    if (phamCode.isEmpty())
        return true;
    // basicInfo_FindByCode has its own wait cursor and reports its own failure, so the wait cursor
    // here is made only afterwards.
    std::optional<Recordset> rs = basicInfo_FindByCode(phamCode, storage);
    if (!rs)
        return true;  // the failure has been reported
    WaitCursor wait;
    try {
        const qint64 count = rs->RecordCount();
        if (count == 0) {
            closeIfOpen(rs);
            return true;
        }
        PhamItemInfo found;
        // With exactly one row it is taken without the picker. With two or more the user chooses.
        if (count == 1) {
            fillFromPhamRow(*rs, found);
            closeIfOpen(rs);
            pham = found;
            return false;
        }
        const std::optional<SpecChoice> picked = pickOneRow(rs, QStringLiteral("PHAMBASICINFO"), wait);
        if (!picked)
            return true;
        pham = picked->pham;
        return false;
    } catch (...) {
        reportLookupFailure(wait, rs);
        return true;
    }
}

bool GetPhamStockLine(const QString& pharmacy, const QString& itemClass, const QString& itemName,
                      const QString& phamCode, const QString& phamSpec, PriceItemInfo& item)
{
    // Unlike GetPhamBasicInfo, an empty code leaves item as it was.
    if (phamCode.isEmpty())
        return true;
    WaitCursor wait;
    std::optional<Recordset> stock;
    std::optional<Recordset> prices;
    try {
        auto store = createOrRaise<PhamStock>(QStringLiteral("GetPhamStockLine"));
        // The second and fifth filters are passed empty, and the server object is released before
        // the price list is opened.
        stock = store->QueryPhamStockTable(Trim(pharmacy), QString(), Trim(phamCode), Trim(phamSpec), QString());
        store.reset();
        if (stock->Eof()) {
            closeIfOpen(stock);
            return true;
        }
        // Only the first stock line is read, and item keeps its other fields.
        PriceItemInfo found = item;
        found.ItemCode = phamCode;
        found.ItemName = itemName;
        found.ItemSpec = stock->Fields(QStringLiteral("pham_spec")).Text();
        found.Units = stock->Fields(QStringLiteral("Pham_Unit")).Text();
        found.Price = CCur(stock->Fields(QStringLiteral("Retail_Price")).Value());
        found.UsableQuantity = CLng(stock->Fields(QStringLiteral("Usable_Quantity")).Value());
        found.PackageSpec = stock->Fields(QStringLiteral("Package_Spec")).Text();
        found.BatchTime = stock->Fields(QStringLiteral("batch_time")).Text();
        found.PackageAmount = CLng(stock->Fields(QStringLiteral("Package_Amount")).Value());
        found.PackageUnit = stock->Fields(QStringLiteral("Package_Unit")).Text();

        auto lists = createOrRaise<PriceLists>(QStringLiteral("GetPhamStockLine"));
        // The price row is looked up by the stock line's spec, not by the phamSpec argument.
        prices = lists->FindByCode(Trim(itemClass), Trim(phamCode), Trim(found.ItemSpec));
        lists.reset();
        // With no price row the classes and mask are cleared, so an earlier item's classes do not
        // carry over to this drug.
        if (prices->Eof()) {
            found.FeeTypeMask = 0;
            found.ClassOnOutpRcpt.clear();
            found.ClassOnInpRcpt.clear();
            found.SubjCode.clear();
            found.ClassOnReckoning.clear();
            found.ClassOnMr.clear();
            found.PerformedBy.clear();
        } else {
            found.FeeTypeMask = CInt(prices->Fields(QStringLiteral("fee_type_mask")).Value());
            found.ClassOnOutpRcpt = prices->Fields(QStringLiteral("Class_On_Outp_Rcpt")).Text();
            found.ClassOnInpRcpt = prices->Fields(QStringLiteral("Class_On_Inp_Rcpt")).Text();
            found.SubjCode = prices->Fields(QStringLiteral("Subj_Code")).Text();
            found.ClassOnReckoning = prices->Fields(QStringLiteral("Class_On_Reckoning")).Text();
            found.ClassOnMr = prices->Fields(QStringLiteral("Class_On_Mr")).Text();
            found.PerformedBy = prices->Fields(QStringLiteral("performed_by")).Text();
        }
        // Both sets are closed before item is written.
        closeIfOpen(prices);
        closeIfOpen(stock);
        item = found;
        return false;
    } catch (...) {
        reportLookupFailure(wait, prices, stock);
        return true;
    }
}

QString SpecHandlePerform(const QString& itemCode, const QString& itemClass, const QString& unused1,
                          const QString& unused2, const QString& defaultDept)
{
    Q_UNUSED(unused1);
    Q_UNUSED(unused2);
    WaitCursor wait;
    std::optional<Recordset> rs;
    try {
        auto items = createOrRaise<ClinicItem>(QStringLiteral("SpecHandlePerform"));
        rs = items->Find(Trim(itemCode), QVariant(), Trim(itemClass));
        items.reset();
        // The default stays when there is no row or when performed_by is Null or blank. For
        // example, "  " gives defaultDept, and any other value is returned untrimmed.
        QString result = defaultDept;
        if (!rs->Eof()) {
            const QVariant performedBy = rs->Fields(QStringLiteral("performed_by")).Value();
            if (!performedBy.isNull() && !Trim(CStr(performedBy)).isEmpty())
                result = CStr(performedBy);
        }
        closeIfOpen(rs);
        return result;
    } catch (...) {
        // After a reported failure the caller still gets the default department.
        reportLookupFailure(wait, rs);
        return defaultDept;
    }
}
