#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

enum class PatientBy;
class Currency;
class Recordset;
class RowCells;
struct LoadedPatient;
class WorkbookSheet;
struct SysParam;

// The rules of order-sheet printing that are not widget work: the order
// grid's lines from the order procedures' rows, the tick rules, the rows
// handed to the preview, the procedures' call texts and the eleven print
// settings.
namespace OrderSheet {

// Columns of the order grid; the hand-off reads them by these numbers.
enum GridColumn : int {
    ColTick = 0, ColDate, ColTime, ColText, ColDose, ColRoute, ColFrequency, ColDoctor, ColNurse,
    ColStopDate, ColStopTime, ColStopDoctor, ColStopNurse, ColOrderNo, ColSubNo, ColStatus, ColFreqDetail,
    ColStopAt, GridColumns
};

const QString Ticked = QStringLiteral("-1");
const QString Unticked = QStringLiteral("0");

// The grid line of the current row of an order procedure's result, ticked.
// previousOrderNo is the order number of the row before (none for the
// first): the first line of an order carries its date, time, route and
// frequency, later lines do not.
QStringList gridLine(const Recordset& rows, const std::optional<QVariant>& previousOrderNo);
// The same for every row of one result: the fields are found once, and the
// texts many lines share (days, times, doses, routes) are made once.
class GridLines
{
public:
    explicit GridLines(const Recordset& rows);   // a field missing raises error 3265
    // The same for rows read one at a time, whose fields have these names.
    explicit GridLines(const QStringList& fieldNames);
    ~GridLines();
    QStringList line(const Recordset& rows, const std::optional<QVariant>& previousOrderNo);
    // The line of one row's values (in the result's field order) into
    // line[0 .. GridColumns - 1], every one of them written, as views of the
    // values' own texts and of texts kept here: valid while the values are
    // and until the next write, except the order number's, which lasts
    // through the next write. previousOrderNo is the order-number text of
    // the line before (nullptr for the first).
    void write(const std::vector<QVariant>& values, const QStringView* previousOrderNo, QStringView* line);
    // The same from a row being read (Connection::eachRow); the views of its
    // texts are kept here, until the next write.
    void write(RowCells& cells, const QStringView* previousOrderNo, QStringView* line);

private:
    template <class Row>
    void writeLine(Row& row, const QStringView* previousOrderNo, QStringView* line);

    static constexpr int FieldCountOfLine = 19;
    int column_[FieldCountOfLine] = {};
    struct Made;
    std::unique_ptr<Made> made_;
};

// After a tick was changed on the grid line `edited` (from 0): the lines of
// the same order take the same tick; a tick ticks every line below, an
// untick unticks every line above, so the ticked lines run to the end.
// ticks and orderNos are the grid's columns 0 and 13, one entry per line.
void spreadTick(std::vector<QString>& ticks, const QStringList& orderNos, int edited);

// What is printed.
enum class Sheet { LongTerm, Temporary, Surgery };

// The preview's row array: entries 0 … 12 of each grid line (every line has
// its order and sub number; ticked lines the rest, by sheet and settings)
// and the 1-based grid line of the first ticked one (0: none ticked).
struct HandOff
{
    std::vector<QStringList> rows;
    int firstTicked = 0;
};
HandOff handOff(const std::vector<QStringList>& gridLines, Sheet sheet, const SysParam& settings);

// Call texts of the order procedures. whose: 9 all, 1 the patient's own, 2
// a newborn's; notClean 0 when cancelled orders are left out.
QString ordersCall(const QString& patientId, qint16 visitId, int type, int whose, int notClean,
                   const QString& child);
QString printedLinesCall(const QString& patientId, qint16 visitId, int type, int whose, const QString& child);
QString surgeryCall(const QString& patientId, qint16 visitId, const QString& child, int whose,
                    const QString& printVisit);
// The export's batch form: four arguments, no parentheses.
QString exportOrdersCall(const QString& patientId, qint16 visitId, int type, int whose);

// The lines already on paper from the printed-lines procedure's result
// (none or null: 0), at most the lines in the grid.
int printedLineCount(const Recordset& rows, int gridLines);

// A patient lookup of the order-sheet windows (findWardPatient): none
// found sets cancel; a failure is told with ShowError and cancel left as it
// was. noServer is the description when the server cannot be created.
std::optional<LoadedPatient> lookUpPatient(PatientBy by, const QString& text, const QString& noServer,
                                           bool tellEmptyBed, bool& cancel);
// An amount of the patient's header (prepaid, charged, left): grouped
// thousands and two decimals, halves rounded away from zero.
QString moneyText(const Currency& amount);

// ---- the eleven print settings (section 医嘱打印设置) -------------------------

struct Setting
{
    const char* key;
    qint16 SysParam::*field;
};
// In the order the window's load reads them.
const std::vector<Setting>& printSettings();
// Stores one setting and puts it into gSysParam.
void storeSetting(const QString& key, qint16 value);
// The stored value of a key, or the default; a text that is no number or
// does not fit 16 bits reads as the default.
qint16 storedSetting(const QString& key, qint16 defaultValue);

// A lines-per-page text: a whole number from 1 to what a page of the paper
// holds (printMode 1 A4, else 16K); nullopt otherwise. A number with
// decimals goes to the nearest whole number, a half to the even one.
std::optional<qint16> linesPerPage(const QString& text, qint16 printMode);
// The message that names what is wrong with a lines text.
QString linesPerPageRefusal(qint16 printMode);

// ---- the workbook export -------------------------------------------------------

struct ExportPatient
{
    QString patientId;
    QString ward, bedNo, name, sex, age;
};
// The cells of the long-term (type 0) or temporary sheet from the export
// query's rows: hospital name in A1, the patient line in row 4, one row per
// order from row 7. Returns the number of order rows.
int fillExportSheet(WorkbookSheet& sheet, Recordset& rows, int type, const ExportPatient& patient,
                    const QString& hospital);
// The exported file's name: the patient id with the characters a file name
// cannot hold replaced, then the sheet's name.
QString exportFileName(const QString& patientId, int type);
QString templateFileName(int type);
}  // namespace OrderSheet
