#pragma once

// Shared between the demo hospital's source files; not for other users.

#include "db/DemoHospital.h"
#include "db/DemoHospitalRows.h"
#include "platform/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

class Connection;

namespace DemoData {

// Inserts rows into one table. On the embedded store the rows go through one
// prepared statement outside the dialect translation (a first start builds
// the demo before its first window); elsewhere many rows go per statement,
// so that large demo stores load in seconds whatever the engine's
// per-statement cost.
class RowInserter
{
public:
    RowInserter(Connection& connection, QString table, QStringList columns);
    ~RowInserter();
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    void add(const QVariantList& row);
    // A row field by field, in column order: it is stored once its last
    // column is given. Out of line, so that a builder's rows cost a call a
    // field rather than a list built in place.
    RowInserter& operator<<(QVariant v);
    RowInserter& operator<<(const QString& v);
    RowInserter& operator<<(const char* utf8);
    RowInserter& operator<<(int v);
    RowInserter& operator<<(qint64 v);
    RowInserter& operator<<(double v);
    RowInserter& operator<<(bool) = delete;  // a flag is stored as the text its column expects
    // Stores the rows still pending; nothing is stored without it. A row left
    // short is refused.
    void flush();

    // Where the rows go (DemoRowInserter.cpp).
    class Writer;

private:
    template <typename T>
    RowInserter& put(T&& v);

    std::unique_ptr<Writer> writer_;
    int columns_;
    QVariantList row_;
};

// Values as the store keeps them.
QVariant dt(const QDateTime& t);       // stored as "YYYY-MM-DD HH:MM:SS"
QVariant dt(const QDate& d);           // midnight
QVariant money(Currency c);            // exact to four decimals
Currency yuan(double value);           // literal amounts of the fixed tables
QDateTime zeroDate();                  // 1899-12-30 00:00:00: "none" for dates

// A demo text that does not read: which text, and the piece of it.
[[noreturn]] void badText(const QString& what, const QString& piece);

// The 规格 of a price item that has none (a service, a fee).
inline const QString ServiceSpec = QStringLiteral("/");

struct PriceItem
{
    QString itemClass, code, itemSpec, name, units;
    Currency price;
    int feeTypeMask = 0;
    QString input;
};

struct OrderLine
{
    QString itemClass, code, itemSpec, name, unit;
    double amount = 1;
    Currency price;
};

// One charge line of a text, before it is looked up in the price list.
struct LineText
{
    QString itemClass, code, itemSpec;
    double amount = 1;
};
// "class:code:amount:size, …", size the item's 规格 (see DemoHospitalRows.h).
std::vector<LineText> readLines(QStringView text);

struct OrderSpec
{
    int no = 0, sub = 1;
    int repeat = 0;  // 0 long-term, 1 temporary
    QString classLetter;
    QString code, text;
    double dosage = 0;
    QString dosageUnit, administration, frequency, freqDetail;
    QDateTime start, stop;  // stop invalid = not stopped
    int status = 1;
    int billingAttr = 1;
    QString doctor, nurse, stopDoctor, stopNurse;
    int duration = 0;
    QString durationUnits;
    QString performSchedule, performedBy;
    double dosePerUnit = 0;
    int xzyy = 0;
    std::vector<OrderLine> lines;
};

struct Frequency
{
    QString desc;
    int counter, interval;
    QString units;
};

struct ChargeType
{
    QString name;
    double indicator;
    int color;
};

struct PatientSpec
{
    QString id;
    QString name, sex;
    QDate birth;
    QString dept, chargeType, nursingClass, condition, doctor, nurse, diagnosis;
    QString diet;  // the diet's item code
    QDateTime admitted;
    QString bed;
    int targetValid = 0;  // wanted prepayments − charges, in yuan
    int settled = 0;
    int alertLimit = -9999, stopLimit = -9999;
    int usableMoney = 0;
    QDateTime operated;  // invalid = no operation
};

// The fixed dictionaries, shared by the dictionary and the patient builders.
struct Catalogue
{
    std::vector<PriceItem> prices;         // the demo's own list first, generated items after
    QHash<QString, int> priceIndex;        // class|code|itemSpec -> index
    QHash<QString, QString> inpClassOf;    // item class -> in-patient fee class code
    std::vector<Frequency> frequencies;
    std::vector<ChargeType> chargeTypes;

    const PriceItem& price(const QString& itemClass, const QString& code,
                           const QString& itemSpec = ServiceSpec) const;
    OrderLine line(const QString& itemClass, const QString& code, double amount,
                   const QString& itemSpec = ServiceSpec) const;
    const Frequency& frequency(const QString& desc) const;
    // The fee rate of a charge type for an item: the hospital takes its rate
    // from the charge type's percentage, and exempt items and 新合 pay 1.
    double feeRate(const QString& chargeType, const PriceItem& item) const;
    QString inpClass(const PriceItem& item) const;
};

// Class letter of an order -> order class name ("A" -> "药品").
QString orderClassName(const QString& letter);
// Department that performs an item of a price class (may be empty).
QString performingDept(const QString& itemClass);

// Fills the placeholders of rows that hang on a patient (see FixedRows).
class RowOwners
{
public:
    virtual ~RowOwners() = default;
    // Whether the rows keyed `key` are stored; the placeholders of the row
    // then come from its owner.
    virtual bool select(QStringView key) = 0;
    // One placeholder's text, without its braces.
    virtual QString value(QStringView name) const = 0;
};

// Builders (DemoHospital.cpp).
// Stores the given tables' rows; a field its column cannot hold, or a table
// or column the schema lacks, is refused. With owners, each row starts with
// its owner's key and its fields may hold placeholders.
void insertFixedRows(Connection& c, std::span<const FixedRows> tables = fixedRows(), RowOwners* owners = nullptr);
Catalogue buildCatalogue(int priceItems);
void insertDictionaries(Connection& c, const Catalogue& cat);
void insertDrugs(Connection& c);

// Builders (DemoHospitalPatients.cpp).
void insertPatients(Connection& c, const Catalogue& cat, const QDateTime& now, const DemoScale& scale);

}  // namespace DemoData
