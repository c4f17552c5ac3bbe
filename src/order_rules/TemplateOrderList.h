#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class GridLines;
class RowCells;
struct GridColumn;

// The rules of the template order list: which template orders it reads, how
// a row shows them, and which rows belong to a main order.
namespace TemplateList {

// Columns of the template order list (grdOrderList).
enum Column : int {
    ColType = 1,        // 长/临: 0 long-term, 1 temporary; main orders only
    ColClass = 2,       // 类别; empty on a sub-order's row
    ColStart = 3,
    ColText = 4,
    ColDose = 5,
    ColDoseUnit = 6,
    ColAdministration = 7,
    ColFrequency = 8,
    ColOrderNo = 9,
    ColSubNo = 10,
    ColCharged = 11,
    ColumnCount = 12,
};

// The list's columns as the windows lay them out: the template list hides
// column 0, the template import shows its ticks there.
std::span<const GridColumn> gridColumns(bool ticks);

// The type filter: long-term only (nullopt), temporary only (1), any other
// value every order.
struct Query {
    QString sql;
    QVariantList params;
};
// The template's orders of the type and class ("全部" or blank: every
// class), a main order's sub-orders right after it. Values are bound.
Query ordersQuery(const QString& templateNo, std::optional<int> type, const QString& classText);

// The dose cell: a dose of 1 or more as its number, below 1 with at most
// three decimals and a leading zero, each followed by the unit; empty for no
// dose (0 or less).
QString doseText(double dose, const QString& unit);

// The fields of the query's rows that a list row is made of.
const QStringList& gridFields();

// doseText() of the doses met so far, each made once.
class DoseTexts
{
public:
    // Valid until the next call.
    const QString& operator()(double dose, const QString& unit);
    // The same without a unit: the dose's number alone. Inline: asked for
    // every dose of a list, whose unit is written after it, the doses alone
    // told apart by their number.
    const QString& number(double dose)
    {
        for (size_t i = 0; i < count_; ++i)
            if (made_[i].dose == dose && made_[i].unit.isEmpty())
                return made_[i].text;
        return (*this)(dose, QString());
    }

private:
    struct Made {
        double dose = 0;
        QString unit;
        QString text;
    };
    // A template's doses are few: room for the first of them, which a
    // first list fills without growing anything.
    std::array<Made, 32> made_;
    size_t count_ = 0;
    QString last_;  // a text not kept among the made
};

// A list row's cells as texts of their own, for a grid whose rows get
// cells anyway (ticked rows): the texts the row shares with the rows above
// it are shared, not copied.
struct RowTexts {
    QString cells[ColumnCount];
};

// List rows from the query's rows as they are read: the fields are found
// once among the statement's names, then each row's cells written (columns
// by Column; cells the list does not write are empty).
class RowReader
{
public:
    explicit RowReader(const QStringList& names);
    // Writes the row as the next line of `lines`, `first` in column 0.
    void writeLine(RowCells& row, GridLines& lines, const QString& first);
    // Writes the row's cells into `texts`, `first` in column 0.
    void writeTexts(RowCells& row, RowTexts& texts, const QString& first);

private:
    template <class Out>
    void write(RowCells& row, Out& out, const QString& first);

    int at_[9];
    DoseTexts dose_;
};

// A list cell's order or sub number: its leading number, to the nearest
// whole number, in 16 bits (error 6 past them).
qint16 numberCell(const QString& text);

// The rows a main order's deletion takes from the list: the row itself and
// the sub-order rows (empty class cell) right after it; a sub-order's row
// alone. classCell reads column 2 of a row; rows is the grid's row count.
int rowsToRemove(int row, int rows, const std::function<QString(int row)>& classCell);

// Where a new order's row goes: a main order at the end, a sub-order after
// the last sub-order of the selected row's main order (before the next main
// order below the selected row).
int newRowPosition(bool subOrder, int selectedRow, int rows,
                   const std::function<QString(int row)>& classCell);

}  // namespace TemplateList
