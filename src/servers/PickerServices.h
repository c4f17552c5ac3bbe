#pragma once

#include "db/Recordset.h"
#include "platform/Currency.h"
#include "servers/ItemRecords.h"
#include "servers/PinyinLookup.h"

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

// The pick lists that lookups open in the middle of their data logic, reached
// through one interface so that servers and rules link no widgets. The windows
// archive installs the Qt lists (installQtPickers in core/QtPickers.h); tests
// install a PickerRecorder that answers from a queue and keeps what it was
// shown. Each call shows the rows, waits for the user and returns the row
// taken, or nothing when the list was left without a choice.

// The row taken in the code picker (frmCode).
struct CodeChoice {
    QString ItemName;
    QString ItemCode;
    QString inputCode;
    // The hidden fourth column as a number, for "PHAMNAME" and "OPERATION"
    // only; 0 when that column holds no whole number that fits.
    qint16 AliasId = 0;
};

// The row taken in the 规格 picker (frmSpec), its columns converted back
// into the record of the list's kind: the price-list entry for "PRICELIST",
// the drug record for the others (a material too). The other record stays as
// it was.
struct SpecChoice {
    PriceListEntry price;
    PhamItemInfo pham;
    // "PHAMSTOCKINFO" only: the stock in packages, as listed.
    QString Amount;
};

// The row taken in the drug-stock picker (frmPhamStock).
struct PhamStockChoice {
    QString phamCode;
    QString phamSpec;
    QString phamUnit;
    // Also read by the stock layout: when set, every row shows this name.
    QString phamName;
    QString batchTime;
    QString batchNo;
    QString packSpec;
    QString packUnit;
    qint32 packAmount = 0;
    float packQuantity = 0;
    float Quantity = 0;
    float packUsable = 0;
    float usable = 0;
    Currency packPurchase;
    Currency purchase;
    Currency packRetail;
    Currency retail;
    // In the order-entry layout: the dose per unit and the dose unit.
    double packSpec1 = 0;
    QString packUnit1;
    double packSpec2 = 0;
    QString packUnit2;
    double packLevel = 0;
    // In the order-entry layout: today.
    QDateTime expireDate;
    QString factoryId;
    QString factory;
    // In the order-entry layout: the medical-insurance class.
    QString location;
    double prRate = 0;
};

class PickerServices
{
public:
    virtual ~PickerServices() = default;

    // The pinyin servers' list: one row per entry (code, name, input code)
    // under the title. The index of the row taken.
    virtual std::optional<int> chooseEntry(const QString& title, const PinyinLookup::Entries& entries) = 0;
    // The code picker, centred on the screen: the rows of the set from its
    // current row on, listed as the dictionary kind ("DOCTORS", "mise", …)
    // lists them; count is the number the caller offers.
    virtual std::optional<CodeChoice> chooseCode(Recordset& rows, const QString& kind, qint64 count) = 0;
    // The same list placed by its caller, its top left corner at topLeft on
    // the screen (a box's picker opens beside the box); lists that have no
    // place of their own show it as chooseCode does.
    virtual std::optional<CodeChoice> chooseCodeAt(Recordset& rows, const QString& kind, qint64 count,
                                                   const QPoint& topLeft)
    {
        Q_UNUSED(topLeft);
        return chooseCode(rows, kind, count);
    }
    // "请选出一规格": every row of the set as the kind ("PRICELIST",
    // "PHAMBASICINFO", …) lists it. A row that cannot be listed is reported and
    // the rows before it are still offered.
    virtual std::optional<SpecChoice> chooseSpec(Recordset rows, const QString& kind) = 0;
    // The drug-stock picker in its order-entry layout: the rows of the set
    // from its current row on. A row that cannot be listed raises.
    virtual std::optional<PhamStockChoice> choosePhamStock(Recordset& rows) = 0;

    // The instance in use: the installed one, else one that offers nothing
    // (every list is left without a choice) and says so on standard error.
    static PickerServices& instance();
    // Installs an instance (not owned); nullptr goes back to none.
    static void install(PickerServices* pickers);
};

// The scripted double for tests: installs itself, keeps every list it was
// shown and answers from queues; with nothing queued, a list is left without
// a choice.
class PickerRecorder : public PickerServices
{
public:
    struct Shown {
        enum Kind { Entry, Code, Spec, PhamStock } kind;
        QString title;                  // Entry: the list's title
        QString list;                   // Code, Spec: the dictionary or list kind
        std::vector<QStringList> entries; // Entry: the rows, each as code, name, input code
        Recordset rows;                 // Code, Spec, PhamStock: a copy, at the first row offered
        qint64 count = 0;               // Code: the count the caller gave

        // The text of one field of every row offered, in order.
        QStringList column(const QString& field) const;
    };

    PickerRecorder();
    ~PickerRecorder() override;

    void queueEntry(std::optional<int> row) { entryAnswers.push_back(row); }
    void queueCode(std::optional<CodeChoice> choice) { codeAnswers.push_back(std::move(choice)); }
    void queueSpec(std::optional<SpecChoice> choice) { specAnswers.push_back(std::move(choice)); }
    void queuePhamStock(std::optional<PhamStockChoice> choice) { stockAnswers.push_back(std::move(choice)); }

    std::vector<Shown> shown;
    // Forgets what was shown and what is still queued.
    void clear();

    std::optional<int> chooseEntry(const QString& title, const PinyinLookup::Entries& entries) override;
    std::optional<CodeChoice> chooseCode(Recordset& rows, const QString& kind, qint64 count) override;
    std::optional<SpecChoice> chooseSpec(Recordset rows, const QString& kind) override;
    std::optional<PhamStockChoice> choosePhamStock(Recordset& rows) override;

private:
    std::deque<std::optional<int>> entryAnswers;
    std::deque<std::optional<CodeChoice>> codeAnswers;
    std::deque<std::optional<SpecChoice>> specAnswers;
    std::deque<std::optional<PhamStockChoice>> stockAnswers;
    PickerServices* previous_ = nullptr;
};
