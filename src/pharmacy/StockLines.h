#pragma once

#include "platform/Currency.h"
#include "platform/VbValue.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class FieldNames;
class Recordset;
namespace RowShape {
class ShapedRow;
}

// One stock record of the stock query as it was read. The query's grid
// makes a cell's text of it when the cell is shown (StockLines::cellText).
struct StockLine
{
    QString name;
    QString medicare;
    QString phamSpec;
    QString unit;
    QString batchTime;
    QString packageSpec;
    QString packageUnit;
    // The quantities as the stock server gives them: a whole number shows
    // its digits, another number as CStr gives it, a text as it is.
    QVariant quantity;
    QVariant packSpec1;
    QString packUnit1;
    QVariant packSpec2;
    QString packUnit2;
    QVariant packageAmount;
    Currency purchase;  // unit prices
    Currency trade;
    Currency retail;
    QString rate;
    QString firmId;
    QString firmName;
    QString batchNo;
    QDateTime expiry;
    QString location;
    bool nameShown = false;         // the first line of a run of one name
    bool packageSpecShown = false;  // ... and where the package size changes
    bool shortSupply = false;

    // Past its expiry day on `today`; a line without one has not expired.
    bool expired(const QDate& today) const { return !isNoDate(expiry) && expiry.date() < today; }
};

// The stock query's lines: one per stock record, the drug name only on the
// first line of a run of one name, the package size (规格) there and
// wherever it changes. Prices and quantities are the fields' numbers (a
// text's leading number); products are fixed-point money.
class StockLines
{
public:
    static constexpr int Cols = 25;
    static constexpr int ExpiryCol = 21;

    // Adds a line the stock server hands over as it reads it
    // (PhamStock::eachStockLine): fieldsOf takes the names of its fields
    // before the first line, and raises what reading a missing one by name
    // raises. The server gives no Null: a field without a value comes as an
    // empty text or 0.
    void fieldsOf(const FieldNames& names);
    void add(RowShape::ShapedRow& row);

    const std::vector<StockLine>& lines() const { return lines_; }
    std::vector<StockLine> takeLines() { return std::move(lines_); }

    // A cell's text of a line, column 0 empty.
    static QString cellText(const StockLine& line, int col);

    // Sums of the lines read so far: stock × unit price.
    Currency retailTotal;
    Currency purchaseTotal;

private:
    std::vector<int> handed_;  // where each field read sits in a handed line
    int usableQuantity_ = -1;
    std::vector<StockLine> lines_;
    QString lastName_;
    QString lastPackageSpec_;
    // A pharmacy buys from a handful of makers: each name is asked of the
    // dictionary once a query.
    QHash<QString, QString> firmNames_;
};

// The totals labels' texts ("零售金额合计: 125.00").
QString retailTotalText(const Currency& total);
QString purchaseTotalText(const Currency& total);

// A field's text; empty when the record holds no value there.
QString fieldTextOrEmpty(const Recordset& rs, const QString& name);
