#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class Recordset;

// The perioperative antibacterial register (ordadm SSQYFXKJYW): the rows a
// ward keeps of each operated patient's prophylactic course, read, checked,
// saved and deleted apart from the window that shows them.
//
// A register row is the window's grid row: 18 texts. An entry is known by
// patient, visit and item number (columns 3, 17 and 16), which the window
// shows but never lets the nurse edit; item number "0" or empty marks a row
// not stored yet.
namespace AntibacterialRegister {

enum Col {
    No = 0, BedNo, Name, PatientId, Operation, Start, Stop, DrugName, Dose, Frequency, SutureTime, SuturePerson,
    Healing, Remark, DrugCode, Unused, ItemNo, VisitId, Cols
};

using Row = QStringList;

// The date-time columns as the grid shows and the print-out prints them.
QString dateTimeText(const QDateTime& value);
// A time typed into a date column, with or without separators
// ("2026-12-14 08:00", "2026/12/14 8:00", "202612140800"), in the form the
// grid shows; nullopt for a text that names no time.
std::optional<QString> typedDateTime(const QString& text);
bool isDateColumn(int col);

struct Filter
{
    QString deptCode;         // the login department: only its entries are listed
    QString patientId;        // with visitId: one patient's entries
    qint16 visitId = 0;
    std::optional<std::pair<QDate, QDate>> started;  // start time from midnight to midnight
};

// The entries in start order, as grid rows numbered from 1.
std::vector<Row> query(const Filter& filter);
Row rowOf(const Recordset& rs, int number);

bool isNew(const Row& row);

// Whether rows hold the course that row gives (one drug from one time to
// another, for the same patient visit), as a drug order entered before
// does: the order picker enters an order once.
bool holdsCourse(const std::vector<Row>& rows, const Row& row);

// The first row that may not be saved: its index, the column at fault and
// the text the window tells ("第3行，请输入抗菌药物名称！"); nullopt when every
// row may be. A stop before the start is refused as the order windows
// refuse one, naming both times.
struct Refusal
{
    int row = 0;  // index into the rows
    int col = 0;
    QString text;
};
std::optional<Refusal> refusal(const std::vector<Row>& rows);

// What a stored entry held when this window last read or wrote it, by
// entry key: a save refuses to write over what another workstation changed
// in between.
using Snapshots = QHash<QString, Row>;
QString keyOf(const Row& row);

// Writes every row in one transaction: new rows get the visit's next item
// number (taken in the statement that inserts them), stored rows are
// rewritten where they are the department's and still hold what was read.
// On success the rows carry their item numbers and the snapshots the saved
// values; on a failure nothing is stored, the rows and snapshots are as
// before, and the error (AppError) names the row.
void save(std::vector<Row>& rows, const QString& deptCode, Snapshots& snapshots);

// Deletes the row's entry when it is stored and the department's; an entry
// already gone is an error naming it. Nothing happens for a new row.
void remove(const Row& row, const QString& deptCode, Snapshots& snapshots);

} // namespace AntibacterialRegister
