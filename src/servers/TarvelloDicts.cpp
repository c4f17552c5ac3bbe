/*
 * Reads the common dictionaries from the hiscomm tables for their server classes, binding any
 * caller value as a parameter instead of pasting it into the statement. A Shape turns the raw
 * result into the field names and types the readers expect: whole, as a Recordset through project,
 * or row by row, through eachRow. Where a server has both forms, they run the same statement text
 * through the same static Shape, so they give the same rows in the same order. Department lookups
 * by input code read the whole dictionary and filter it in memory with inputCodeMatches and
 * rowsByInputCode.
 */
#include "servers/TarvelloDicts.h"

#include "db/Connection.h"
#include "db/HisText.h"
#include "servers/RowShape.h"

using namespace RowShape;

// Each progId turns the class's ProgId constant into a QString.
QString HospitalConfige::progId() const { return QString::fromLatin1(ProgId); }
QString Depts::progId() const { return QString::fromLatin1(ProgId); }
QString DeptVsWard::progId() const { return QString::fromLatin1(ProgId); }
QString InpClasses::progId() const { return QString::fromLatin1(ProgId); }
QString PriceItems::progId() const { return QString::fromLatin1(ProgId); }
QString PerformFreq::progId() const { return QString::fromLatin1(ProgId); }
QString Administration::progId() const { return QString::fromLatin1(ProgId); }
QString PerformDefaultSchedule::progId() const { return QString::fromLatin1(ProgId); }
QString ReckItemClassDict::progId() const { return QString::fromLatin1(ProgId); }
QString Subjects::progId() const { return QString::fromLatin1(ProgId); }
QString MrFeeClass::progId() const { return QString::fromLatin1(ProgId); }

namespace {

// A dictionary its server reads whole by one fixed statement: as a set, or
// handed over row by row, shaped alike.
struct Listing
{
    // The complete statement, ordering included; it takes no parameters.
    QString sql;
    // Maps each output field name to its source column and type, in output order.
    Shape shape;

    // Runs the statement on the shared connection and projects the whole result at once.
    Recordset find() const { return shape.project(Database::connection().execute(sql)); }
    void each(const std::function<void(ShapedRow& row)>& row) const
    {
        // Streams the same statement with no parameters; the header callback ignores the field
        // names because the shape fixes them.
        shape.eachRow(Database::connection(), sql, {}, [](const FieldNames&) {}, row);
    }
};

}  // namespace

// Both sides are trimmed before comparing. The stored code must be at least as long as the typed
// text, and its leading part is compared by HisText::compare. Example: stored "NKZ " and typed "
// NK" give "NKZ" and "NK", so the first two letters "NK" match; typed "NKZA" is longer than "NKZ",
// so it fails.
bool inputCodeMatches(const QString& storedCode, const QString& typed)
{
    const QString wanted = typed.trimmed();
    if (wanted.isEmpty())
        return false;
    const QString stored = storedCode.trimmed();
    if (stored.size() < wanted.size())
        return false;
    return HisText::compare(QStringView(stored).left(wanted.size()), wanted) == 0;
}

namespace {

// The table holds one row; should a second ever be stored, the first by
// name is the one every workstation agrees on.
const QString& hospitalConfigSelect()
{
    // Ordering by Hospital makes the first row the same on every read, so GetHospatelInformation
    // and EachHospatelInformation agree on which row comes first.
    static const QString sql = QStringLiteral("select Hospital, Alert_Limit, Stop_Limit from hiscomm.dbo.hospital_config"
                                              " order by Hospital");
    return sql;
}

const Shape& hospitalConfigColumns()
{
    // The entry order fixes the field order: the two limits as money, then the name as text.
    static const Shape shape{
        {QStringLiteral("Alert_Limit"), money(QStringLiteral("Alert_Limit"))},
        {QStringLiteral("Stop_Limit"), money(QStringLiteral("Stop_Limit"))},
        {QStringLiteral("Hospital"), text(QStringLiteral("Hospital"))},
    };
    return shape;
}

}  // namespace

Recordset HospitalConfige::GetHospatelInformation()
{
    // Zero or one row is returned unchanged. From more rows, only row 0 is kept under the same
    // column names, so three stored rows give a one-row Recordset.
    Recordset shaped = hospitalConfigColumns().project(Database::connection().execute(hospitalConfigSelect()));
    if (shaped.RecordCount() <= 1)
        return shaped;
    std::vector<std::vector<QVariant>> first{shaped.rowValues(0)};
    return Recordset(shaped.columnNames(), std::move(first));
}

void HospitalConfige::EachHospatelInformation(const std::function<void(ShapedRow& row)>& row)
{
    // Unlike GetHospatelInformation, this hands over every row, so a caller wanting the single row
    // takes the first.
    hospitalConfigColumns().eachRow(Database::connection(), hospitalConfigSelect(), {}, [](const FieldNames&) {},
                                    row);
}

namespace {

const Shape& deptColumns()
{
    // Output names differ in letter case from the source columns (Dept_Code from dept_code), and
    // readers use the output names.
    static const Shape columns{
        {QStringLiteral("dept_name"), text(QStringLiteral("dept_name"))},
        {QStringLiteral("Dept_Code"), text(QStringLiteral("dept_code"))},
        {QStringLiteral("input_Code"), text(QStringLiteral("input_code"))},
    };
    return columns;
}

// Holds no where or order clause, so each caller appends its own filter and ordering.
const char* const DeptSelect = "select dept_code, dept_name, input_code from hiscomm.dbo.dept_dict";

}  // namespace

Recordset Depts::FindAll()
{
    // Builds the same text that EachAll keeps in its static, so both give the same order.
    return deptColumns().project(
        Database::connection().execute(QString::fromLatin1(DeptSelect) + QStringLiteral(" order by dept_code")));
}

void Depts::EachAll(const std::function<void(ShapedRow& row)>& row)
{
    // Built once on first call, then reused.
    static const QString sql = QString::fromLatin1(DeptSelect) + QStringLiteral(" order by dept_code");
    deptColumns().eachRow(Database::connection(), sql, {}, [](const FieldNames&) {}, row);
}

Recordset Depts::FindByClinicattr(const QString& clinicAttr)
{
    // The attribute is bound as a parameter, not spliced into the text.
    return deptColumns().project(Database::connection().execute(
        QString::fromLatin1(DeptSelect) + QStringLiteral(" where clinic_attr = ? order by dept_code"), {clinicAttr}));
}

// Takes the Recordset by value and walks it with its own cursor. Matches go into two buckets that
// each keep the dictionary's order. Example: for typed "NK" and codes NKA, NK, NKB in that order,
// exact holds NK and prefixed holds NKA and NKB, giving NK, NKA, NKB.
Recordset rowsByInputCode(Recordset all, const QString& field, const QString& typed)
{
    // Matched here rather than with LIKE, so that a % or _ the user typed is
    // a letter of the code and not a pattern.
    std::vector<std::vector<QVariant>> exact;
    std::vector<std::vector<QVariant>> prefixed;
    // Trimmed once here for the exact-match test; inputCodeMatches trims again itself.
    const QString wanted = typed.trimmed();
    for (all.MoveFirst(); !all.Eof(); all.MoveNext()) {
        const QString code = all.Fields(field).Text();
        if (!inputCodeMatches(code, wanted))
            continue;
        // A match is exact when the whole trimmed code equals the typed text; otherwise it is only
        // a prefix match.
        if (HisText::compare(code.trimmed(), wanted) == 0)
            exact.push_back(all.currentRowValues());
        else
            prefixed.push_back(all.currentRowValues());
    }
    // Prefix matches follow the exact ones, each group in its original order.
    exact.insert(exact.end(), prefixed.begin(), prefixed.end());
    return Recordset(all.columnNames(), std::move(exact));
}

Recordset Depts::FindByInputcode(const QString& inputCode)
{
    // The field name must be the output name deptColumns gives, input_Code, not the source column
    // name.
    return rowsByInputCode(FindAll(), QStringLiteral("input_Code"), inputCode);
}

Recordset DeptVsWard::FindByDeptCode(const QString& deptCode)
{
    // A row without a ward is no ward: its callers then take the department
    // itself, as they do when there is no row at all.
    Recordset raw = Database::connection().execute(
        QStringLiteral("select dept_code, ward_code from hiscomm.dbo.dept_vs_ward"
                       " where dept_code = ? and ward_code <> ''"),
        {deptCode});
    // Built once, then reused on later calls; Ward_Code comes before Dept_Code in the output.
    static const Shape shape{
        {QStringLiteral("Ward_Code"), text(QStringLiteral("ward_code"))},
        {QStringLiteral("Dept_Code"), text(QStringLiteral("dept_code"))},
    };
    return shape.project(std::move(raw));
}

namespace {

// Shared by FindByWardCode and EachByWardCode so that both return the same rows in the same order.
const QString& wardDeptsSelect()
{
    static const QString sql = QStringLiteral("select dept_code, ward_code from hiscomm.dbo.dept_vs_ward"
                                              " where ward_code = ? order by dept_code");
    return sql;
}

// Lists Dept_Code before Ward_Code, the reverse of FindByDeptCode's order.
const Shape& wardDeptColumns()
{
    static const Shape shape{
        {QStringLiteral("Dept_Code"), text(QStringLiteral("dept_code"))},
        {QStringLiteral("Ward_Code"), text(QStringLiteral("ward_code"))},
    };
    return shape;
}

}  // namespace

Recordset DeptVsWard::FindByWardCode(const QString& wardCode)
{
    return wardDeptColumns().project(Database::connection().execute(wardDeptsSelect(), {wardCode}));
}

void DeptVsWard::EachByWardCode(const QString& wardCode, const std::function<void(ShapedRow& row)>& row)
{
    // The ward code is bound as the statement's only parameter.
    wardDeptColumns().eachRow(Database::connection(), wardDeptsSelect(), {wardCode}, [](const FieldNames&) {}, row);
}

QString OrderClass::progId() const { return QString::fromLatin1(ProgId); }

Recordset OrderClass::Find()
{
    // Ties on serial_no are broken by name, so the order is always the same.
    Recordset raw = Database::connection().execute(
        QStringLiteral("select order_class_name from hiscomm.dbo.order_class order by serial_no, order_class_name"));
    static const Shape shape{
        {QStringLiteral("order_class_Name"), text(QStringLiteral("order_class_name"))},
    };
    return shape.project(std::move(raw));
}

namespace {

const Listing& inpClasses()
{
    // Built on first use; Find and Each share this one Listing.
    static const Listing listing{
        QStringLiteral("select fee_class_code, fee_class_name from hiscomm.dbo.inp_fee_class"
                       " order by serial_no, fee_class_code"),
        Shape{
            {QStringLiteral("fee_class_CODE"), text(QStringLiteral("fee_class_code"))},
            {QStringLiteral("fee_class_name"), text(QStringLiteral("fee_class_name"))},
        },
    };
    return listing;
}

}  // namespace

Recordset InpClasses::Find() { return inpClasses().find(); }
void InpClasses::Each(const std::function<void(ShapedRow& row)>& row) { inpClasses().each(row); }

Recordset ReckItemClassDict::Find()
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select class_code, class_name from hiscomm.dbo.reck_item_class_dict"
                       " order by serial_no, class_code"));
    // Unlike the Listing-based servers, the shape is built inline on each call and has no
    // row-by-row form.
    return project(std::move(raw), {{QStringLiteral("class_code"), text(QStringLiteral("class_code"))},
                                    {QStringLiteral("class_Name"), text(QStringLiteral("class_name"))}});
}

Recordset Subjects::FindAll()
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select subj_code, subj_name from hiscomm.dbo.subject_dict order by serial_no, subj_code"));
    return project(std::move(raw), {{QStringLiteral("Subj_Code"), text(QStringLiteral("subj_code"))},
                                    {QStringLiteral("subj_name"), text(QStringLiteral("subj_name"))}});
}

Recordset MrFeeClass::Find()
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select mr_fee_class_code, mr_fee_class_name from hiscomm.dbo.mr_fee_class_dict"
                       " order by serial_no, mr_fee_class_code"));
    return project(std::move(raw), {{QStringLiteral("mr_fee_class_code"), text(QStringLiteral("mr_fee_class_code"))},
                                    {QStringLiteral("mr_fee_class_name"), text(QStringLiteral("mr_fee_class_name"))}});
}

namespace {

const Listing& priceItems()
{
    // Output class_Name differs in case from its source column class_name.
    static const Listing listing{
        QStringLiteral("select class_code, class_name from hiscomm.dbo.price_item_class"
                       " order by serial_no, class_code"),
        Shape{
            {QStringLiteral("class_code"), text(QStringLiteral("class_code"))},
            {QStringLiteral("class_Name"), text(QStringLiteral("class_name"))},
        },
    };
    return listing;
}

}  // namespace

Recordset PriceItems::FindAll() { return priceItems().find(); }
void PriceItems::EachAll(const std::function<void(ShapedRow& row)>& row) { priceItems().each(row); }

namespace {

const Listing& performFreq()
{
    // freq_counter and freq_interval are read as integers and the other two fields as text.
    static const Listing listing{
        QStringLiteral("select freq_desc, freq_counter, freq_interval, freq_interval_units"
                       " from hiscomm.dbo.perform_freq order by serial_no, freq_desc"),
        Shape{
            {QStringLiteral("freq_desc"), text(QStringLiteral("freq_desc"))},
            {QStringLiteral("freq_counter"), integer(QStringLiteral("freq_counter"))},
            {QStringLiteral("freq_interval"), integer(QStringLiteral("freq_interval"))},
            {QStringLiteral("freq_interval_units"), text(QStringLiteral("freq_interval_units"))},
        },
    };
    return listing;
}

}  // namespace

Recordset PerformFreq::Find() { return performFreq().find(); }
void PerformFreq::Each(const std::function<void(ShapedRow& row)>& row) { performFreq().each(row); }

namespace {

const Listing& administration()
{
    // Orders by serial_no, then by code to break ties.
    static const Listing listing{
        QStringLiteral("select administration_name, administration_code, charge_item_class,"
                       " charge_item_code from hiscomm.dbo.administration"
                       " order by serial_no, administration_code"),
        Shape{
            {QStringLiteral("administration_name"), text(QStringLiteral("administration_name"))},
            {QStringLiteral("administration_code"), text(QStringLiteral("administration_code"))},
            {QStringLiteral("charge_item_class"), text(QStringLiteral("charge_item_class"))},
            {QStringLiteral("charge_item_code"), text(QStringLiteral("charge_item_code"))},
        },
    };
    return listing;
}

}  // namespace

Recordset Administration::Find() { return administration().find(); }
void Administration::Each(const std::function<void(ShapedRow& row)>& row) { administration().each(row); }
// Both texts are bound as parameters; a pair with no stored schedule gives an empty result.
Recordset PerformDefaultSchedule::Find(const QString& frequency, const QString& administration)
{
    Recordset raw = Database::connection().execute(
        QStringLiteral("select default_schedule from hiscomm.dbo.perform_default_schedule"
                       " where frequency = ? and administration = ?"),
        {frequency, administration});
    static const Shape shape{
        {QStringLiteral("default_schedule"), text(QStringLiteral("default_schedule"))},
    };
    return shape.project(std::move(raw));
}
