/*
 * Builds patient selections and fee figures for printed fee lists. Patients come from the ward's
 * bed list, from bed numbers or ids the nurse types, or from a procedure lookup; idList and
 * callText turn them into a procedure call over a date range. The detail procedure's name follows
 * a global setting and the exam tick, and the readers stream its rows into per-patient lists keyed
 * by trimmed id. Amounts are rounded to cents, halves away from zero, and turned into money text
 * and summary layout numbers.
 */
#include "order_print/FeeList.h"

#include "core/BedPatients.h"
#include "core/Dictionaries.h"
#include "db/CallText.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace FeeList {

namespace {

FeeListPatient fromWard(const BedList& ward, std::size_t bed)
{
    const BedList::Values& v = ward.values(bed);
    FeeListPatient p;
    p.blank = false;
    p.DeptName = GetDeptName(ward.text(bed, BedList::DeptCode));
    p.BedNo = ward.text(bed, BedList::BedNo);
    p.Name = ward.text(bed, BedList::Name);
    p.PatientId = ward.text(bed, BedList::PatId);
    p.PrePays = v.PrePays;
    p.ValidMoney = v.ValidMoney;
    p.AdmissionTime = v.AdmDate;
    p.UsableMoney = v.UsableMoney;
    return p;
}

// Entries typed one by one: the list grows to the last entry that found a
// patient, the ones between stay blank.
Selection selectTyped(const QString& input, const std::function<std::optional<FeeListPatient>(const QString&)>& find)
{
    Selection s;
    const QStringList entries = splitEntries(input);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        std::optional<FeeListPatient> found = find(entries[i].trimmed());
        if (!found)
            continue;
        s.ids << found->PatientId.trimmed();
        // Resizing to the entry's position keeps each patient where it was typed: "3,x,5" with x
        // unknown gives three slots, the middle one default-constructed, and two ids.
        s.patients.resize(size_t(i) + 1);
        s.patients[size_t(i)] = std::move(*found);
    }
    return s;
}

qint64 roundHalfEven(qint64 numerator, qint64 denominator)
{
    // std::nearbyint rounds in the current rounding mode, to nearest-even by default, so 3/2 gives
    // 2 and 5/2 gives 2 as well.
    return qint64(std::nearbyint(double(numerator) / double(denominator)));
}

} // namespace

// Each id is quoted, the ids are joined with commas and the whole list is quoted again, making one
// argument; no ids give an empty string.
QString Selection::idList() const
{
    if (ids.isEmpty())
        return QString();
    QStringList items;
    for (const QString& id : ids)
        items << CallText::quoted(id);
    return CallText::quoted(items.join(QLatin1Char(',')));
}

QStringList splitEntries(const QString& input)
{
    QStringList entries;
    QString rest = input;
    // Splits on the ASCII comma and on the full-width comma; a comma at the start of what remains
    // ends the splitting, so "3,,5" gives "3" and ",5".
    for (;;) {
        qsizetype comma = -1;
        for (qsizetype i = 0; i < rest.size(); ++i)
            if (rest[i] == u',' || rest[i] == u'，') {
                comma = i;
                break;
            }
        if (comma <= 0)
            break;
        entries << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    entries << rest;
    return entries;
}

Selection selectAll(const BedList& ward)
{
    Selection s;
    // Beds with an empty patient id are skipped, so only occupied beds are listed, in bed-list
    // order.
    for (std::size_t bed = 0; bed < ward.size(); ++bed) {
        const QStringView id = ward.view(bed, BedList::PatId);
        if (id.isEmpty())
            continue;
        s.ids << id.trimmed().toString();
        s.patients.push_back(fromWard(ward, bed));
    }
    return s;
}

Selection selectByBeds(const BedList& ward, const QString& input)
{
    QStringList labels;
    for (std::size_t bed = 0; bed < ward.size(); ++bed)
        labels << ward.text(bed, BedList::BedNo);
    return selectTyped(input, [&](const QString& bedNo) -> std::optional<FeeListPatient> {
        // The bed as the nurse types it: "3" is bed "03".
        const QString label = bedLabelFor(bedNo, labels).trimmed();
        // Only an occupied bed whose trimmed number equals the label counts; the first such bed
        // wins.
        for (std::size_t bed = 0; bed < ward.size(); ++bed)
            if (!ward.view(bed, BedList::PatId).isEmpty() && ward.view(bed, BedList::BedNo).trimmed() == label)
                return fromWard(ward, bed);
        return std::nullopt;
    });
}

Selection selectByIds(const QString& input, const PatientLookup& lookup)
{
    return selectTyped(input, lookup);
}

std::optional<FeeListPatient> lookupInPatient(const QString& trimmedId)
{
    try {
        auto sql = createOrRaise<SQLExcute>(QStringLiteral("GetPatients"));
        Recordset rs = sql->ExecuteProcedure(QStringLiteral("InpAdm.dbo.Up_GetPatWithId"), {trimmedId});
        if (rs.Eof())
            return std::nullopt;
        FeeListPatient p;
        p.blank = false;
        p.PatientId = rs.Fields(QStringLiteral("Patient_Id")).Text();
        p.DeptName = rs.Fields(QStringLiteral("dept_name")).Text();
        p.BedNo = rs.Fields(QStringLiteral("bed_no")).Text();
        p.Name = rs.Fields(QStringLiteral("Name")).Text();
        p.PrePays = rs.Fields(QStringLiteral("PrepayMents")).Cur();
        p.ValidMoney = rs.Fields(QStringLiteral("Valid_Money")).Cur();
        p.AdmissionTime = rs.Fields(QStringLiteral("Admission_Time")).Date();
        p.UsableMoney = rs.Fields(QStringLiteral("UsableMoney")).Cur();
        return p;
    } catch (const AppError&) {
        // A lookup that fails finds nobody; the nurse is told no patient was found.
        return std::nullopt;
    }
}

QString FeeDays::text() const
{
    const QString day = QStringLiteral("yyyy-MM-dd");
    if (oneDay)
        return start.toString(day);
    return start.toString(day) + QStringLiteral(" 至 ") + end.toString(day);
}

// The id list goes in as given, already quoted, and both dates as quoted yyyy-MM-dd texts.
QString callText(const QString& procedure, const QString& idList, const QDate& first, const QDate& last)
{
    const QString day = QStringLiteral("yyyy-MM-dd");
    return procedure + QLatin1Char('(') + idList + QStringLiteral(",'") + first.toString(day) +
           QStringLiteral("','") + last.toString(day) + QStringLiteral("')");
}

QString detailProcedure(const std::optional<QVariant>& settingValue, bool examTicked)
{
    bool isOne = false;
    if (settingValue && !settingValue->isNull()) {
        bool ok = false;
        const double v = settingValue->toString().trimmed().toDouble(&ok);
        isOne = ok && v == 1.0;
    }
    QString name = QStringLiteral("ordadm.dbo.up_totalPatDaydetail");
    if (isOne)
        name += QStringLiteral("New");
    if (examTicked)
        name += QStringLiteral("Chk");
    return name;
}

std::optional<QVariant> readDetailSetting()
{
    // Only the first row is read; no row gives no value, and a null field is left for
    // detailProcedure to treat as not one.
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("SelectDetailProc"));
    Recordset rs = sql->ExecuteSQLText(
        QStringLiteral("select * from hiscomm.dbo.global_parame_setup where parame_name='护士工作站(设置2)'"));
    if (rs.Eof())
        return std::nullopt;
    return rs.Fields(QStringLiteral("parame_value")).Value();
}

// The item lines of a detail procedure's rows, made as the rows are handed
// over, each to its patient's list.
class ItemLines::Reader
{
public:
    void fieldsOf(const FieldNames& names)
    {
        static const char* const wanted[] = {"Patient_Id", "inp_class", "Name", "Amount", "Unit", "Price", "Charges"};
        const std::vector<int> at = RowCells::positions(names, wanted);
        std::copy(at.begin(), at.end(), at_.begin());
    }

    void next(RowCells& row)
    {
        // operator[] creates a patient's list at its first row, so one patient's rows gather in
        // arrival order under the trimmed id.
        ItemLine& line = lines_.patients_[row.textOrEmpty(at_[0]).trimmed()].emplace_back();
        line.inpClass = row.textOrEmpty(at_[1]);
        line.Name = row.textOrEmpty(at_[2]);
        line.Amount = quantityText(row, at_[3]);
        line.Unit = row.textOrEmpty(at_[4]);
        line.Price = row.moneyOrZero(at_[5]);
        // Charges are rounded to cents as they are read; the price is kept as given.
        line.Charges = toCents(row.moneyOrZero(at_[6]));
    }

    ItemLines take() { return std::move(lines_); }

private:
    // The quantity as the row gives it: an amount by its plain decimals.
    static QString quantityText(RowCells& row, int column)
    {
        // An amount that reads as money is printed with its own decimals; anything else is
        // converted with CStr as it comes.
        if (Currency amount; row.money(column, amount))
            return amount.toString();
        return CStr(row.value(column));
    }

    std::array<int, 7> at_{};
    ItemLines lines_;
};

ClassSums readClassSums(SQLExcute& sql, const QString& callText)
{
    ClassSums all;
    std::vector<int> at;
    sql.EachRowOfProcedure(
        callText,
        [&](const FieldNames& names) {
            // A call that gives no set (no fields) has no sums.
            static const char* const wanted[] = {"Patient_Id", "inp_class", "Charges"};
            if (names.size() > 0)
                at = RowCells::positions(names, wanted);
        },
        [&](RowCells& row) {
            // A missing amount counts nothing.
            ClassSum& sum = all[row.textOrEmpty(at[0]).trimmed()].emplace_back();
            sum.code = row.textOrEmpty(at[1]);
            sum.amount = row.moneyOrZero(at[2]);
        });
    return all;
}

ItemLines readItemLines(SQLExcute& sql, const QString& callText)
{
    ItemLines::Reader reader;
    sql.EachRowOfProcedure(
        callText, [&](const FieldNames& names) { reader.fieldsOf(names); }, [&](RowCells& row) { reader.next(row); });
    return reader.take();
}

// A patient without sums gets one default ClassSum, so even a patient with no rows yields an entry
// to lay out.
std::vector<ClassSum> GetClassSums(const ClassSums& all, const QString& patientId)
{
    auto found = all.find(patientId.trimmed());
    if (found == all.end())
        return {ClassSum{}};
    return found->second;
}

QStringList ItemLines::ids() const
{
    QStringList ids;
    for (const auto& [id, lines] : patients_)
        ids << id;
    return ids;
}

std::vector<ItemLine> ItemLines::linesOf(const QString& trimmedId) const
{
    const auto found = patients_.find(trimmedId);
    return found == patients_.end() ? std::vector<ItemLine>() : found->second;
}

std::vector<ItemLine> GetDetailItems(const ItemLines& all, const QString& patientId)
{
    std::vector<ItemLine> lines = all.linesOf(patientId.trimmed());
    if (lines.empty()) {
        ItemLine blank;
        blank.blank = true;
        lines.push_back(blank);
    }
    return lines;
}

namespace {

// An amount's cents as "#,##0.00" or "#0.00" print them, written straight:
// a detail list prints two amounts a line, and Format reads its pattern
// anew for each. Empty where Format's own text is wanted: an amount below
// zero that rounds to no cents (whose sign is Format's to keep), or one too
// large for its cents to be counted in the amount's range.
QString centsText(const Currency& amount, bool grouped)
{
    constexpr qint64 Largest = 1'000'000'000'000'000'000;
    if (amount.raw() <= -Largest || amount.raw() >= Largest)
        return QString();
    // raw counts hundredths of a cent, so toCents' raw over 100 is whole cents: raw 12345 rounds
    // to 123 cents.
    const qint64 cents = toCents(amount).raw() / 100;
    if (cents == 0 && amount.raw() < 0)
        return QString();
    char16_t text[32];
    char16_t* const end = text + std::size(text);
    char16_t* p = end;
    quint64 rest = quint64(cents < 0 ? -cents : cents);
    // Digits are written backwards from the buffer's end: two cent digits, the point, then whole
    // digits with a comma before every third, so 123456789 cents gives "1,234,567.89" and 5 cents
    // gives "0.05".
    for (int i = 0; i < 2; ++i, rest /= 10)
        *--p = char16_t(u'0' + rest % 10);
    *--p = u'.';
    for (int digits = 0; digits == 0 || rest > 0; ++digits, rest /= 10) {
        if (grouped && digits > 0 && digits % 3 == 0)
            *--p = u',';
        *--p = char16_t(u'0' + rest % 10);
    }
    if (cents < 0)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

} // namespace

QString money(const Currency& amount)
{
    QString text = centsText(amount, true);
    return text.isEmpty() ? Format(QVariant::fromValue(amount), QStringLiteral("#,##0.00")) : text;
}

QString plainMoney(const Currency& amount)
{
    QString text = centsText(amount, false);
    return text.isEmpty() ? Format(QVariant::fromValue(amount), QStringLiteral("#0.00")) : text;
}

Currency toCents(const Currency& amount)
{
    // Halves go away from zero, as the printed "#0.00" text rounds them, so a
    // total is the sum of what the page shows.
    const qint64 raw = amount.raw();
    // Integer division and % truncate toward zero, so the remainder keeps the sign: raw 12350
    // gives 124 cents, raw -12350 gives -124 and raw 12349 gives 123.
    qint64 cents = raw / 100;
    const qint64 rest = raw % 100;
    if (rest >= 50)
        ++cents;
    else if (rest <= -50)
        --cents;
    return Currency::fromRaw(cents * 100);
}

SummaryGeometry summaryGeometry(int hospitalNameLength, int classCount, bool wide)
{
    SummaryGeometry g;
    // A 6-character name on a wide page gives W 2000, H 5 and C 8000 over 10, 800; narrow with 4
    // classes, H is 3 over 2, rounded to 2, and C is 8000 over 7, 1143.
    g.W = (hospitalNameLength + 14) * 100;
    g.H = wide ? 5 : int(roundHalfEven(std::max(classCount - 1, 0), 2));
    g.C = int(roundHalfEven(10000 - g.W, g.H + 5));
    return g;
}

int wideBlockLines(int classCount)
{
    // Adding 0.5 before nearbyint rounds the ninths up, exact halves to even: 4 classes give 1.5,
    // rounded to 2, so 6 lines; 13 give 2.5, also 6; 14 give about 2.61, so 9.
    return 3 * int(std::nearbyint(double(classCount + 5) / 9.0 + 0.5));
}

SummaryAmounts summaryAmounts(const QStringList& classCodes, const std::vector<ClassSum>& sums)
{
    SummaryAmounts a;
    // The grand total adds every sum's rounded cents, whatever its class.
    for (const ClassSum& s : sums)
        a.grand += toCents(s.amount);
    for (const QString& code : classCodes) {
        QString cell;
        // Only the first sum with a class's code fills its cell; a class with no sum or with zero
        // cents stays an empty cell and adds nothing to listed.
        for (const ClassSum& s : sums) {
            if (s.code != code)
                continue;
            const Currency cents = toCents(s.amount);
            if (cents != Currency()) {
                cell = plainMoney(cents);
                a.listed += cents;
            }
            break;
        }
        a.cells.push_back(cell);
    }
    return a;
}

} // namespace FeeList
