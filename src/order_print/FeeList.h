#pragma once

#include "platform/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class SQLExcute;
class BedList;

// The ward's fee lists: which patients, their class sums and item lines, and
// the measures of the printed sheets. The windows draw what these give.
namespace FeeList {

// One patient of a fee list. A blank entry stands for a typed bed or id that
// found nobody: it keeps its place in the list and prints without values.
struct FeeListPatient
{
    bool blank = true;
    QString DeptName;
    QString BedNo;
    QString Name;
    QString PatientId;   // as stored
    Currency PrePays;
    Currency ValidMoney;
    QDateTime AdmissionTime;
    Currency UsableMoney;
};

// A patient's amount in one fee class.
struct ClassSum
{
    QString code;
    Currency amount;
};

// One printed item of a patient's detail list.
struct ItemLine
{
    QString inpClass;
    QString Name;
    QString Amount;   // the quantity as the row gives it
    QString Unit;
    Currency Price;
    Currency Charges; // already rounded to the cent it is printed with
    bool blank = false;
};

// The chosen patients and the ids to query, in the list's order.
struct Selection
{
    std::vector<FeeListPatient> patients;
    QStringList ids;   // trimmed, one per found entry (a patient typed twice is there twice)

    bool empty() const { return ids.isEmpty(); }
    // The ids as one SQL string literal whose value is the quoted list:
    // '''A'',''B''' for A and B; empty text without ids.
    QString idList() const;
};

// Typed beds or ids, split at the first "," or "，" again and again; an entry
// keeps its blanks. Nothing typed is one empty entry; ",3" is one entry.
QStringList splitEntries(const QString& input);

// Every patient of the ward list, in its order (beds without a patient left out).
Selection selectAll(const BedList& ward);
// The patient of each typed bed (both sides trimmed). The list ends at the last
// entry that found a patient; earlier ones that found none stay blank.
Selection selectByBeds(const BedList& ward, const QString& input);
// The patient of each typed id, as `lookup` finds him (nullopt: not found).
using PatientLookup = std::function<std::optional<FeeListPatient>(const QString& trimmedId)>;
Selection selectByIds(const QString& input, const PatientLookup& lookup);
// The in-patient lookup of the fee list: the id goes to the procedure as a
// value. A failure counts as not found.
std::optional<FeeListPatient> lookupInPatient(const QString& trimmedId);

// The days of a fee list: one day, or a range from its first to its last
// day (sent as typed, also when the last lies before the first).
struct FeeDays
{
    bool oneDay = true;
    QDate start;
    QDate end;

    QDate first() const { return start; }
    QDate last() const { return oneDay ? start : end; }
    // "YYYY-MM-DD", or "YYYY-MM-DD 至 YYYY-MM-DD" for a range.
    QString text() const;
};

// "db.dbo.proc(<id list>,'YYYY-MM-DD','YYYY-MM-DD')".
QString callText(const QString& procedure, const QString& idList, const QDate& first, const QDate& last);

inline const QString SummaryProcedure = QStringLiteral("ordadm.dbo.up_totalPatDay");
// The detail procedure for the setting row "护士工作站(设置2)" (nullopt: no
// row) and the box "打印检查化验组合项目": the New forms for a value of 1,
// the plain ones for any other value, none, or no row; the Chk form when ticked.
QString detailProcedure(const std::optional<QVariant>& settingValue, bool examTicked);
// The setting row's value; nullopt when there is no row. Failures raise.
std::optional<QVariant> readDetailSetting();

// The item lines of a list's patients, by patient id (trimmed).
class ItemLines
{
public:
    // Patients with lines.
    std::size_t size() const { return patients_.size(); }
    bool empty() const { return patients_.empty(); }
    // Their ids, in order of the ids.
    QStringList ids() const;
    // A patient's lines in the rows' order; none when the rows hold none of his.
    std::vector<ItemLine> linesOf(const QString& trimmedId) const;

    class Reader;

private:
    std::map<QString, std::vector<ItemLine>> patients_;
};

// A patient's class sums from the rows of a summary procedure's call text,
// by patient id (trimmed), in the rows' order. Failures raise as
// ExecuteProcedure's do.
using ClassSums = std::map<QString, std::vector<ClassSum>>;
ClassSums readClassSums(SQLExcute& sql, const QString& callText);
// The item lines of a detail procedure's call text, made as `sql` hands its
// rows over (no set of them kept): a ward's week is tens of thousands.
// Failures raise as ExecuteProcedure's do.
ItemLines readItemLines(SQLExcute& sql, const QString& callText);
// A patient's own list; one blank entry when the rows hold none of his.
std::vector<ClassSum> GetClassSums(const ClassSums& all, const QString& patientId);
std::vector<ItemLine> GetDetailItems(const ItemLines& all, const QString& patientId);

// An amount as the lists print it and as it counts in their totals.
QString money(const Currency& amount);        // "#,##0.00"
QString plainMoney(const Currency& amount);   // "#0.00"
Currency toCents(const Currency& amount);     // rounded as printed

// ---- the class summary sheet -------------------------------------------------

// The measures of one block, in twips: the first column's width W, the
// classes on the first row H, the width of a slot C.
struct SummaryGeometry
{
    int W = 0;
    int H = 0;
    int C = 0;
    // Left edge of slot k (slot 0 begins where the first column ends).
    int x(int k) const { return W + 500 + k * C; }
};
// More than this many classes take the wide layout.
inline constexpr int NarrowClassLimit = 14;
SummaryGeometry summaryGeometry(int hospitalNameLength, int classCount, bool wide);
// Lines of 300 twips a wide block needs on its page.
int wideBlockLines(int classCount);

// A patient's cells under the class list: the text of each class (empty when
// the amount is 0 or missing; the first sum of a code counts), the grand
// total of all his sums and the part written under listed classes.
struct SummaryAmounts
{
    std::vector<QString> cells;   // one per class, in the list's order
    Currency grand;
    Currency listed;
    // What the listed classes leave out (classes not in the list, or a code
    // listed twice in the sums); printed apart so every column adds up.
    Currency remainder() const { return grand - listed; }
};
SummaryAmounts summaryAmounts(const QStringList& classCodes, const std::vector<ClassSum>& sums);

} // namespace FeeList
