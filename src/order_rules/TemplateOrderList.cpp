/*
 * Turns a template's stored orders into the rows of the template order list, and keeps the list's
 * rules for its rows. ordersQuery builds a statement with bound values. readLines runs it through
 * a SQLExcute object, finds each field's position by gridFields once the names arrive, and turns
 * rows into TemplateLine values through lineOf, dropping those leaveOut names. cellText then gives
 * each cell's text, with doseText formatting the dose. rowsToRemove and newRowPosition read the
 * grid only through a class-cell callback, and rely on a sub-order's row having an empty class
 * cell, as lineOf leaves it.
 */
#include "order_rules/TemplateOrderList.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/FlexGridColumns.h"
#include "platform/VbValue.h"
#include "servers/CreateObject.h"
#include "servers/SQLExcute.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iterator>

namespace TemplateList {

// Both layouts are function statics, so the returned span stays valid for the program's life. With
// ticks, the copy differs from the listed layout only in showing column 0.
std::span<const GridColumn> gridColumns(bool ticks)
{
    static constexpr GridColumn listed[] = {
        {.width = 400, .hidden = true},
        {.heading = "长/临", .width = 600, .comboList = "#0;长期|#1;临时"},
        {.heading = "类别", .width = 600},
        {.heading = "开始时间", .width = 2300, .hidden = true},
        {.heading = "医嘱内容", .width = 3500},
        {.heading = "剂量", .width = 1200},
        {.hidden = true},
        {.heading = "用法", .width = 1600},
        {.heading = "次数", .width = 1300},
        {.width = 1800, .hidden = true},
        {.hidden = true},
        {.heading = "已计金额", .format = "0.00", .hidden = true},
    };
    // Keeps the table's entry count equal to ColumnCount, so each Column value indexes its own
    // entry.
    static_assert(std::size(listed) == ColumnCount);
    // Built once on the first call and shared by every later call.
    static const auto ticked = [] {
        std::array<GridColumn, ColumnCount> columns;
        std::copy(std::begin(listed), std::end(listed), columns.begin());
        columns[0].hidden = false;
        return columns;
    }();
    if (ticks)
        return ticked;
    return listed;
}

// The type filter: no type adds repeat_Indicator = 0, type 1 adds repeat_Indicator = 1, and any
// other value (2, say) adds no type condition at all.
Query ordersQuery(const QString& templateNo, std::optional<int> type, const QString& classText)
{
    Query q;
    // Only the columns the list shows (gridFields()) are read: the table's
    // other sixteen would cost their names when the statement is described
    // and their values on every row stepped.
    q.sql = QStringLiteral("Select order_sub_no, repeat_indicator, order_class, administration, frequency, order_text,"
                           " dosage, dosage_unit, order_no from ordAdm.dbo.miseOrders Where MisOrdTempNo=?");
    // Bound as a parameter after trimming, so spaces around the template number do not make it
    // miss the template.
    q.params << templateNo.trimmed();
    if (!type) {
        q.sql += QStringLiteral(" and repeat_Indicator = 0");
    } else if (*type == 1) {
        q.sql += QStringLiteral(" and repeat_Indicator = 1");
    }
    // The blank test trims the class text, but a class that passes the test is bound as given.
    if (classText != QStringLiteral("全部") && !classText.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" and order_class=?");
        q.params << classText;
    }
    // Deleting a main order takes the rows after it that are its sub-orders.
    q.sql += QStringLiteral(" order by order_no, order_sub_no");
    return q;
}

QString doseText(double dose, const QString& unit)
{
    // A NaN dose also fails dose > 0, so it shows an empty cell just as zero and negative doses
    // do.
    if (!(dose > 0))
        return QString();
    // Most doses are whole numbers, which need no rounding to a single: their
    // digits and the unit make the cell in one piece.
    if (dose >= 1 && dose < 1e7 && std::floor(dose) == dose) {
        // Example: 250 with unit "mg". The digits are collected lowest first as 0, 5, 2 and
        // written back from the end, giving "250mg". The bound 1e7 keeps it to at most seven
        // digits, inside the eight-slot buffer.
        char16_t digits[8];
        int n = 0;
        for (auto v = qint64(dose); v > 0; v /= 10)
            digits[n++] = char16_t(u'0' + v % 10);
        QString cell(n + unit.size(), Qt::Uninitialized);
        QChar* out = cell.data();
        while (n > 0)
            *out++ = QChar(digits[--n]);
        std::copy(unit.cbegin(), unit.cend(), out);
        return cell;
    }
    // Whole numbers from 1e7 up, and doses of 1 or more that are not whole, go through a
    // single-precision value, which carries about seven significant digits.
    if (dose >= 1)
        return CStr(QVariant(float(dose))).trimmed() + unit;
    // A fraction to three places, written here: the general number
    // formatting is a library of its own that a first list would otherwise
    // run for its first fraction. A dose whose thousandths end at a half
    // (near enough that the product could have rounded either way) still
    // goes the general way, which rounds its exact value.
    const double thousandths = dose * 1000;
    const double whole = std::floor(thousandths);
    if (std::abs(thousandths - whole - 0.5) > 1e-6) {
        // Example: 0.25 gives 250 thousandths, which is not near a half, so n = 250 and the digits
        // "0.250" lose their trailing zero to give "0.25". A dose of 0.9996 rounds to n = 1000 and
        // shows "1"; 0.0004 rounds to 0 and shows "0".
        const int n = int(whole) + (thousandths - whole > 0.5 ? 1 : 0);
        if (n == 0 || n == 1000)
            return QString(QChar(n ? u'1' : u'0')) + unit;
        char16_t digits[5] = {u'0', u'.', char16_t(u'0' + n / 100), char16_t(u'0' + n / 10 % 10),
                              char16_t(u'0' + n % 10)};
        qsizetype size = 5;
        // For n from 1 to 999, at least one of the three decimal digits is nonzero, so trimming
        // zeros always stops before it reaches the point.
        while (digits[size - 1] == u'0')
            --size;
        QString cell(size + unit.size(), Qt::Uninitialized);
        std::copy(unit.cbegin(), unit.cend(), std::copy(digits, digits + size, cell.data()));
        return cell;
    }
    // Example: 0.0125 is 12.5 thousandths, so it comes here. It is written with three fixed
    // decimals, then trailing zeros and a bare point are chopped off.
    QString s = QString::number(dose, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s + unit;
}

// Position i of this list is Field value i. lineOf reads column positions by those values, so the
// order here and the Field enum must change together.
const QStringList& gridFields()
{
    static const QStringList fields = {
        QStringLiteral("order_sub_no"),   QStringLiteral("Repeat_Indicator"), QStringLiteral("Order_CLass"),
        QStringLiteral("Administration"), QStringLiteral("Frequency"),        QStringLiteral("Order_Text"),
        QStringLiteral("Dosage"),         QStringLiteral("dosage_unit"),      QStringLiteral("order_no")};
    return fields;
}

namespace {

// FieldCount counts the entries and must equal the size of gridFields().
enum Field { SubNo, Type, Class, Administration, Frequency, Text, Dose, DoseUnit, OrderNo, FieldCount };

// A sub number of 1 marks a main order. A null sub number counts as a sub-order.
bool isMainOrder(const QVariant& sub)
{
    return !sub.isNull() && sub.toInt() == 1;
}

// A number cell as stored: a whole number read as one, anything else as
// its value.
QVariant numberOf(RowCells& row, int column)
{
    if (qlonglong n = 0; row.integer(column, n))
        return n;
    return row.value(column);
}

// `at` holds each Field's column in the row. Only a main order gets its type, class, route and
// frequency, so a sub-order's class cell stays empty; the row rules below use that to tell rows
// apart. A missing dose reads as 0 and so shows as an empty dose cell.
TemplateLine lineOf(RowCells& row, const std::vector<int>& at)
{
    TemplateLine line;
    line.orderNo = numberOf(row, at[OrderNo]);
    line.subNo = numberOf(row, at[SubNo]);
    if (isMainOrder(line.subNo)) {
        line.type = numberOf(row, at[Type]);
        line.orderClass = row.textOrEmpty(at[Class]);
        line.administration = row.textOrEmpty(at[Administration]);
        line.frequency = row.textOrEmpty(at[Frequency]);
    }
    line.text = row.textOrEmpty(at[Text]);
    line.dose = row.number(at[Dose]).value_or(0);
    line.doseUnit = row.textOrEmpty(at[DoseUnit]);
    return line;
}

}  // namespace

// Column 0 (the tick column) and ColCharged fall to the default and show empty.
QString cellText(const TemplateLine& line, int col)
{
    switch (col) {
    case ColType:
        return textOrEmpty(line.type);
    case ColClass:
        return line.orderClass;
    case ColStart:
        return line.start;
    case ColDoseUnit:
        return line.shownUnit;
    case ColText:
        return line.text;
    case ColDose:
        return doseText(line.dose, line.doseUnit);
    case ColAdministration:
        return line.administration;
    case ColFrequency:
        return line.frequency;
    case ColOrderNo:
        return textOrEmpty(line.orderNo);
    case ColSubNo:
        return textOrEmpty(line.subNo);
    default:
        return QString();
    }
}

// The row callback records a failure instead of letting it leave, and the failure is rethrown only
// after the server has finished stepping through the rows.
void readLines(const Query& query, const std::function<bool(qint16, qint16)>& leaveOut,
               std::vector<TemplateLine>& lines, int& rows)
{
    auto sql = createOrRaise<SQLExcute>(QStringLiteral("LoadTemplateOrders"));
    std::vector<int> at;
    std::exception_ptr failure;
    // rows counts every row the server passes, including rows after a failure and rows that
    // leaveOut drops.
    rows = 0;
    // The names callback fills `at` before any row arrives, and lineOf depends on it.
    sql->EachRowOfSQLText(
        query.sql, query.params, [&](const FieldNames& names) { at = RowCells::positions(names, gridFields()); },
        [&](RowCells& row) {
            ++rows;
            if (failure)
                return;
            try {
                TemplateLine line = lineOf(row, at);
                // Both numbers go through lineNumber, so an order number outside 16 bits throws
                // here and stops the read as a failure.
                if (leaveOut && leaveOut(lineNumber(line.orderNo), lineNumber(line.subNo)))
                    return;
                lines.push_back(std::move(line));
            } catch (...) {
                failure = std::current_exception();
            }
        });
    if (failure)
        std::rethrow_exception(failure);
}

// Example: "12.6" reads as 13. "40000" is outside -32768..32767, so it throws AppError with
// ErrNo::Overflow, naming the text.
qint16 numberCell(const QString& text)
{
    const double v = std::nearbyint(Val(text));
    if (v < -32768 || v > 32767)
        throw AppError(ErrNo::Overflow, QStringLiteral("frmMiseList"), QStringLiteral("医嘱号超出范围(%1)").arg(text));
    return qint16(v);
}

qint16 lineNumber(const QVariant& number)
{
    return numberCell(textOrEmpty(number));
}

// Example: class cells "A", "", "", "B" in rows 1 to 4. Row 1 gives 3 (the main order and its two
// sub-orders) and row 2 gives 1. The count never runs past the grid's last row.
int rowsToRemove(int row, int rows, const std::function<QString(int row)>& classCell)
{
    if (classCell(row).isEmpty())
        return 1;
    int n = 1;
    while (row + n < rows && classCell(row + n).isEmpty())
        ++n;
    return n;
}

// Example: with the same rows and row 1 selected, a sub-order goes to row 4, before the next main
// order. With no main order below the selection, it goes to rows, which is the end of the list.
int newRowPosition(bool subOrder, int selectedRow, int rows, const std::function<QString(int row)>& classCell)
{
    if (!subOrder)
        return rows;
    for (int r = selectedRow + 1; r < rows; ++r)
        if (!classCell(r).isEmpty())
            return r;
    return rows;
}

}  // namespace TemplateList
