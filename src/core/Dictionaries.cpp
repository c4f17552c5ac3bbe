#include "core/Dictionaries.h"

#include "core/ErrorReporter.h"
#include "core/PriceClasses.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"
#include "servers/SupplierCatalogs.h"
#include "servers/TarvelloDicts.h"

DictTable gDepts(2, 1);
qint32 gDeptCount = 0;
DictTable gInpClasses(2, 1);
std::vector<PriceClass> gPriceClasses;
DictTable gPhamSuppliers(2, 1);
DictTable gMaterialSuppliers(2, 1);
DictTable gChargeTypes(2, 1);
DictTable gFreqTable(4, 0);
DictTable gAdminTable(4, 0);

// ------------------------------------------------------------------ DictTable

namespace {

[[noreturn]] void subscriptOutOfRange()
{
    throw AppError(DictTable::SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
}

}  // namespace

int DictTable::upperBound() const
{
    if (!isSized())
        subscriptOutOfRange();
    return first_ + count() - 1;
}

const QVariant& DictTable::at(int field, int entry) const
{
    if (field < 1 || field > fields_ || entry < first_ || entry - first_ >= count())
        subscriptOutOfRange();
    return rows_[size_t(entry - first_)][size_t(field - 1)];
}

void DictTable::set(int field, int entry, const QVariant& value)
{
    if (field < 1 || field > fields_ || entry < first_ || entry - first_ >= count())
        subscriptOutOfRange();
    rows_[size_t(entry - first_)][size_t(field - 1)] = value;
}

int DictTable::addEntry()
{
    rows_.emplace_back(size_t(fields_));
    return first_ + count() - 1;
}

void DictTable::resize(int entries)
{
    // A load grows its table entry by entry: the empty entries are made
    // where they are added, not a model entry for every call.
    const size_t wanted = size_t(std::max(entries, 0));
    if (wanted <= rows_.size()) {
        rows_.resize(wanted);
        return;
    }
    rows_.reserve(std::max(wanted, 2 * rows_.size()));
    while (rows_.size() < wanted)
        rows_.emplace_back(size_t(fields_));
}

// -------------------------------------------------------------------- loaders

namespace {

// A table sized afresh to the recordset's rows, filled entry 1.. in row order
// with the named fields' values as they come.
void fillSized(DictTable& table, Recordset& rs, const QStringList& fields)
{
    if (rs.Eof())
        return;
    table = DictTable(int(fields.size()), 1);
    table.resize(int(rs.RecordCount()));
    for (qint32 entry = 1; !rs.Eof(); ++entry) {
        for (int f = 0; f < fields.size(); ++f)
            table.set(f + 1, entry, rs.Fields(fields[f]).Value());
        rs.MoveNext();
    }
}

// Grows the table one entry per row, numbering from its lower bound (0).
// The entries of an earlier load beyond the new rows are dropped, as a load
// that re-dimensions while it walks leaves them.
void fillGrowing(DictTable& table, Recordset& rs, const QStringList& fields)
{
    for (qint32 i = 0; !rs.Eof(); ++i) {
        table.resize(i + 1);
        const int entry = table.lowerBound() + i;
        for (int f = 0; f < fields.size(); ++f)
            table.set(f + 1, entry, rs.Fields(fields[f]).Value());
        rs.MoveNext();
    }
}

}  // namespace

void InitDeptArray()
{
    guarded([&] {
        auto depts = CreateObjectAs<Depts>(QString::fromLatin1(Depts::ProgId));
        if (!depts)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("Common"),
                           QStringLiteral("InitDeptArray 不能创建对象 Tarvello.depts"));
        Recordset rs = depts->FindAll();
        if (rs.Eof()) {
            gDeptCount = 0;
            return;
        }
        const qint32 n = CLng(rs.RecordCount());
        gDepts = DictTable(2, 1);
        gDepts.resize(n);
        gDeptCount = n;
        for (qint32 entry = 1; !rs.Eof(); ++entry) {
            gDepts.set(1, entry, rs.Fields(QStringLiteral("dept_name")).Text());
            gDepts.set(2, entry, rs.Fields(QStringLiteral("Dept_Code")).Text());
            rs.MoveNext();
        }
    });
}

void GetInpClasses()
{
    guarded([&] {
        auto server = createOrRaise<InpClasses>(QStringLiteral("GetInpClasses"), QStringLiteral("Common"));
        Recordset rs = server->Find();
        if (rs.RecordCount() > 0)
            fillSized(gInpClasses, rs, {QStringLiteral("fee_class_CODE"), QStringLiteral("fee_class_name")});
    });
}

void GetPriceItems()
{
    guarded([&] {
        auto server = CreateObjectAs<PriceItems>(QString::fromLatin1(PriceItems::ProgId));
        if (!server)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("Common"),
                           QStringLiteral("GetPriceItems 不能创建对象 Tarvlo.PriceItems"));
        Recordset rs = server->FindAll();
        if (rs.Eof())
            return;
        gPriceClasses.assign(size_t(rs.RecordCount()), PriceClass{});
        for (size_t i = 0; !rs.Eof(); ++i) {
            gPriceClasses[i].ClassName = rs.Fields(QStringLiteral("class_Name")).Text();
            gPriceClasses[i].ClassCode = rs.Fields(QStringLiteral("class_code")).Text();
            rs.MoveNext();
        }
    });
}

namespace {

template <class Catalogue>
void loadSuppliers(DictTable& table, const QString& procedureName)
{
    guarded([&] {
        const QString progId = QString::fromLatin1(Catalogue::ProgId);
        auto server = CreateObjectAs<Catalogue>(progId);
        if (!server)
            raiseNotCreatable(procedureName, progId, QStringLiteral("Common"));
        Recordset rs = server->FindAll();
        fillSized(table, rs, {QStringLiteral("Supplier"), QStringLiteral("Supplier_ID")});
    });
}

}  // namespace

void LoadMaterialSuppliers()
{
    loadSuppliers<MaterialSupplierCatalog>(gMaterialSuppliers, QStringLiteral("LoadMaterialSuppliers"));
}

void LoadPhamSuppliers()
{
    loadSuppliers<PhamSupplierCatalog>(gPhamSuppliers, QStringLiteral("LoadPhamSuppliers"));
}

void LoadChargeTypes()
{
    guarded([&] {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("LoadChargeTypes"), QStringLiteral("Common"));
        Recordset rs = sql->ExecuteSQLText(QStringLiteral("select * from hiscomm.dbo.charge_type_dict"));
        fillSized(gChargeTypes, rs, {QStringLiteral("charge_type_name"), QStringLiteral("color_property")});
    });
}

void LoadFreqAndAdministration()
{
    guarded([&] {
        const QString freqId = QString::fromLatin1(PerformFreq::ProgId);
        const QString adminId = QString::fromLatin1(Administration::ProgId);
        auto freq = CreateObjectAs<PerformFreq>(freqId);
        if (!freq)
            raiseNotCreatable(QStringLiteral("LoadFreqAndAdministration"), freqId, QStringLiteral("Common"));
        auto admin = CreateObjectAs<Administration>(adminId);
        if (!admin)
            raiseNotCreatable(QStringLiteral("LoadFreqAndAdministration"), adminId, QStringLiteral("Common"));

        Recordset rs = freq->Find();
        fillGrowing(gFreqTable, rs,
                    {QStringLiteral("freq_desc"), QStringLiteral("freq_counter"), QStringLiteral("freq_interval"),
                     QStringLiteral("freq_interval_units")});
        rs = admin->Find();
        fillGrowing(gAdminTable, rs,
                    {QStringLiteral("administration_name"), QStringLiteral("administration_code"),
                     QStringLiteral("charge_item_class"), QStringLiteral("charge_item_code")});
    });
}

// -------------------------------------------------------------------- lookups

QString GetDeptName(const QString& code)
{
    try {
        if (Trim(code).isEmpty())
            return QString();
        const QString wanted = code.toUpper();
        for (qint32 i = 1; i <= gDeptCount; ++i) {
            if (gDepts.at(2, i).toString().toUpper() == wanted)
                return gDepts.at(1, i).toString();
        }
    } catch (...) {
        ShowError(currentError());
    }
    return QString();
}

QString GetPriceClassName(const QString& code)
{
    // Never reports: the windows call it while they fill lists, and an
    // unknown class simply shows no name.
    try {
        return chargeClassName(gPriceClasses, code);
    } catch (...) {
    }
    return QString();
}

namespace {

// Text of a table cell for the exact comparisons of the lookups below; a
// Null cell fails as reading it into text would.
QString cellText(const QVariant& v)
{
    return CStr(v);
}

}  // namespace

QString GetInpClassName(const QString& code)
{
    const int last = gInpClasses.upperBound();  // fails when never loaded
    for (int i = gInpClasses.lowerBound(); i <= last; ++i) {
        if (cellText(gInpClasses.at(1, i)) == code)
            return cellText(gInpClasses.at(2, i));
    }
    return QString();
}

QString GetPhamSupplierName(const QString& supplierId)
{
    const int last = gPhamSuppliers.upperBound();  // fails when never loaded
    for (int i = gPhamSuppliers.lowerBound(); i <= last; ++i) {
        if (cellText(gPhamSuppliers.at(2, i)) == supplierId)
            return cellText(gPhamSuppliers.at(1, i));
    }
    return QString();
}

// ------------------------------------------------------------ ward department lists

namespace {

std::unique_ptr<DeptVsWard> createDeptVsWard()
{
    auto server = CreateObjectAs<DeptVsWard>(QString::fromLatin1(DeptVsWard::ProgId));
    if (!server)
        throw AppError(ErrNo::NotCreatable, QStringLiteral("GetWardDeptCondition"),
                       QStringLiteral("不能创建对象 Tarvello.DeptVsWard!"));
    return server;
}

}  // namespace

namespace {

// The ward's department codes as its server lists them; fails as the server
// or a Null code does.
QStringList wardDeptCodes(const QString& wardCode)
{
    auto server = createDeptVsWard();
    Recordset rs = server->FindByWardCode(wardCode);
    QStringList codes;
    for (; !rs.Eof(); rs.MoveNext())
        codes << rs.Fields("Dept_Code").Text();
    return codes;
}

QString deptCondition(const QStringList& codes)
{
    QString list;
    for (const QString& code : codes)
        list += QLatin1Char('\'') + code + QStringLiteral("',");
    list.chop(1);
    return list;
}

QString deptLiteral(const QStringList& codes)
{
    QString list;
    for (const QString& code : codes)
        list += QLatin1Char('\'') + code + QStringLiteral("'','");
    // Each piece is '0101'',' ; the literal opens with two quotes and
    // closes with one: '''0101'',''0102'''.
    if (!list.isEmpty())
        list = QStringLiteral("''") + list.left(list.size() - 2) + QLatin1Char('\'');
    return list;
}

// A failure is reported and gives ''.
QString reportedDeptList(const QString& wardCode, QString (*make)(const QStringList&))
{
    try {
        return make(wardDeptCodes(wardCode));
    } catch (...) {
        ShowError(currentError());
        return QStringLiteral("''");
    }
}

}  // namespace

QString GetWardDeptCondition(const QString& wardCode)
{
    return reportedDeptList(wardCode, deptCondition);
}

QString GetWardDeptLiteral(const QString& wardCode)
{
    return reportedDeptList(wardCode, deptLiteral);
}

void GetWardDeptLists(const QString& wardCode, QString& condition, QString& literal)
{
    QStringList codes;
    try {
        codes = wardDeptCodes(wardCode);
    } catch (...) {
        // Each list asks again and reports its own failure, as when they are
        // read apart.
        condition = GetWardDeptCondition(wardCode);
        literal = GetWardDeptLiteral(wardCode);
        return;
    }
    condition = deptCondition(codes);
    literal = deptLiteral(codes);
}

QString GetWardByDept(const QString& deptCode)
{
    try {
        auto server = createDeptVsWard();
        Recordset rs = server->FindByDeptCode(deptCode);
        if (rs.Eof())
            return deptCode;
        return rs.Fields("Ward_Code").Text();
    } catch (...) {
        ShowError(currentError());
        return deptCode;
    }
}

void resetDictionaries()
{
    gDepts = DictTable(2, 1);
    gDeptCount = 0;
    gInpClasses = DictTable(2, 1);
    gPriceClasses.clear();
    gPhamSuppliers = DictTable(2, 1);
    gMaterialSuppliers = DictTable(2, 1);
    gChargeTypes = DictTable(2, 1);
    gFreqTable = DictTable(4, 0);
    gAdminTable = DictTable(4, 0);
}

void loadStartupDictionaries()
{
    for (void (*load)() : {InitDeptArray, GetInpClasses, GetPriceItems, LoadMaterialSuppliers, LoadPhamSuppliers,
                           LoadChargeTypes})
        guarded(load);
}
