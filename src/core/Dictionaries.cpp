#include "core/Dictionaries.h"

#include "core/ErrorReporter.h"
#include "core/PriceClasses.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/RowShape.h"
#include "servers/SQLExcute.h"
#include "servers/SupplierCatalogs.h"
#include "servers/TarvelloDicts.h"

#include <algorithm>
#include <initializer_list>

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

DictTable::DictTable(const DictTable&) = default;
DictTable::DictTable(DictTable&&) noexcept = default;
DictTable& DictTable::operator=(const DictTable&) = default;
DictTable& DictTable::operator=(DictTable&&) noexcept = default;
DictTable::~DictTable() = default;

void DictTable::clear()
{
    cells_.clear();
    entries_ = 0;
}

int DictTable::upperBound() const
{
    if (!isSized())
        subscriptOutOfRange();
    return first_ + count() - 1;
}

size_t DictTable::indexOf(int field, int entry) const
{
    if (field < 1 || field > fields_ || entry < first_ || entry - first_ >= count())
        subscriptOutOfRange();
    return size_t(entry - first_) * size_t(fields_) + size_t(field - 1);
}

const QVariant& DictTable::at(int field, int entry) const
{
    return cells_[indexOf(field, entry)].value;
}

void DictTable::set(int field, int entry, QVariant value)
{
    cells_[indexOf(field, entry)].value = std::move(value);
}

int DictTable::addEntry()
{
    cells_.resize(cells_.size() + size_t(fields_));
    ++entries_;
    return first_ + count() - 1;
}

void DictTable::resize(int entries)
{
    entries_ = std::max(entries, 0);
    cells_.resize(size_t(entries_) * size_t(fields_));
}

// -------------------------------------------------------------------- loaders

namespace {

// A table of the rows a server hands over, entry by entry from firstEntry in
// row order, each entry the row's first `fields` fields as `value(row,
// field)` reads them. It is made aside and takes the place of `table` once
// every row is read: a failed read leaves the table as it was, and so does
// a dictionary without rows.
template <class Row, class Each, class Value>
void fillFrom(DictTable& table, int fields, int firstEntry, Each&& each, Value&& value)
{
    DictTable loaded(fields, firstEntry);
    each([&](Row& row) { loaded.appendEntry([&](int f) { return value(row, f); }); });
    if (loaded.isSized())
        table = std::move(loaded);
}

// The same for a server's shaped rows of texts, but for the fields listed
// as whole numbers: the values the set would give, read without a QVariant
// made for each cell on the way.
template <class Each>
void fillShaped(DictTable& table, int fields, int firstEntry, Each&& each, std::initializer_list<int> numbers = {})
{
    fillFrom<RowShape::ShapedRow>(table, fields, firstEntry, std::forward<Each>(each),
                                  [numbers](RowShape::ShapedRow& row, int f) {
                                      if (std::find(numbers.begin(), numbers.end(), f) != numbers.end())
                                          return QVariant(qlonglong(row.Lng(f)));
                                      return QVariant(row.Text(f));
                                  });
}

}  // namespace

void InitDeptArray()
{
    guarded([&] {
        auto depts = CreateObjectAs<Depts>(QString::fromLatin1(Depts::ProgId));
        if (!depts)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("Common"),
                           QStringLiteral("InitDeptArray 不能创建对象 Tarvello.depts"));
        // dept_name, Dept_Code: the server's first two fields, as texts.
        DictTable loaded;
        fillShaped(loaded, 2, 1, [&](auto&& row) { depts->EachAll(row); });
        gDeptCount = loaded.count();
        if (gDeptCount > 0)
            gDepts = std::move(loaded);
    });
}

void GetInpClasses()
{
    guarded([&] {
        auto server = createOrRaise<InpClasses>(QStringLiteral("GetInpClasses"), QStringLiteral("Common"));
        fillShaped(gInpClasses, 2, 1, [&](auto&& row) { server->Each(row); });
    });
}

void GetPriceItems()
{
    guarded([&] {
        auto server = CreateObjectAs<PriceItems>(QString::fromLatin1(PriceItems::ProgId));
        if (!server)
            throw AppError(ErrNo::NotCreatable, QStringLiteral("Common"),
                           QStringLiteral("GetPriceItems 不能创建对象 Tarvlo.PriceItems"));
        // class_code, class_Name in the server's order.
        std::vector<PriceClass> loaded;
        server->EachAll([&](RowShape::ShapedRow& row) {
            PriceClass& c = loaded.emplace_back();
            c.ClassCode = row.Text(0);
            c.ClassName = row.Text(1);
        });
        if (!loaded.empty())
            gPriceClasses = std::move(loaded);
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
        // Supplier, Supplier_ID.
        fillShaped(table, 2, 1, [&](auto&& row) { server->EachAll(row); });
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
        // Every field of the table comes; the two kept are found by name at
        // the first row (a table without rows asks for none).
        static constexpr const char* kept[] = {"charge_type_name", "color_property"};
        FieldNames names;
        std::vector<int> at;
        fillFrom<RowCells>(
            gChargeTypes, 2, 1,
            [&](auto&& row) {
                sql->EachRowOfSQLText(QStringLiteral("select * from hiscomm.dbo.charge_type_dict"), {},
                                      [&](const FieldNames& fields) { names = fields; }, row);
            },
            [&](RowCells& row, int f) {
                if (at.empty())
                    at = RowCells::positions(names, kept);
                return row.value(at[size_t(f)]);
            });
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

        // freq_desc, freq_counter, freq_interval, freq_interval_units;
        // administration_name, administration_code, charge_item_class,
        // charge_item_code: numbered from 0.
        fillShaped(gFreqTable, 4, 0, [&](auto&& row) { freq->Each(row); }, {1, 2});
        fillShaped(gAdminTable, 4, 0, [&](auto&& row) { admin->Each(row); });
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

QHash<QString, QString> deptNamesByCode()
{
    QHash<QString, QString> names;
    try {
        for (qint32 i = 1; i <= gDeptCount; ++i) {
            const QString code = gDepts.at(2, i).toString().toUpper();
            if (!names.contains(code))
                names.insert(code, gDepts.at(1, i).toString());
        }
    } catch (...) {
        ShowError(currentError());
    }
    return names;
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
    QStringList codes;
    server->EachByWardCode(wardCode, [&](RowShape::ShapedRow& row) {
        codes << row.Text(0);
        // The ward's own field is not used, but a row whose set could not
        // be made fails here as the set would.
        row.Value(1);
    });
    return codes;
}

// The codes' lists are made in one piece of their final size: each code's
// quotes added one text at a time made and grew several texts a code.
qsizetype codesSize(const QStringList& codes, qsizetype perCode)
{
    qsizetype size = 0;
    for (const QString& code : codes)
        size += code.size() + perCode;
    return size;
}

QString deptCondition(const QStringList& codes)
{
    QString list;
    if (!codes.isEmpty())
        list.reserve(codesSize(codes, 3));
    for (const QString& code : codes)
        list.append(QLatin1Char('\'')).append(code).append(QLatin1String("',"));
    list.chop(1);  // of no code, an empty text rather than none
    return list;
}

QString deptLiteral(const QStringList& codes)
{
    QString list;
    if (codes.isEmpty())
        return list;  // no text at all (null)
    // Each piece is '0101'',' ; the literal opens with two quotes and
    // closes with one: '''0101'',''0102'''.
    list.reserve(codesSize(codes, 6) + 3);
    list.append(QLatin1String("''"));
    for (const QString& code : codes)
        list.append(QLatin1Char('\'')).append(code).append(QLatin1String("'','"));
    list.chop(2);
    list.append(QLatin1Char('\''));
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
