#pragma once

#include "pharmacy/RowFields.h"
#include "platform/Currency.h"
#include "platform/SharedTexts.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class GridLines;
class Recordset;
namespace RowShape {
class ShapedRow;
}

// The stock query's lines as its grid shows them: one line per stock record,
// the drug name only on the first line of a run of one name, the package
// size (规格) there and wherever it changes. Prices and quantities are the
// fields' numbers (a text's leading number); products are fixed-point money.
class StockLines
{
public:
    static constexpr int Cols = 25;

    StockLines();

    // Writes the line of the record the set stands on (column 0 empty) into
    // `lines`, marked when the drug is in short supply (drawn red). A field
    // without a value gives an empty cell and counts as 0.
    void next(const Recordset& rs, GridLines& lines);
    // The same of a line the stock server hands over as it reads it
    // (PhamStock::eachStockLine): fieldsOf takes the names of its fields
    // before the first line, and raises what reading a missing one by name
    // raises.
    void fieldsOf(const QStringList& names);
    void next(RowShape::ShapedRow& row, GridLines& lines);

    // Sums of the lines read so far: stock × unit price.
    Currency retailTotal;
    Currency purchaseTotal;

private:
    template <class Fields>
    void make(const Fields& fields, GridLines& lines);
    void addNumber(GridLines& lines, const QVariant& value);
    void addNumber(GridLines& lines, double value);
    void addNumber(GridLines& lines, qlonglong value);

    RowFields fields_;
    std::vector<int> handed_;  // where each field read sits in a handed line
    int usableQuantity_ = -1;
    // A pharmacy's lines repeat a few quantities, package sizes, rates and
    // expiry days: their texts are made once for each distinct value.
    SharedTexts<std::pair<int, quint64>> numbers_;  // by type and bits
    SharedTexts<quint64> packages_;                // by the number's bits
    SharedTexts<quint64> rates_;
    SharedTexts<qint64> days_;                     // by Julian day
    // A field's text on the line before, with the bytes it was read from
    // where the connection handed them: a line whose bytes are the same
    // shows the same text, and well-formed bytes that differ show another,
    // both found without a text made of them.
    class LastText
    {
    public:
        const QString& text();  // made of the bytes when first asked for
        void setText(QString text);
        // Keeps the bytes, whose text is made only if asked for.
        void setBytes(QByteArrayView bytes, bool wellFormed);
        bool sameBytes(QByteArrayView bytes) const { return hasBytes_ && bytes == QByteArrayView(bytes_); }
        bool wellFormed() const { return hasBytes_ && wellFormed_; }
        // The text stays, made of the bytes it had.
        void forgetBytes();
        void addTo(GridLines& lines);

    private:
        QString text_;
        bool made_ = true;
        std::string bytes_;
        bool hasBytes_ = false;
        bool wellFormed_ = false;
    };
    LastText lastName_;
    LastText lastPackageSpec_;
    // A pharmacy buys from a handful of makers, whose names are looked up
    // once a query, and whose ids a handed line gives as bytes: kept by
    // those, the first few met.
    SharedTexts<QString> firmNames_;
    struct Firm
    {
        std::string bytes;
        QString id;
        QString name;
    };
    static constexpr size_t kFirmsKept = 16;
    std::vector<Firm> firms_;
    Firm firm_;  // a line's other than those
    template <class Fields>
    const Firm& firmOf(const Fields& fields);
};

// The totals labels' texts ("零售金额合计: 125.00").
QString retailTotalText(const Currency& total);
QString purchaseTotalText(const Currency& total);

// A field's text; empty when the record holds no value there.
QString fieldTextOrEmpty(const Recordset& rs, const QString& name);
