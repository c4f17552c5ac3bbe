#include "order_rules/TemplateOrderList.h"

#include "db/Connection.h"
#include "platform/AppError.h"
#include "platform/BmpUtf8.h"
#include "platform/FlexGridColumns.h"
#include "platform/GridLines.h"
#include "platform/TextCollation.h"
#include "platform/VbValue.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

namespace TemplateList {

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
    static_assert(std::size(listed) == ColumnCount);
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

Query ordersQuery(const QString& templateNo, std::optional<int> type, const QString& classText)
{
    Query q;
    // Only the columns the list shows (gridFields()) are read: the table's
    // other sixteen would cost their names when the statement is described
    // and their values on every row stepped.
    q.sql = QStringLiteral("Select order_sub_no, repeat_indicator, order_class, administration, frequency, order_text,"
                           " dosage, dosage_unit, order_no from ordAdm.dbo.miseOrders Where MisOrdTempNo=?");
    q.params << templateNo.trimmed();
    if (!type) {
        q.sql += QStringLiteral(" and repeat_Indicator = 0");
    } else if (*type == 1) {
        q.sql += QStringLiteral(" and repeat_Indicator = 1");
    }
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
    if (!(dose > 0))
        return QString();
    // Most doses are whole numbers, which need no rounding to a single: their
    // digits and the unit make the cell in one piece.
    if (dose >= 1 && dose < 1e7 && std::floor(dose) == dose) {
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
        const int n = int(whole) + (thousandths - whole > 0.5 ? 1 : 0);
        if (n == 0 || n == 1000)
            return QString(QChar(n ? u'1' : u'0')) + unit;
        char16_t digits[5] = {u'0', u'.', char16_t(u'0' + n / 100), char16_t(u'0' + n / 10 % 10),
                              char16_t(u'0' + n % 10)};
        qsizetype size = 5;
        while (digits[size - 1] == u'0')
            --size;
        QString cell(size + unit.size(), Qt::Uninitialized);
        std::copy(unit.cbegin(), unit.cend(), std::copy(digits, digits + size, cell.data()));
        return cell;
    }
    QString s = QString::number(dose, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s + unit;
}

const QStringList& gridFields()
{
    static const QStringList fields = {
        QStringLiteral("order_sub_no"),   QStringLiteral("Repeat_Indicator"), QStringLiteral("Order_CLass"),
        QStringLiteral("Administration"), QStringLiteral("Frequency"),        QStringLiteral("Order_Text"),
        QStringLiteral("Dosage"),         QStringLiteral("dosage_unit"),      QStringLiteral("order_no")};
    return fields;
}

namespace {

enum Field { SubNo, Type, Class, Administration, Frequency, Text, Dose, DoseUnit, OrderNo };

bool isMainOrder(const QVariant& sub)
{
    return !sub.isNull() && sub.toInt() == 1;
}

// A whole number's text. The few numbers a template's orders carry (order
// and sub numbers, the type) are each made once, when first met, so that the
// first list a process shows makes no more of them than it shows.
const QString& wholeText(qlonglong n, QString& made)
{
    static QString known[256];
    if (n < 0 || n >= qlonglong(std::size(known))) {
        made = QString::number(n);
        return made;
    }
    QString& text = known[n];
    if (text.isNull())
        text = QString::number(n);
    return text;
}

// A cell as the list shows it: texts and whole numbers read straight, any
// other value as its text; Null as empty.
QString cellText(RowCells& row, int column)
{
    QString text;
    if (row.text(column, text))
        return text;
    if (qlonglong n = 0; row.integer(column, n))
        return wholeText(n, text);
    return textOrEmpty(row.value(column));
}

// Where a row's cells go as they are made, from column 0 on: a line of
// GridLines, copied in as the line is written, or the row's own texts.
struct ToLine {
    GridLines& lines;
    void add(QStringView text) { lines.add(text); }
    void addEmpty()
    {
        lines.cellRoom(0);
        lines.cellWritten(0);
    }
    void addCell(RowCells& row, int column)
    {
        // A stored text is decoded where the line keeps it, without a text
        // of its own made on the way (nor looked up among the texts met).
        if (QByteArrayView bytes; row.utf8(column, bytes) && lines.addUtf8(bytes))
            return;
        if (QStringView text; row.textView(column, text))
            lines.add(text);
        else
            lines.add(cellText(row, column));
    }
    void addDose(DoseTexts& doses, double dose, RowCells& row, int unitColumn)
    {
        if (!(dose > 0)) {
            addEmpty();
            return;
        }
        // The dose's number, made once a load, then its unit's stored text.
        if (QByteArrayView unit; row.utf8(unitColumn, unit)) {
            const QString& number = doses.number(dose);
            char16_t* const start = lines.cellRoom(size_t(number.size() + unit.size()));
            // A few digits: copied here rather than by a call.
            const QChar* digits = number.constData();
            char16_t* at = start;
            for (qsizetype i = 0, n = number.size(); i < n; ++i)
                *at++ = digits[i].unicode();
            if (const char16_t* end = decodeBmpUtf8(unit, at)) {
                lines.cellWritten(size_t(end - start));
                return;
            }
        }
        lines.add(doses(dose, cellText(row, unitColumn)));
    }
    void addNumber(RowCells& row, int column, std::optional<qlonglong> whole)
    {
        if (whole)
            lines.addWhole(*whole);
        else
            lines.add(cellText(row, column));
    }
    void end() { lines.endLine(); }
};

struct ToTexts {
    RowTexts& texts;
    int at = 0;
    void add(const QString& text) { texts.cells[at++] = text; }
    void addEmpty() { texts.cells[at++].clear(); }
    void addCell(RowCells& row, int column) { texts.cells[at++] = cellText(row, column); }
    void addDose(DoseTexts& doses, double dose, RowCells& row, int unitColumn)
    {
        add(doses(dose, cellText(row, unitColumn)));
    }
    void addNumber(RowCells& row, int column, std::optional<qlonglong> whole)
    {
        QString made;
        texts.cells[at++] = whole ? wholeText(*whole, made) : cellText(row, column);
    }
    void end()
    {
        while (at < ColumnCount)
            addEmpty();
    }
};

// A number cell's whole number, if it holds one; its text is otherwise made
// only where it is written.
std::optional<qlonglong> wholeNumber(RowCells& row, int column)
{
    if (qlonglong n = 0; row.integer(column, n))
        return n;
    return std::nullopt;
}

}  // namespace

RowReader::RowReader(const QStringList& names)
{
    // The list reads the same statement's rows on every load: the fields'
    // places are found once for its columns.
    static QStringList knownNames;
    static int knownAt[std::extent_v<decltype(at_)>];
    if (!knownNames.isEmpty() && names == knownNames) {
        std::copy(std::begin(knownAt), std::end(knownAt), at_);
        return;
    }
    const QStringList& fields = gridFields();
    for (int f = 0; f < int(std::size(at_)); ++f) {
        // As the connection matches its own names: a first list then meets
        // no comparing the process has not done already.
        const auto at = std::find_if(names.cbegin(), names.cend(),
                                     [&](const QString& name) { return sameIgnoringCase(name, fields[f]); });
        at_[f] = at == names.cend() ? -1 : int(at - names.cbegin());
        if (at_[f] < 0)
            throw AppError(3265, QStringLiteral("frmMiseList"), QStringLiteral("没有字段 %1").arg(fields[f]));
    }
    knownNames = names;
    std::copy(std::begin(at_), std::end(at_), knownAt);
}

template <class Out>
void RowReader::write(RowCells& row, Out& out, const QString& first)
{
    const std::optional<qlonglong> sub = wholeNumber(row, at_[SubNo]);
    const bool main = sub ? *sub == 1 : isMainOrder(row.value(at_[SubNo]));
    if (first.isEmpty())
        out.addEmpty();
    else
        out.add(first);
    if (main) {
        out.addNumber(row, at_[Type], wholeNumber(row, at_[Type]));
        out.addCell(row, at_[Class]);
    } else {
        out.addEmpty();
        out.addEmpty();
    }
    out.addEmpty();  // ColStart
    out.addCell(row, at_[Text]);
    double d = 0;
    if (!row.real(at_[Dose], d)) {
        const QVariant dose = row.value(at_[Dose]);
        d = dose.isNull() ? 0.0 : CDbl(dose);
    }
    out.addDose(dose_, d, row, at_[DoseUnit]);
    out.addEmpty();  // ColDoseUnit
    if (main) {
        out.addCell(row, at_[Administration]);
        out.addCell(row, at_[Frequency]);
    } else {
        out.addEmpty();
        out.addEmpty();
    }
    out.addNumber(row, at_[OrderNo], wholeNumber(row, at_[OrderNo]));
    out.addNumber(row, at_[SubNo], sub);
    out.end();
}

void RowReader::writeLine(RowCells& row, GridLines& lines, const QString& first)
{
    ToLine out{lines};
    write(row, out, first);
}

void RowReader::writeTexts(RowCells& row, RowTexts& texts, const QString& first)
{
    ToTexts out{texts};
    write(row, out, first);
}

const QString& DoseTexts::operator()(double dose, const QString& unit)
{
    // A template's orders mostly repeat a few doses: each made once a load.
    for (size_t i = 0; i < count_; ++i)
        if (made_[i].dose == dose && made_[i].unit == unit)
            return made_[i].text;
    last_ = doseText(dose, unit);
    if (count_ < made_.size()) {
        made_[count_] = {dose, unit, last_};
        return made_[count_++].text;
    }
    return last_;
}

qint16 numberCell(const QString& text)
{
    const double v = std::nearbyint(Val(text));
    if (v < -32768 || v > 32767)
        throw AppError(ErrNo::Overflow, QStringLiteral("frmMiseList"), QStringLiteral("医嘱号超出范围(%1)").arg(text));
    return qint16(v);
}

int rowsToRemove(int row, int rows, const std::function<QString(int row)>& classCell)
{
    if (classCell(row).isEmpty())
        return 1;
    int n = 1;
    while (row + n < rows && classCell(row + n).isEmpty())
        ++n;
    return n;
}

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
