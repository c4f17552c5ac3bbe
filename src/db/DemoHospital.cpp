/*
 * Fills an empty store with a demo hospital: configuration, charge types, price classes, the price
 * list, frequencies, clinic items with their charge links, the drug dictionary and stock, and
 * patients. buildCatalogue first builds an in-memory Catalogue of price items (fixed drug and
 * service tables, plus generated items up to the requested scale), which insertDictionaries writes
 * out and insertPatients receives. insertFixedRows turns '|'-separated texts into typed rows,
 * checked against the schema's column types. buildDemoHospital runs everything inside one
 * Transaction after checking that three key tables are empty, so a failure, raised as AppError
 * through badText or price, leaves nothing stored.
 */
#include "db/DemoHospital.h"

#include "db/Connection.h"
#include "db/DateText.h"
#include "db/DemoHospitalData.h"
#include "db/Schema.h"
#include "platform/AppError.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace DemoData {

// ------------------------------------------------------------------ helpers

QVariant dt(const QDateTime& t)
{
    // A date-time goes to the store as one: the binder writes its stored
    // text, where a text made here would be parsed back into a date-time.
    if (!t.isValid())
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t;
}

// A date alone goes to the store as that date at 00:00:00.
QVariant dt(const QDate& d)
{
    return dt(QDateTime(d, QTime(0, 0)));
}

QVariant money(Currency c)
{
    // A double carries every amount the demo uses (at most four decimals,
    // far below 2^53 ten-thousandths) exactly enough for the store's
    // four-decimal read-back.
    return double(c.raw()) / double(Currency::Scale);
}

// Rounds to the nearest raw unit (Currency::Scale units per yuan), so floating-point noise in a
// table price such as 0.86 * Scale cannot truncate it one unit low.
Currency yuan(double value)
{
    return Currency::fromRaw(qint64(std::llround(value * Currency::Scale)));
}

// A fixed date-time of 1899-12-30 00:00, built fresh on each call.
QDateTime zeroDate()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// The table is built once on first call. A letter not listed, such as "B", gives an empty string
// through QHash::value.
QString orderClassName(const QString& letter)
{
    static const QHash<QString, QString> names{
        {"A", "药品"}, {"C", "化验"}, {"D", "检查"}, {"E", "处置"},
        {"F", "手术"}, {"H", "护理"}, {"I", "膳食"}, {"Z", "其它"}};
    return names.value(letter);
}

// Only classes A, B, C, D and F map to a department. E, H, I, Z and generated classes give an
// empty string, which is written as the performing department.
QString performingDept(const QString& itemClass)
{
    static const QHash<QString, QString> depts{
        {"A", Demo::WestPharmacy}, {"B", Demo::ChinesePharmacy}, {"C", Demo::LabDept},
        {"D", Demo::RadiologyDept}, {"F", Demo::OperatingDept}};
    return depts.value(itemClass);
}

// This never returns. Callers rely on that: in filled, a missing '}' would otherwise go on with
// close == -1.
void badText(const QString& what, const QString& piece)
{
    throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("DemoHospital"),
                   QStringLiteral("演示数据 %1 有误：%2").arg(what, piece));
}

// Each comma-separated piece is "class:code[:amount[:spec]]". Only the first three colons split,
// so "A:Y0007:2:2ml:10mg" gives class A, code Y0007, amount 2 and spec "2ml:10mg". "C:C0001" stops
// with n == 2 and a null rest, so its spec is ServiceSpec and its amount is left as LineText
// initialises it.
std::vector<LineText> readLines(QStringView text)
{
    std::vector<LineText> lines;
    for (const QStringView piece : text.tokenize(u',', Qt::SkipEmptyParts)) {
        const QStringView line = piece.trimmed();
        // The 规格 is the rest: "2ml:10mg" holds a colon of its own.
        QStringView rest = line;
        QStringView parts[3];
        int n = 0;
        for (; n < 3 && !rest.isNull(); ++n) {
            const qsizetype colon = rest.indexOf(u':');
            parts[n] = colon < 0 ? rest : rest.left(colon);
            rest = colon < 0 ? QStringView() : rest.mid(colon + 1);
        }
        LineText l{parts[0].toString(), parts[1].toString(), rest.isNull() ? ServiceSpec : rest.toString()};
        bool ok = true;
        if (!parts[2].isEmpty())
            l.amount = parts[2].toDouble(&ok);
        // n < 2 means the piece held no colon, so there is no code. A non-numeric amount makes ok
        // false. Either case raises an error naming the piece.
        if (n < 2 || l.itemClass.isEmpty() || l.code.isEmpty() || !ok)
            badText(QStringLiteral("收费项目"), line.toString());
        lines.push_back(std::move(l));
    }
    return lines;
}

// ---------------------------------------------------------------- fixed rows

namespace {

// A field with its placeholders filled by the row's owner.
QString filled(QStringView field, const RowOwners& owners, const QString& table)
{
    // Replaces each "{name}" with owners.value(name) and copies the text around it unchanged. For
    // example, with x mapped to "7", "a{x}b" gives "a7b". An unclosed '{' raises, while a '}'
    // without an opening brace is kept as text.
    QString out;
    for (;;) {
        const qsizetype open = field.indexOf(u'{');
        if (open < 0)
            break;
        const qsizetype close = field.indexOf(u'}', open);
        if (close < 0)
            badText(table, field.toString());
        out += field.left(open);
        out += owners.value(field.mid(open + 1, close - open - 1));
        field = field.mid(close + 1);
    }
    out += field;
    return out;
}

}  // namespace

// For each table, the listed columns are looked up in the schema (ignoring case) to choose how
// each field is typed. Each '\n' line becomes one row of '|' fields in column order. When owners
// is given, the first field of a line is a key that owners->select accepts or rejects, and
// placeholders are filled in. Rows go to a RowInserter that is flushed once per table. An unknown
// table or column, a wrong field count or an unparsable number raises.
void insertFixedRows(Connection& c, std::span<const FixedRows> tables, RowOwners* owners)
{
    enum class Kind { Text, Date, Integer, Number };
    for (const FixedRows& t : tables) {
        const QString table = QLatin1String(t.table);
        const Schema::TableDef* def = Schema::findTable(table);
        if (!def)
            badText(table, QString());
        const QStringList columns = QString::fromLatin1(t.columns).split(u',', Qt::SkipEmptyParts);
        QList<Kind> kinds;
        QStringList names;
        for (const QString& column : columns) {
            names << column.trimmed();
            auto it = std::find_if(def->columns.cbegin(), def->columns.cend(), [&](const Schema::ColumnDef& d) {
                return d.name.compare(names.last(), Qt::CaseInsensitive) == 0;
            });
            if (it == def->columns.cend())
                badText(table, names.last());
            // Dates stay text: the store brings them to its own form.
            const QString& type = it->type;
            // Any declared type other than TEXT, DATETIME, SMALLINT or INTEGER is read as a
            // double. Columns whose type is not listed here, money among them, therefore take
            // decimal text.
            kinds << (type == QLatin1String("TEXT")       ? Kind::Text
                      : type == QLatin1String("DATETIME") ? Kind::Date
                      : type == QLatin1String("SMALLINT") || type == QLatin1String("INTEGER") ? Kind::Integer
                                                                                               : Kind::Number);
        }
        RowInserter r(c, table, names);
        // Fields are cut from the one text without a list per line: a first
        // start builds these rows before its first window.
        const QString text = QString::fromUtf8(t.rows);
        QVariantList row;
        QString expanded;
        for (const QStringView line : QStringView(text).tokenize(u'\n')) {
            row.clear();
            // Only the first field of a line can be the key, and only when owners were passed;
            // keyed is cleared as soon as it is consumed.
            bool keyed = owners != nullptr;
            bool wanted = true;
            for (QStringView f : line.tokenize(u'|')) {
                if (keyed) {
                    keyed = false;
                    wanted = owners->select(f);
                    if (!wanted)
                        break;
                    continue;
                }
                // This check runs before adding, so an extra field raises instead of indexing
                // kinds past its end.
                if (row.size() == kinds.size())
                    badText(table, line.toString());
                if (owners && f.contains(u'{')) {
                    expanded = filled(f, *owners, table);
                    // f now views `expanded`, which lives outside the loop, so the view stays
                    // valid until the next placeholder field overwrites it.
                    f = expanded;
                }
                const Kind kind = kinds[row.size()];
                bool ok = true;
                // An empty text field stays an empty string, while an empty date or number field
                // becomes Null. Dates are passed as text, for the store to normalise.
                if (kind == Kind::Text)
                    row << f.toString();
                else if (f.isEmpty())
                    row << QVariant();
                else if (kind == Kind::Date)
                    row << f.toString();
                else if (kind == Kind::Integer)
                    row << f.toInt(&ok);
                else
                    row << f.toDouble(&ok);
                if (!ok)
                    badText(table, line.toString());
            }
            if (!wanted)
                continue;
            // A short line is caught here, after all its fields are read. A line rejected by its
            // key was skipped just above without this check.
            if (row.size() != kinds.size())
                badText(table, line.toString());
            r.add(row);
        }
        r.flush();
    }
}

// ---------------------------------------------------------------- catalogue

namespace {

// Joins the three parts with '|', for example key("A", "Y0001", "80万U") = "A|Y0001|80万U". A drug
// with several specs therefore gets one index entry per spec.
QString key(const QString& cls, const QString& code, const QString& itemSpec)
{
    return cls + '|' + code + '|' + itemSpec;
}

// Price-item classes with the dictionaries each maps to: in-patient fee
// class, reckoning class, accounting subject, medical-record fee class.
struct PriceClassRow
{
    const char* code;
    const char* name;
    const char* inpClass;
    const char* reckoning;
    const char* subject;
    const char* mrClass;
};
// The columns are: code, name, in-patient fee class, reckoning class, accounting subject and
// medical-record class.
const PriceClassRow kPriceClasses[] = {
    {"A", "西药", "01", "R01", "S01", "M01"},   {"B", "中成药", "02", "R01", "S01", "M02"},
    {"C", "检验", "03", "R02", "S02", "M03"},   {"D", "检查", "04", "R02", "S02", "M04"},
    {"E", "治疗", "05", "R03", "S02", "M05"},   {"F", "手术", "06", "R04", "S02", "M06"},
    {"H", "护理", "07", "R05", "S02", "M07"},   {"I", "膳食", "08", "R06", "S03", "M08"},
    {"Z", "其他", "10", "R06", "S03", "M08"},
};

const PriceClassRow& priceClassRow(const QString& cls)
{
    for (const PriceClassRow& r : kPriceClasses)
        if (cls == QLatin1String(r.code))
            return r;
    // A class that matches no row, such as one not in the table, falls back to the last row, "Z".
    return kPriceClasses[std::size(kPriceClasses) - 1];
}

// The drug dictionary: one row per drug and 规格. The price list
// carries the same code, 规格 and smallest unit.
struct DrugRow
{
    const char* cls;
    const char* code;
    const char* itemSpec;
    const char* name;
    const char* unit;        // smallest unit
    const char* form;
    const char* toxi;
    double dosePerUnit;
    const char* doseUnit;
    const char* medicare;
    double price;            // per smallest unit
    const char* input;
    const char* packageSpec;
    const char* packageUnit;
    int packageAmount;
    bool stopped;
    bool undivide;
};
// Y0001 and Y0003 appear under several specs. Stock, the price list and the drug dictionary all
// tell them apart by code together with spec.
const DrugRow kDrugs[] = {
    {"A", "Y0001", "80万U", "青霉素", "支", "注射剂", "抗菌药品", 80, "万U", "甲", 0.86, "QMS", "80万U*10支", "盒", 10, false, false},
    {"A", "Y0001", "160万U", "青霉素", "支", "注射剂", "抗菌药品", 160, "万U", "甲", 1.52, "QMS", "160万U*10支", "盒", 10, false, false},
    {"A", "Y0001", "400万U", "青霉素", "支", "注射剂", "抗菌药品", 400, "万U", "甲", 3.20, "QMS", "400万U*10支", "盒", 10, false, false},
    {"A", "Y0002", "1g", "头孢曲松钠", "支", "注射剂", "抗菌药品", 1, "g", "乙", 12.50, "TBQSN", "1g*10支", "盒", 10, false, false},
    {"A", "Y0003", "250ml", "0.9%氯化钠注射液", "瓶", "注射剂", "普通", 250, "ml", "甲", 2.80, "LHN", "250ml*30瓶", "箱", 30, false, false},
    {"A", "Y0003", "100ml", "0.9%氯化钠注射液", "瓶", "注射剂", "普通", 100, "ml", "甲", 1.90, "LHN", "100ml*50瓶", "箱", 50, false, false},
    {"A", "Y0004", "500ml", "5%葡萄糖注射液", "瓶", "注射剂", "普通", 500, "ml", "甲", 3.50, "PTT", "500ml*20瓶", "箱", 20, false, false},
    {"A", "Y0005", "0.25g*24粒", "阿莫西林胶囊", "粒", "胶囊剂", "抗菌药品", 0.25, "g", "甲", 0.15, "AMXL", "0.25g*24粒", "盒", 24, false, false},
    {"A", "Y0006", "10mg*100片", "硝苯地平片", "片", "片剂", "普通", 10, "mg", "甲", 0.05, "XBDP", "10mg*100片", "瓶", 100, false, false},
    {"A", "Y0007", "2ml:10mg", "地西泮注射液", "支", "注射剂", "精神药品", 10, "mg", "甲", 0.60, "DXP", "2ml:10mg*10支", "盒", 10, false, false},
    {"A", "Y0008", "0.1g*100片", "维生素C片", "片", "片剂", "普通", 0.1, "g", "甲", 0.02, "WSSC", "0.1g*100片", "瓶", 100, true, false},
    {"A", "Y0009", "2ml:0.25g", "氨茶碱注射液", "支", "注射剂", "普通", 0.25, "g", "甲", 0.45, "ACJ", "2ml:0.25g*10支", "盒", 10, false, false},
    {"A", "Y0010", "10ml:400U", "胰岛素注射液", "支", "注射剂", "普通", 400, "U", "乙", 45.00, "YDS", "10ml:400U", "支", 1, false, true},
    {"B", "ZC001", "27mg*180丸", "复方丹参滴丸", "丸", "滴丸剂", "普通", 27, "mg", "甲", 0.14, "FFDSDW", "27mg*180丸", "瓶", 180, false, false},
    {"B", "ZC002", "10g*20袋", "板蓝根颗粒", "袋", "颗粒剂", "普通", 10, "g", "甲", 0.75, "BLGKL", "10g*20袋", "包", 20, false, false},
};

// Price items other than drugs: class, code, 规格, name, unit,
// price (0 = typed at entry), fee-type mask, input code. A service has no
// 规格 of its own and is listed with "/" (ServiceSpec), as hospitals list
// them: the order editor refuses a charge line without one, in a cell the
// nurse cannot edit.
struct ItemRow
{
    const char* cls;
    const char* code;
    const char* itemSpec;
    const char* name;
    const char* unit;
    double price;
    int mask;
    const char* input;
};
// E0005 is listed twice with different specs. E0008 has price 0, and only the bed fee QT001 has a
// non-zero fee-type mask.
const ItemRow kItems[] = {
    {"C", "C0001", "/", "血常规", "次", 20, 0, "XCG"},
    {"C", "C0002", "/", "肝功能", "次", 60, 0, "GGN"},
    {"C", "C0003", "/", "血糖", "次", 8, 0, "XT"},
    {"C", "C0004", "/", "肾功能", "次", 45, 0, "SGN"},
    {"D", "D0001", "/", "胸部正位片", "次", 50, 0, "XBZWP"},
    {"D", "D0002", "/", "心电图", "次", 25, 0, "XDT"},
    {"D", "D0003", "/", "腹部B超", "次", 80, 0, "FBBC"},
    {"E", "E0001", "/", "静脉输液", "次", 6, 0, "JMSY"},
    {"E", "E0002", "/", "肌肉注射", "次", 2, 0, "JRZS"},
    {"E", "E0003", "/", "皮下注射", "次", 2, 0, "PXZS"},
    {"E", "E0004", "/", "雾化吸入", "次", 10, 0, "WHXR"},
    {"E", "E0005", "鼻导管", "吸氧", "小时", 3, 0, "XY"},
    {"E", "E0005", "面罩", "吸氧", "小时", 5, 0, "XY"},
    {"E", "E0006", "/", "导尿", "次", 15, 0, "DN"},
    {"E", "E0007", "/", "一次性输液器", "套", 3.5, 0, "YCXSYQ"},
    {"E", "E0008", "/", "特殊材料", "件", 0, 0, "TSCL"},
    {"E", "E0009", "/", "静脉注射", "次", 3, 0, "JMZS"},
    {"F", "F0001", "/", "阑尾切除术", "次", 800, 0, "LWQCS"},
    {"F", "F0002", "/", "清创缝合术", "次", 120, 0, "QCFHS"},
    {"H", "H0001", "/", "特级护理", "日", 60, 0, "TJHL"},
    {"H", "H0002", "/", "一级护理", "日", 20, 0, "YJHL"},
    {"H", "H0003", "/", "二级护理", "日", 12, 0, "EJHL"},
    {"H", "H0004", "/", "三级护理", "日", 6, 0, "SJHL"},
    {"I", "I0001", "/", "普食", "日", 15, 0, "PS"},
    {"I", "I0002", "/", "流质", "日", 10, 0, "LZ"},
    {"I", "I0003", "/", "糖尿病饮食", "日", 18, 0, "TNBYS"},
    {"Z", "QT001", "/", "床位费", "日", 30, 1, "CWF"},
    {"Z", "QT002", "/", "取暖费", "日", 5, 0, "QNF"},
    {"Z", "QT003", "/", "病历工本费", "份", 1, 0, "BLGBF"},
};

// Classes and names of the generated price items of a scaled demo.
struct GeneratedClass
{
    const char* cls;
    const char* name;
    const char* input;
    const char* unit;
};
const GeneratedClass kGenerated[] = {
    {"C", "检验项目", "JYXM", "次"}, {"D", "检查项目", "JCXM", "次"},
    {"E", "治疗项目", "ZLXM", "次"}, {"Z", "其他项目", "QTXM", "项"},
};

}  // namespace

const PriceItem& Catalogue::price(const QString& itemClass, const QString& code, const QString& itemSpec) const
{
    // Looks up by the exact class, code and spec. A spec that differs in any character, including
    // "/" against an empty string, raises the missing-item error.
    auto it = priceIndex.constFind(key(itemClass, code, itemSpec));
    if (it == priceIndex.constEnd())
        throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("DemoHospital"),
                       QStringLiteral("演示价表缺少项目 %1 %2 %3").arg(itemClass, code, itemSpec));
    return prices[size_t(*it)];
}

OrderLine Catalogue::line(const QString& itemClass, const QString& code, double amount, const QString& itemSpec) const
{
    const PriceItem& p = price(itemClass, code, itemSpec);
    // The line carries the catalogue's own class, code, spec, name, units and price, together with
    // the caller's amount.
    return OrderLine{p.itemClass, p.code, p.itemSpec, p.name, p.units, amount, p.price};
}

// Matches desc exactly and takes the first match. An unknown description falls back to the first
// entry, "qd" in buildCatalogue's list.
const Frequency& Catalogue::frequency(const QString& desc) const
{
    for (const Frequency& f : frequencies)
        if (f.desc == desc)
            return f;
    return frequencies.front();
}

// "新合" and any item with a non-zero fee-type mask (the bed fee) always pay the full rate.
// Otherwise the charge type's indicator is a percentage, so 公费 with 85 gives 0.85. An indicator
// outside 0 to 100, or a charge type not in the list, gives 1.
double Catalogue::feeRate(const QString& chargeType, const PriceItem& item) const
{
    if (chargeType == QStringLiteral("新合") || item.feeTypeMask != 0)
        return 1;
    for (const ChargeType& t : chargeTypes)
        if (t.name == chargeType)
            return (t.indicator > 100 || t.indicator < 0) ? 1 : t.indicator / 100.0;
    return 1;
}

QString Catalogue::inpClass(const PriceItem& item) const
{
    // The bed fee is matched by both class Z and code QT001. Any other item takes the in-patient
    // class of its price class, and a class missing from inpClassOf gives an empty string.
    if (item.itemClass == QLatin1String("Z") && item.code == QLatin1String("QT001"))
        return QStringLiteral("09");  // the bed fee has a receipt class of its own
    return inpClassOf.value(item.itemClass);
}

// The 15 drug rows come first, then the 29 service rows, and generated items are added only while
// the count is below priceItems. So any priceItems of 44 or less gives the fixed tables alone.
Catalogue buildCatalogue(int priceItems)
{
    Catalogue cat;
    auto addPrice = [&cat](PriceItem p) {
        // The index is stored before push_back, so it is the position the new item takes in
        // prices.
        cat.priceIndex.insert(key(p.itemClass, p.code, p.itemSpec), int(cat.prices.size()));
        cat.prices.push_back(std::move(p));
    };
    for (const DrugRow& d : kDrugs)
        addPrice({d.cls, d.code, d.itemSpec, d.name, d.unit, yuan(d.price), 0, d.input});
    for (const ItemRow& i : kItems)
        addPrice({i.cls, i.code, i.itemSpec, i.name, i.unit, yuan(i.price), i.mask, i.input});
    for (int n = 1; int(cat.prices.size()) < priceItems; ++n) {
        // Generation starts at n = 1, so the classes cycle D, E, Z, C. For example, n = 1 gives D
        // "X00001" priced 5 + 37 + 0.25 = 42.25, and n = 4 gives C "X00004" priced 5 + 148 + 0 =
        // 153.
        const GeneratedClass& g = kGenerated[size_t(n) % std::size(kGenerated)];
        const QString num = QStringLiteral("%1").arg(n, 5, 10, QLatin1Char('0'));
        addPrice({g.cls, QStringLiteral("X") + num, ServiceSpec, QString::fromUtf8(g.name) + num, g.unit,
                  yuan(5 + (n * 37) % 200 + (n % 4) * 0.25), 0, QString::fromUtf8(g.input) + num});
    }
    for (const PriceClassRow& r : kPriceClasses)
        cat.inpClassOf.insert(r.code, r.inpClass);

    cat.frequencies = {
        {"qd", 1, 1, "日"},   {"bid", 2, 1, "日"},   {"tid", 3, 1, "日"},    {"qid", 4, 1, "日"},
        {"q6h", 1, 6, "小时"}, {"q8h", 1, 8, "小时"}, {"q12h", 1, 12, "小时"}, {"qn", 1, 1, "日"},
        {"qw", 1, 1, "周"},   {"biw", 2, 1, "周"},   {"q30min", 1, 30, "分钟"}, {"st", 1, 1, "日"},
    };
    // The fields are name, price indicator and colour, in the order insertDictionaries writes
    // them. Only 公费 has an indicator below 100.
    cat.chargeTypes = {
        {"自费", 100, 0}, {"城镇医保", 100, 255}, {"新合", 100, 65280}, {"公费", 85, 16711680},
        {"济困", 100, 8421504},
    };
    return cat;
}

// ------------------------------------------------------------- dictionaries

void insertDictionaries(Connection& c, const Catalogue& cat)
{
    {
        // There is a single configuration row: the hospital with its alert and stop limits,
        // written as amounts.
        RowInserter r(c, "hiscomm.hospital_config", {"Hospital", "Alert_Limit", "Stop_Limit"});
        r << Demo::Hospital << money(Currency(Demo::AlertLimit)) << money(Currency(Demo::StopLimit));
        r.flush();
    }
    {
        RowInserter r(c, "hiscomm.charge_type_dict",
                      {"charge_type_name", "charge_price_indicator", "color_property", "serial_no"});
        // Serial numbers run from 1 in list order, here and in the class and frequency tables
        // below.
        int serial = 0;
        for (const ChargeType& t : cat.chargeTypes)
            r << t.name << t.indicator << t.color << ++serial;
        r.flush();
    }
    {
        RowInserter cls(c, "hiscomm.price_item_class", {"class_code", "class_name", "serial_no"});
        int n = 0;
        for (const PriceClassRow& p : kPriceClasses)
            cls << p.code << QString::fromUtf8(p.name) << ++n;
        cls.flush();
    }
    {
        RowInserter r(c, "hiscomm.price_list",
                      {"item_class", "item_code", "item_spec", "item_name", "units", "price",
                       "fee_type_mask", "class_on_outp_rcpt", "class_on_inp_rcpt", "subj_code",
                       "class_on_reckoning", "class_on_mr", "performed_by", "input_code"});
        // The same in-patient class is written to both the outpatient and in-patient receipt
        // columns. Subject, reckoning and record class come from priceClassRow, so a generated
        // item takes its class's row.
        for (const PriceItem& p : cat.prices) {
            const PriceClassRow& pc = priceClassRow(p.itemClass);
            const QString inp = cat.inpClass(p);
            r << p.itemClass << p.code << p.itemSpec << p.name << p.units << money(p.price) << p.feeTypeMask
                << inp << inp << pc.subject << pc.reckoning << pc.mrClass << performingDept(p.itemClass)
                << p.input;
        }
        r.flush();
    }
    {
        RowInserter r(c, "hiscomm.perform_freq",
                      {"freq_desc", "freq_counter", "freq_interval", "freq_interval_units", "serial_no"});
        int n = 0;
        for (const Frequency& f : cat.frequencies)
            r << f.desc << f.counter << f.interval << f.units << ++n;
        r.flush();
    }
    {
        // Clinic items: every priced item under its order-class letter (the
        // price classes of drugs become "A"; the patent drugs are also listed
        // under their own "B"); the items beyond the price list are rows of
        // their own.
        RowInserter items(c, "hiscomm.clinic_item",
                          {"item_class", "item_code", "item_name", "input_code", "performed_by"});
        RowInserter links(c, "hiscomm.clinic_vs_charge",
                          {"clinic_item_class", "clinic_item_code", "serial_no", "charge_item_class",
                           "charge_item_code", "charge_item_spec", "amount"});
        // Each line of clinicCharges is "itemcode|charge lines". The lines are parsed by
        // readLines, which raises on a malformed piece.
        QHash<QString, std::vector<LineText>> charges;  // item code -> what ordering it charges
        const QString chargeText = QString::fromUtf8(patientTexts().clinicCharges);
        for (const QStringView row : QStringView(chargeText).tokenize(u'\n')) {
            const qsizetype bar = row.indexOf(u'|');
            charges.insert(row.left(bar).toString(), readLines(row.mid(bar + 1)));
        }
        // Keyed by letter plus code, so each multi-spec item (Y0001, Y0003, E0005) gets one clinic
        // item per letter. The first spec in catalogue order supplies the link spec of a non-drug.
        QSet<QString> seen;
        for (const PriceItem& p : cat.prices) {
            if (p.code.startsWith('X') || p.code.startsWith(QLatin1String("QT001")))
                continue;  // generated items and the bed fee are charged, never ordered
            const bool drug = p.itemClass == QLatin1String("A") || p.itemClass == QLatin1String("B");
            QStringList letters{drug ? QStringLiteral("A") : p.itemClass};
            if (p.itemClass == QLatin1String("B"))
                letters << QStringLiteral("B");
            for (const QString& letter : letters) {
                if (seen.contains(letter + p.code))
                    continue;
                seen.insert(letter + p.code);
                items << letter << p.code << p.name << p.input << performingDept(p.itemClass);
                auto own = charges.constFind(p.code);
                if (own == charges.constEnd()) {
                    // An item without its own charge lines charges itself once at amount 1. For a
                    // drug the link spec is empty, so any spec of that drug is covered.
                    links << letter << p.code << 1 << p.itemClass << p.code << (drug ? QString() : p.itemSpec)
                        << 1;
                    continue;
                }
                // Items with their own charge lines get one link per line, numbered from 1, with
                // that line's class, code, spec and amount.
                int n = 0;
                for (const LineText& l : *own)
                    links << letter << p.code << ++n << l.itemClass << l.code << l.itemSpec << l.amount;
            }
        }
        items.flush();
        links.flush();
    }
    // These rows are inserted last and without owners, so their lines have no key field and no
    // placeholders are filled.
    insertFixedRows(c, laterClinicRows());
}

// -------------------------------------------------------------------- drugs

void insertDrugs(Connection& c)
{
    // One row per drug and spec. Patent (class B) drugs differ only in their material property,
    // in-prescription flag and class texts; the remaining property columns are the same constants
    // for every drug.
    RowInserter basic(c, "phamstorenew.pham_basic_info",
                      {"pham_code", "pham_spec", "pham_name", "pham_unit", "pham_form", "toxi_property",
                       "material_property", "market_supply", "price_property", "drug_use_level",
                       "supply_level", "manage_level", "price_ratio", "price_rate", "dose_per_unit",
                       "dose_unit", "iisgmp_drug", "inopresc_drug", "medicare_class", "qt_class",
                       "stop_date"});
    // A stopped drug gets a stop date of 2000-01-01, which is in the past, while every other drug
    // gets 2099-12-31.
    const QDateTime farFuture(QDate(2099, 12, 31), QTime(0, 0));
    const QDateTime stoppedOn(QDate(2000, 1, 1), QTime(0, 0));
    for (const DrugRow& d : kDrugs) {
        const bool patent = QLatin1String(d.cls) == QLatin1String("B");
        basic << d.code << d.itemSpec << QString::fromUtf8(d.name) << QString::fromUtf8(d.unit)
            << QString::fromUtf8(d.form) << QString::fromUtf8(d.toxi) << (patent ? "中成药" : "化学药") << "正常供应"
            << "政府定价" << "普通" << "基本" << "普通" << 1.15 << 0.15 << d.dosePerUnit << QString::fromUtf8(d.doseUnit)
            << 0 << (patent ? 0 : 1) << QString::fromUtf8(d.medicare) << (patent ? "中成药" : "西药")
            << dt(d.stopped ? stoppedOn : farFuture);
    }
    basic.flush();

    // Input codes; the ceftriaxone is also found under a trade-name alias.
    RowInserter names(c, "phamstorenew.pham_name_dict", {"pham_code", "input_code", "pham_name", "std_indicator"});
    // The drug name dictionary gets one standard row per drug code, taken from the first spec's
    // name and input code. The extra alias row after it has std_indicator 0.
    QSet<QString> seen;
    for (const DrugRow& d : kDrugs) {
        if (seen.contains(d.code))
            continue;
        seen.insert(d.code);
        names << d.code << d.input << QString::fromUtf8(d.name) << 1;
    }
    names << "Y0002" << "LSF" << "罗氏芬" << 0;
    names.flush();

    // Stock lines: storage, code, itemSpec, firm, batch, usable smallest units.
    struct StockRow
    {
        const char* storage;
        const char* code;
        const char* itemSpec;
        const char* firm;
        const char* batch;
        int usable;
    };
    const StockRow stock[] = {
        {"1101", "Y0001", "80万U", "F001", "B230101", 600},
        {"1101", "Y0001", "80万U", "F002", "B230415", 200},  // a second batch of one drug
        {"1101", "Y0001", "160万U", "F001", "B230102", 300},
        {"1101", "Y0002", "1g", "F001", "B230201", 250},
        {"1101", "Y0003", "250ml", "F002", "B230301", 900},
        {"1102", "Y0003", "250ml", "F002", "B230302", 150},  // the same drug in both pharmacies
        {"1101", "Y0003", "100ml", "F002", "B230303", 500},
        {"1101", "Y0004", "500ml", "F003", "B230401", 400},
        {"1101", "Y0005", "0.25g*24粒", "F003", "B230501", 480},
        {"1101", "Y0006", "10mg*100片", "F001", "B230601", 2000},
        {"1101", "Y0007", "2ml:10mg", "F001", "B230701", 50},
        {"1101", "Y0008", "0.1g*100片", "F003", "B230801", 1000},  // stopped drug, still on the shelf
        {"1101", "Y0009", "2ml:0.25g", "F001", "B230901", 0},      // out of stock
        {"1101", "Y0010", "10ml:400U", "F002", "B231001", 40},
        {"1102", "ZC001", "27mg*180丸", "F003", "B231101", 3600},
        {"1101", "ZC001", "27mg*180丸", "F003", "B231102", 1800},
        {"1102", "ZC002", "10g*20袋", "F003", "B231201", 400},
    };
    RowInserter st(c, "phamstorenew.pham_stock_table",
                   {"storage", "pham_code", "pham_spec", "package_spec", "package_amount", "package_unit",
                    "firm_id", "batch_no", "usable_quantity", "quantity", "retail_price", "purchase_price",
                    "trade_price", "pr_rate", "supply_ind", "batch_time", "pack_spec1", "pack_unit1",
                    "pack_spec2", "pack_unit2", "expire_date", "location", "undivide"});
    int n = 0;
    for (const StockRow& s : stock) {
        // Finds the drug with this code and spec, keeping the last match. Q_ASSERT checks it only
        // in debug builds.
        const DrugRow* d = nullptr;
        for (const DrugRow& x : kDrugs)
            if (QLatin1String(x.code) == QLatin1String(s.code) && QString::fromUtf8(x.itemSpec) == QString::fromUtf8(s.itemSpec))
                d = &x;
        Q_ASSERT(d);
        const Currency retail = yuan(d->price);
        // The purchase price is the retail price divided by 1.15 and rounded to four decimals. For
        // example, 0.86 / 1.15 = 0.747826… becomes 0.7478.
        const Currency purchase = yuan(std::round(d->price / 1.15 * 10000) / 10000);
        const QString batch = QString::fromUtf8(s.batch);
        // n counts stock lines from 1. Every third line (n = 3, 6, …) has quantity 10 above
        // usable. batch_time is "20" followed by batch characters 1 to 4, so "B230101" gives
        // "202301". n = 1 expires on 2027-02-28 and is located at "B-01".
        ++n;
        // The stock includes what is held for dispensing.
        st << s.storage << s.code << QString::fromUtf8(s.itemSpec) << QString::fromUtf8(d->packageSpec)
            << d->packageAmount << QString::fromUtf8(d->packageUnit) << s.firm << batch << s.usable
            << (double(s.usable) + (n % 3 == 0 ? 10 : 0)) << money(retail) << money(purchase) << money(purchase)
            << 15.0 << 0 << QStringLiteral("20%1").arg(batch.mid(1, 4)) << d->packageAmount
            << QString::fromUtf8(d->unit) << 1 << QString::fromUtf8(d->packageUnit)
            << dt(QDate(2026 + n % 3, 1 + n % 12, 28))
            << QStringLiteral("%1-%2").arg(QChar('A' + n % 4)).arg(n, 2, 10, QChar('0'))
            << (d->undivide ? "true" : "false");
    }
    st.flush();
}

}  // namespace DemoData

// ------------------------------------------------------------------ builders

void buildDemoHospital(Connection& c, const QDateTime& now, const DemoScale& scale)
{
    using namespace DemoData;
    // If anything below raises, the guard's destructor rolls back every insert. The emptiness
    // check runs inside the same transaction.
    Transaction tx(c);
    // The build refuses to run if any of these three tables already holds a row, so a partly
    // filled store is never mixed with demo data.
    for (const char* table : {"hiscomm.price_list", "inpadm.pats_in_hospital", "hiscomm.hospital_config"}) {
        Recordset rs = c.execute(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        if (rs.Fields(0).Lng() != 0)
            throw AppError(ErrNo::InvalidProcedureCall, QStringLiteral("DemoHospital"),
                           QStringLiteral("演示医院只能装入空的数据库"));
    }
    // Milliseconds are dropped so that every time derived from `at` stores exactly, in whole
    // seconds.
    const QDateTime at(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const Catalogue cat = buildCatalogue(scale.priceItems);
    insertFixedRows(c);
    insertDictionaries(c, cat);
    insertDrugs(c);
    insertPatients(c, cat, at, scale);
    tx.commit();
}

void buildDemoHospital(Connection& c, const DemoScale& scale)
{
    // This overload uses the current local date-time as "now".
    buildDemoHospital(c, QDateTime::currentDateTime(), scale);
}

void createStore(Connection& c)
{
    // The creator passes buildDemoHospital, with its default scale, as the step that fills the new
    // store.
    Schema::createFilled(c, [](Connection& store) { buildDemoHospital(store); });
}
