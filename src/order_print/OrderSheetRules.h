#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <optional>
#include <span>
#include <vector>

enum class PatientBy;
class Currency;
class Recordset;
class SQLExcute;
struct LoadedPatient;
class WorkbookSheet;
struct SysParam;

// The rules of order-sheet printing that are not widget work: the sheet's
// lines from the order procedures' rows and their texts in the grid, the
// tick rules, the rows handed to the preview, the procedures' call texts and
// the eleven print settings.
namespace OrderSheet {

// Columns of the order grid; the hand-off reads them by these numbers.
enum GridColumn : int {
    ColTick = 0, ColDate, ColTime, ColText, ColDose, ColRoute, ColFrequency, ColDoctor, ColNurse,
    ColStopDate, ColStopTime, ColStopDoctor, ColStopNurse, ColOrderNo, ColSubNo, ColStatus, ColFreqDetail,
    ColStopAt, GridColumns
};

const QString Ticked = QStringLiteral("-1");
const QString Unticked = QStringLiteral("0");

// One line of an order sheet, read once from a row of an order procedure's
// result; the grid shows it through cellText.
struct SheetLine
{
    std::optional<qint64> orderNo, subNo, status;
    QDateTime start, stop;          // invalid: none (Null or the store's date zero)
    // The order's text, trimmed, with "(3天)" behind it for a repeating
    // drug ordered for more than a day.
    QString text;
    std::optional<double> dosage;   // none: Null
    QString unit;
    QString route;                  // as shown: a number as "0.##", a text as given
    QString frequency;
    QString doctor, nurse, stopDoctor, stopNurse;
    QString freqDetail;             // as given
    // The first line of its order: the order number differs from the line
    // before. Only it shows the date, time, route and frequency (a later
    // line's start and route are not read).
    bool firstOfOrder = true;
    bool ticked = true;
    // Texts the nurse typed over the line's own, by column: printed as typed.
    QMap<int, QString> corrected;
};

// The text of a line's cell in the order grid (column GridColumn).
QString cellText(const SheetLine& line, int col);
// A text written into a line's cell (a tick of the nurse's, a correction
// typed over a text): the tick column ticks the line unless it is Unticked,
// any other text is the line's own from then on.
bool takeCellText(SheetLine& line, int col, const QString& text);

// The lines of an order procedure's call text, read as `sql` hands its rows
// over. A call that fails raises; a row that cannot be read into a line (a
// field missing) ends the lines there, and what reading it raised is left in
// `failed` for the caller to tell once it has shown the lines before it.
std::vector<SheetLine> readLines(SQLExcute& sql, const QString& callText, std::exception_ptr& failed);

// The ticks of the lines after the nurse changed the tick of line `edited`
// (0-based; lines[edited].ticked is the new tick): the lines of the same
// order take the same tick; a tick ticks every line below, an untick
// unticks every line above, so the ticked lines run to the end.
std::vector<bool> spreadTick(const std::vector<SheetLine>& lines, int edited);

// What is printed.
enum class Sheet { LongTerm, Temporary, Surgery };

// The preview's row array: entries 0 … 12 of each line (its order and sub
// number, and the rest by sheet and settings, with the texts the grid shows)
// and the 1-based line of the first ticked one (0: none ticked). The lines
// before the first ticked one are on paper: the preview prints from it on.
// A cancelled order's line takes the sheet lines of its own text, which its
// mark "(取消 …)" shares: linesCountedBy holds, line by line, that text
// where it is not entry 4 (empty where it is).
struct HandOff
{
    std::vector<QStringList> rows;
    std::vector<QString> linesCountedBy;
    int firstTicked = 0;
};
HandOff handOff(std::span<const SheetLine> lines, Sheet sheet, const SysParam& settings);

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
