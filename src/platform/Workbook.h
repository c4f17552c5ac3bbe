#pragma once

#include "platform/Currency.h"

#include <QString>

#include <map>
#include <utility>
#include <variant>
#include <vector>

// Spreadsheet exports. The hospital reads its lists in a spreadsheet program:
// a window either writes a new workbook or fills a copy of a template
// workbook the hospital keeps in the program folder (titles, borders and
// cell formats are the hospital's). Either way the file is written whole
// through savePrivately: a failed export leaves the earlier file as it was,
// a symbolic link at the name is refused, and the file is its owner's alone.
// Showing the file is the caller's: UiServices::openDocument.

// A number cell that holds exactly this decimal text (money: 668.94, never
// the nearest binary double's 668.9400000000001).
struct WorkbookDecimal
{
    QString text;
    bool operator==(const WorkbookDecimal&) const = default;
};

// What a cell receives: a text stays a text whatever it looks like (05/03 is
// no date), a number is a number. A text keeps only the characters a workbook
// may hold: the control characters other than tab, line feed and carriage
// return (ESC, BEL, BS …), U+FFFE, U+FFFF and half surrogate pairs are
// dropped, as nothing shows them on the screen or on paper either.
using WorkbookValue = std::variant<QString, double, WorkbookDecimal>;

// The cells of one sheet, by row and column from 1 as the spreadsheet counts
// them (row 1, column 1 is A1).
class WorkbookSheet
{
public:
    struct Columns
    {
        int first = 1;
        int last = 1;
        double width = -1;    // in characters; negative keeps the default
        bool asText = false;  // the columns' cells take the text format "@"
    };

    // An empty name: "Sheet1" … in a new workbook, the first sheet of a template.
    explicit WorkbookSheet(QString name = QString()) : name_(std::move(name)) {}

    const QString& name() const { return name_; }

    // A later write to the same cell replaces the earlier one. An empty text
    // leaves the cell blank (in a template: keeps its format, drops its value).
    // The text as the lists show it: format controls as markers
    // (withFormatControlsShown), so that a disguised stored text cannot act
    // in the spreadsheet program either.
    void setText(int row, int col, const QString& text) { cells_[{row, col}] = exportedText(text); }
    void setNumber(int row, int col, double number) { cells_[{row, col}] = number; }
    void setValue(int row, int col, WorkbookValue value) { cells_[{row, col}] = std::move(value); }
    // Money, or a count kept as Currency: written as its decimal text.
    void setDecimal(int row, int col, Currency amount) { cells_[{row, col}] = WorkbookDecimal{amount.toString()}; }
    // Only new workbooks take column settings; a template keeps its own.
    void setColumns(int first, int last, double width, bool asText = false)
    {
        columns_.push_back({first, last, width, asText});
    }

    // In row order, each row's cells in column order.
    const std::map<std::pair<int, int>, WorkbookValue>& cells() const { return cells_; }
    const std::vector<Columns>& columns() const { return columns_; }

private:
    static QString exportedText(const QString& text);

    QString name_;
    std::map<std::pair<int, int>, WorkbookValue> cells_;
    std::vector<Columns> columns_;
};

// A new workbook (.xlsx) with the sheets in order. False when a sheet's name
// is refused (too long, a character a sheet name may not hold, twice), a cell
// lies outside a sheet or the file cannot be written; error then says why.
bool writeNewWorkbook(const QString& path, const std::vector<WorkbookSheet>& sheets, QString* error = nullptr);

// A copy of the template workbook (.xlsx) at path, with each sheet's cells
// written into the template's sheet of that name (an unnamed sheet: the
// template's first). Everything else of the template stays as it is: other
// sheets and cells, the written cells' formats, merged cells, print set-up.
// A cell the template does not have takes its row's format, or else its
// column's, as one typed there would.
// False, with the earlier file at path untouched, when the template cannot
// be read or lacks a named sheet, or is refused as the program folder's files
// are (a link, another user's or one others may change: openOwnFile).
bool fillTemplateWorkbook(const QString& templatePath, const QString& path, const std::vector<WorkbookSheet>& sheets,
                          QString* error = nullptr);

// Loads the writer module anew, from where the first workbook written finds
// it (beside the program, else where this build made it) and judged as that
// load judges it; false with why when it is refused or cannot be loaded.
bool workbookModuleLoadsForTests(QString* error);

// "A", "B" … "Z", "AA" … for a column from 1.
inline QString workbookColumnName(int col)
{
    QString name;
    for (; col > 0; col = (col - 1) / 26)
        name.prepend(QChar(u'A' + (col - 1) % 26));
    return name;
}
