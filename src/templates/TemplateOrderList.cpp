/*
 * Builds the template order list: a query for one template's orders, the cell texts of a stored
 * row, and grid row arithmetic. Only rows with sub number 1 get a class, so an empty class cell
 * marks a sub-order. rowsToRemove and newRowPosition rely on that, and on the query's sort by
 * order then sub-order number.
 */
#include "templates/TemplateOrderList.h"

#include "db/Recordset.h"
#include "order_rules/StoredFields.h"
#include "platform/AppError.h"
#include "platform/VbValue.h"

#include <cmath>

namespace TemplateList {

Query ordersQuery(const QString& templateNo, std::optional<int> type, const QString& classText)
{
    Query q;
    q.sql = QStringLiteral("Select * from ordAdm.dbo.miseOrders Where MisOrdTempNo=?");
    q.params << templateNo.trimmed();
    // With no type given, only rows with repeat_Indicator 0 are read; with 1, only rows with
    // repeat_Indicator 1; any other value adds no condition.
    if (!type) {
        q.sql += QStringLiteral(" and repeat_Indicator = 0");
    } else if (*type == 1) {
        q.sql += QStringLiteral(" and repeat_Indicator = 1");
    }
    // "全部" or a blank class means every class; any other class is bound untrimmed.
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
    // Zero, negative or NaN doses show no text.
    if (!(dose > 0))
        return QString();
    if (dose >= 1)
        return CStr(QVariant(float(dose))).trimmed() + unit;
    // Below 1, up to three decimals with trailing zeros cut, e.g. 0.250 gives "0.25".
    QString s = QString::number(dose, 'f', 3);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s + unit;
}

void fillRow(const Recordset& rs, QString (&cells)[ColumnCount])
{
    const bool main = storedNumber(rs, QStringLiteral("order_sub_no")) == 1;
    if (main) {
        cells[ColType] = storedText(rs, QStringLiteral("Repeat_Indicator"));
        cells[ColClass] = storedText(rs, QStringLiteral("Order_CLass"));
        cells[ColAdministration] = storedText(rs, QStringLiteral("Administration"));
        cells[ColFrequency] = storedText(rs, QStringLiteral("Frequency"));
    }
    cells[ColText] = storedText(rs, QStringLiteral("Order_Text"));
    cells[ColDose] = doseText(storedDouble(rs, QStringLiteral("Dosage")), storedText(rs, QStringLiteral("dosage_unit")));
    cells[ColOrderNo] = storedText(rs, QStringLiteral("order_no"));
    cells[ColSubNo] = storedText(rs, QStringLiteral("order_sub_no"));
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
    // A sub-order row goes alone; a main row takes the class-less rows after it. For example, a
    // main row at 3 with sub-orders at 4 and 5, then a main row at 6, gives 3.
    if (classCell(row).isEmpty())
        return 1;
    int n = 1;
    while (row + n < rows && classCell(row + n).isEmpty())
        ++n;
    return n;
}

int newRowPosition(bool subOrder, int selectedRow, int rows, const std::function<QString(int row)>& classCell)
{
    // A main order goes last; a sub-order goes before the first main row below the selection, or
    // last when none follows.
    if (!subOrder)
        return rows;
    for (int r = selectedRow + 1; r < rows; ++r)
        if (!classCell(r).isEmpty())
            return r;
    return rows;
}

}  // namespace TemplateList
