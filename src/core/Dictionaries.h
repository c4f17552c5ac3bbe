#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <vector>

// A charge (price-item) class.
struct PriceClass {
    QString ClassName;
    QString ClassCode;
};

// A two-dimensional table indexed by field first and entry second, as the
// windows index the dictionaries. Entries keep the bounds they were loaded
// with (1..n, or 0..n-1 for the frequency and route tables); a table never
// loaded has no entries, and reading it fails like an unsized array.
class DictTable
{
public:
    // The error number of a read outside the bounds ("下标越界").
    static constexpr qint32 SubscriptOutOfRange = 9;

    DictTable() = default;
    DictTable(int fields, int firstEntry) : fields_(fields), first_(firstEntry) {}
    // Made where the loaders are, with the cells' own code (see Cell).
    DictTable(const DictTable&);
    DictTable(DictTable&&) noexcept;
    DictTable& operator=(const DictTable&);
    DictTable& operator=(DictTable&&) noexcept;
    ~DictTable();

    bool isSized() const { return entries_ > 0; }
    int lowerBound() const { return first_; }
    int upperBound() const;   // fails (error 9) when never sized
    int count() const { return entries_; }
    // field 1-based; entry within lowerBound..upperBound; out of range fails (error 9).
    const QVariant& at(int field, int entry) const;
    void set(int field, int entry, QVariant value);
    // Appends one empty entry and returns its index.
    int addEntry();
    // Appends one entry whose fields are valueOf(0), valueOf(1), ... in
    // order, made in place: a loader's rows, where an empty entry filled
    // field by field grew the table for every row. A value that fails
    // leaves the table as it was.
    template <class ValueOf>
    void appendEntry(ValueOf&& valueOf);
    // Keeps the entries that fit and adds empty ones past them.
    void resize(int entries);
    void clear();

private:
    size_t indexOf(int field, int entry) const;  // fails outside the bounds

    int fields_ = 0;
    int first_ = 1;
    int entries_ = 0;
    // A cell is a type of its own so that the table's growth and release
    // are made beside the loaders: a list of plain values shares the copy
    // the linker kept from elsewhere, which lay on code pages that a
    // process's first dictionary load touched for nothing else.
    struct Cell
    {
        QVariant value;
    };
    // Entry after entry, each its fields in order, in one piece of memory:
    // an entry of its own was a heap block for every row a load read.
    std::vector<Cell> cells_;
};

template <class ValueOf>
void DictTable::appendEntry(ValueOf&& valueOf)
{
    // Room for a small dictionary's entries at once (most hold a few
    // dozen), then doubled as the vector does.
    if (cells_.empty())
        cells_.reserve(size_t(fields_) * 32);
    const size_t before = cells_.size();
    try {
        for (int f = 0; f < fields_; ++f)
            cells_.push_back(Cell{valueOf(f)});
    } catch (...) {
        cells_.erase(cells_.begin() + std::ptrdiff_t(before), cells_.end());
        throw;
    }
    ++entries_;
}

extern DictTable gDepts;          // 1 dept_name, 2 Dept_Code (texts); entries 1..n
extern qint32 gDeptCount;
extern DictTable gInpClasses;     // 1 fee_class_CODE, 2 fee_class_name
extern std::vector<PriceClass> gPriceClasses;
extern DictTable gPhamSuppliers;  // 1 Supplier, 2 Supplier_ID
extern DictTable gMaterialSuppliers;
extern DictTable gChargeTypes;    // 1 charge_type_name, 2 color_property
extern DictTable gFreqTable;      // 1 freq_desc, 2 freq_counter, 3 freq_interval, 4 freq_interval_units; entries 0..n-1
extern DictTable gAdminTable;     // 1 administration_name, 2 administration_code, 3 charge_item_class, 4 charge_item_code; 0..n-1

// The loaders report their own failures (ShowError) and return; the entries
// written so far stay. An empty dictionary leaves its table unsized. Counts
// are 32-bit, so a dictionary of any size loads whole.
void InitDeptArray();
void GetInpClasses();
void GetPriceItems();
void LoadMaterialSuppliers();
void LoadPhamSuppliers();
void LoadChargeTypes();
// The dictionaries start-up loads, in its order: departments, in-patient fee
// classes, price items, material and drug suppliers, charge types. A failure
// of one is reported and the next still loads.
void loadStartupDictionaries();
void LoadFreqAndAdministration();

// Codes compared upper-cased, untrimmed; a blank code gives empty text at once.
// A failure is reported and gives empty text.
QString GetDeptName(const QString& code);
// Every department's name by its code in capitals, as GetDeptName finds
// it (the first of a code listed twice): for a list that names the
// departments of many lines, once for all of them.
QHash<QString, QString> deptNamesByCode();
// Exact, case-sensitive; never reports anything, also before loading.
QString GetPriceClassName(const QString& code);
// Exact text comparisons.
QString GetInpClassName(const QString& code);        // fails into the caller when never loaded
QString GetPhamSupplierName(const QString& supplierId);  // likewise

// The ward's departments as a quoted SQL list ('0101','0102') and as one
// SQL string literal of that list ('''0101'',''0102'''); codes go in as
// stored. Empty for a ward without departments; a failure is reported and
// gives ''.
QString GetWardDeptCondition(const QString& wardCode);
QString GetWardDeptLiteral(const QString& wardCode);
// Both lists from one read of the ward's departments; a failed read reads
// and reports each list apart.
void GetWardDeptLists(const QString& wardCode, QString& condition, QString& literal);
// The ward of a department; the department code itself when it has none or the lookup fails.
QString GetWardByDept(const QString& deptCode);

// Empties every dictionary (tests).
void resetDictionaries();
