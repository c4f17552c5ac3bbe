// The demo hospital's patients and everything that hangs on them: beds,
// in-patient records, orders with their charge lines, bill lines, templates,
// examinations, laboratory results, prescriptions and registers. The rows
// themselves are texts (DemoHospitalPatientRows.cpp); here they are read and
// repeated over the roster, the days of each stay and the scale.

#include "db/DateText.h"
#include "db/DemoHospitalData.h"

#include <algorithm>
#include <map>

namespace DemoData {

namespace {

QString bedNo(int index)  // 0-based bed index -> "01", "02", …
{
    // The width of 2 is only a minimum, so index 9 gives "10" and index 99 gives "100"; nothing is
    // cut off.
    return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Beds 1-4 hold patients 1-4, bed 05 stays empty, the rest follow in order.
int bedIndexOf(int patient)
{
    // Patient 3 gets index 3 (bed "04") and patient 4 gets index 5 (bed "06"), so index 4 is never
    // handed out. That is why insertPatients makes at least one bed more than there are patients.
    return patient < 4 ? patient : patient + 1;
}

// Fields of one text line; a line with more than `most` is refused.
QList<QStringView> fieldsOf(QStringView line, qsizetype most, const QString& what)
{
    QList<QStringView> fields;
    // Empty parts are kept, so "a||c" yields three fields with an empty middle one, which the
    // readers take as their default.
    for (const QStringView f : line.tokenize(u'|'))
        fields << f;
    if (fields.size() > most)
        badText(what, line.toString());
    // Short lines are padded with empty views so callers can index up to most-1 without checking.
    // With most 4, "a|b" gives a, b, "", "".
    while (fields.size() < most)
        fields << QStringView();
    return fields;
}

// A time of the texts (see DemoHospitalRows.h), read once.
struct When
{
    // The base names the moment the time counts from. DaysAgo uses days and clock (and plusPlace);
    // the others use secs. None is left only for an empty text.
    enum Base { None, DaysAgo, Admission, Operation, Start } base = None;
    int days = 0;
    QTime clock;
    qint64 secs = 0;         // after the base
    bool plusPlace = false;  // "+k": the roster place in minutes
};

// Accepted forms are "d3 08:30", "d3 08:30+k", "a", "a-1h", "op+2h" and "s+30m". A "d" time
// without a blank and clock fails, because the empty clock parses to an invalid QTime.
When readWhen(QStringView text, const QString& what)
{
    When w;
    if (text.isEmpty())
        return w;
    bool ok = true;
    // An empty rest means the base itself. Otherwise a sign, a number and a unit are needed: "+2h"
    // gives 7200 and "-30m" gives -1800.
    auto offset = [&](QStringView rest) -> qint64 {  // "", "+2h", "-1h", "+30m"
        if (rest.isEmpty())
            return 0;
        // Any suffix other than h or m leaves the unit at 0, which marks the text as bad further
        // down.
        const qint64 unit = rest.back() == u'h' ? 3600 : rest.back() == u'm' ? 60 : 0;
        const bool minus = rest.front() == u'-';
        const qint64 n = rest.front() == u'+' || minus ? rest.mid(1).chopped(1).toInt(&ok) : (ok = false, 0);
        if (unit == 0)
            ok = false;
        return (minus ? -n : n) * unit;
    };
    if (text.startsWith(u'd')) {
        w.base = When::DaysAgo;
        const qsizetype blank = text.indexOf(u' ');
        // For "d12 07:00" the blank is at 3, so mid(1, 2) reads "12".
        w.days = text.mid(1, blank - 1).toInt(&ok);
        QStringView clock = blank < 0 ? QStringView() : text.mid(blank + 1);
        // "08:00+k" sets plusPlace and leaves "08:00" for the clock parse; at() then adds the
        // roster place in minutes.
        if (clock.endsWith(u"+k")) {
            w.plusPlace = true;
            clock.chop(2);
        }
        // "HH:mm" wants a two-digit hour, so "8:00" is refused.
        w.clock = QTime::fromString(clock.toString(), QStringLiteral("HH:mm"));
        ok = ok && w.clock.isValid();
    } else if (text.startsWith(u"op")) {
        w.base = When::Operation;
        w.secs = offset(text.mid(2));
    } else if (text.startsWith(u'a')) {
        w.base = When::Admission;
        w.secs = offset(text.mid(1));
    } else if (text.startsWith(u's')) {
        w.base = When::Start;
        w.secs = offset(text.mid(1));
    } else {
        ok = false;
    }
    // Every failure above only clears ok, so one badText reports the whole time text.
    if (!ok)
        badText(what, text.toString());
    return w;
}

// The result is an invalid QDateTime for None, and also when the chosen base time is itself
// invalid.
QDateTime at(const When& w, const PatientSpec& p, int place, const QDate& today, const QDateTime& start = {})
{
    switch (w.base) {
    case When::DaysAgo:
        // The minutes are place % 60, so place 7 at 08:00 gives 08:07 and place 65 gives 08:05.
        // QTime::addSecs wraps past midnight without moving the date.
        return QDateTime(today.addDays(-w.days), w.plusPlace ? w.clock.addSecs(60 * (place % 60)) : w.clock);
    case When::Admission:
        return p.admitted.addSecs(w.secs);
    case When::Operation:
        return p.operated.addSecs(w.secs);
    case When::Start:
        // start is used only by "s" times. It defaults to an invalid QDateTime, so an "s" time
        // without a start comes out invalid.
        return start.addSecs(w.secs);
    case When::None:
        break;
    }
    return {};
}

int readInt(QStringView field, int empty, const QString& what)
{
    // An empty field gives the caller's default, not 0. A field that is not a whole number is
    // reported.
    if (field.isEmpty())
        return empty;
    bool ok = false;
    const int n = field.toInt(&ok);
    if (!ok)
        badText(what, field.toString());
    return n;
}

// The fixed patients' text (see DemoHospitalRows.h) for the first places of
// the roster.
std::vector<PatientSpec> fixedPatients(const QDate& today)
{
    // This label names the text in every error raised while reading the patients.
    const QString what = QStringLiteral("病人");
    const QString text = QString::fromUtf8(patientTexts().patients);
    std::vector<PatientSpec> list;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        // Each line has up to 18 bar-separated fields, in the order they are assigned below; any
        // missing trailing fields read as empty.
        const QList<QStringView> f = fieldsOf(line, 18, what);
        PatientSpec p;
        p.name = f[0].toString();
        p.sex = f[1].toString();
        p.birth = QDate::fromString(f[2].toString(), Qt::ISODate);
        p.dept = f[3].toString();
        p.chargeType = f[4].toString();
        p.nursingClass = f[5].toString();
        p.condition = f[6].toString();
        p.doctor = f[7].toString();
        p.nurse = f[8].toString();
        p.diagnosis = f[9].toString();
        p.diet = f[10].toString();
        p.admitted = at(readWhen(f[11], what), p, 0, today);
        p.targetValid = readInt(f[12], 0, what);
        p.settled = readInt(f[13], 0, what);
        // -9999 stands in for an empty limit field, unlike the money fields, which default to 0.
        p.alertLimit = readInt(f[14], -9999, what);
        p.stopLimit = readInt(f[15], -9999, what);
        p.usableMoney = readInt(f[16], 0, what);
        // The operation time is read after admitted has been set, so an "a" time here counts from
        // the admission.
        p.operated = at(readWhen(f[17], what), p, 0, today);
        // A patient needs a name, a valid birth date and a valid admission; otherwise the line is
        // reported.
        if (!p.birth.isValid() || !p.admitted.isValid() || p.name.isEmpty())
            badText(what, line.toString());
        list.push_back(std::move(p));
    }
    return list;
}

// The tables hold 20 surnames, 10 given names of each sex and 8 diagnoses. The indices below (k %
// 20, (k / 2) % 10, k % 8) stay inside these counts.
const char* const kSurnames[] = {"孙", "周", "吴", "郑", "冯", "朱", "秦", "许", "何", "吕",
                                 "施", "曹", "严", "华", "金", "魏", "陶", "姜", "谢", "邹"};
const char* const kGivenMale[] = {"志刚", "建军", "国平", "卫东", "德明", "立新", "永刚", "海涛", "长青", "振华"};
const char* const kGivenFemale[] = {"桂英", "淑珍", "海燕", "红梅", "玉兰", "春花", "晓燕", "凤英", "丽华", "秀兰"};
const char* const kDiagnoses[] = {"肺部感染", "冠状动脉粥样硬化性心脏病", "2型糖尿病", "脑梗死",
                                  "高血压病2级", "慢性胃炎", "支气管扩张", "贫血"};

// The fixed patients first, then as many more as the scale asks, made up
// from their place in the roster.
std::vector<PatientSpec> roster(const QDate& today, int count)
{
    std::vector<PatientSpec> list = fixedPatients(today);
    // When the scale asks for fewer patients than the fixed text holds, the fixed list is cut down
    // to that count.
    list.resize(std::min(list.size(), size_t(count)));
    for (int k = int(list.size()); k < count; ++k) {
        PatientSpec p;
        // Even places are male. Place 10 takes surname 10 and male given name 5.
        const bool male = k % 2 == 0;
        p.name = QString::fromUtf8(kSurnames[k % 20]) +
                 QString::fromUtf8(male ? kGivenMale[(k / 2) % 10] : kGivenFemale[(k / 2) % 10]);
        p.sex = male ? QStringLiteral("男") : QStringLiteral("女");
        // Years fall in 1938–2007 and days in 1–28, so every month gives a valid date. Place 10
        // gives 1938-11-03.
        p.birth = QDate(1938 + (k * 7) % 70, 1 + k % 12, 1 + (k * 3) % 28);
        p.dept = k % 2 == 0 ? QStringLiteral("0301") : QStringLiteral("0302");
        static const char* const types[] = {"自费", "城镇医保", "自费", "新合", "自费"};
        p.chargeType = QString::fromUtf8(types[k % 5]);
        static const char* const nursing[] = {"二级护理", "三级护理", "一级护理", "二级护理"};
        p.nursingClass = QString::fromUtf8(nursing[k % 4]);
        p.condition = k % 7 == 0 ? QStringLiteral("病重") : QStringLiteral("一般");
        // Even places get one of two doctors and odd places one of the other two, chosen by k % 4.
        p.doctor = k % 2 == 0 ? (k % 4 == 0 ? QStringLiteral("张建国") : QStringLiteral("李明"))
                              : (k % 4 == 1 ? QStringLiteral("王芳") : QStringLiteral("赵强"));
        p.nurse = p.dept == QLatin1String("0301") ? QStringLiteral("刘娟") : QStringLiteral("陈静");
        p.diagnosis = QString::fromUtf8(kDiagnoses[k % 8]);
        p.diet = k % 5 == 4 ? QStringLiteral("I0002") : QStringLiteral("I0001");
        // The admission is 1 to 25 days back, at 09:00 to 09:50. For place 10, (10*5) % 25 is 0,
        // so the admission is yesterday at 09:40.
        p.admitted = QDateTime(today.addDays(-(1 + (k * 5) % 25)), QTime(9, (k % 6) * 10));
        // The target valid money ranges from 1500 to 7499.
        p.targetValid = 1500 + (k * 379) % 6000;
        list.push_back(std::move(p));
    }
    // Ids and beds are set for every place, fixed patients included: place 0 gets P0001 and bed
    // "01".
    for (int k = 0; k < count; ++k) {
        list[size_t(k)].id = QStringLiteral("P%1").arg(k + 1, 4, 10, QLatin1Char('0'));
        list[size_t(k)].bed = bedNo(bedIndexOf(k));
    }
    return list;
}

QString nursingCode(const QString& nursingClass)
{
    // Any class other than the first three named here, an empty one included, maps to H0004.
    if (nursingClass == QStringLiteral("特级护理"))
        return QStringLiteral("H0001");
    if (nursingClass == QStringLiteral("一级护理"))
        return QStringLiteral("H0002");
    if (nursingClass == QStringLiteral("二级护理"))
        return QStringLiteral("H0003");
    return QStringLiteral("H0004");
}

// One order line of a text (see DemoHospitalRows.h), read once.
struct OrderText
{
    QString key;
    // 'T' makes a one-time order (repeat 1) and 'L' a long-term one. '+' is a sub-order of the
    // order read just before it; any other character fails the check in readOrders.
    QChar kind;  // 'L', 'T', '+'
    QString letter, code, text;
    When start;
    int status = 1;
    QString frequency;
    std::vector<LineText> lines;
    // The end time may be an "s" time, which counts from this order's own start.
    int end = 0;  // 0, or the status it ends in: 3 stopped, 4 cancelled
    When endAt;
    bool drug = false;
    double dosage = 0, dosePerUnit = 0;
    QString dosageUnit, route;
    QString schedule;
    // Only a non-zero billing value replaces the billing attribute the order already has.
    int billing = 0;  // 0: left as it is
    QString detail;
    int xzyy = 0;
};

std::vector<OrderText> readOrders(const char* source)
{
    const QString what = QStringLiteral("医嘱");
    const QString text = QString::fromUtf8(source);
    std::vector<OrderText> orders;
    for (const QStringView line : QStringView(text).tokenize(u'\n')) {
        // A line holds up to 15 fields, read in the order below; missing ones are empty.
        const QList<QStringView> f = fieldsOf(line, 15, what);
        OrderText o;
        o.key = f[0].toString();
        // A kind field longer than one character becomes a null QChar, which the final check
        // refuses.
        o.kind = f[1].size() == 1 ? f[1].front() : QChar();
        o.letter = f[2].toString();
        o.code = f[3].toString();
        o.text = f[4].toString();
        o.start = readWhen(f[5], what);
        o.status = readInt(f[6], 1, what);
        o.frequency = f[7].toString();
        o.lines = readLines(f[8]);
        // The end field is "stop <time>" or "cancel <time>", giving status 3 or 4. Any other word,
        // or a missing time, is refused.
        if (!f[9].isEmpty()) {
            const qsizetype blank = f[9].indexOf(u' ');
            const QStringView how = f[9].left(blank);
            o.end = how == u"stop" ? 3 : how == u"cancel" ? 4 : 0;
            o.endAt = readWhen(blank < 0 ? QStringView() : f[9].mid(blank + 1), what);
            if (o.end == 0 || o.endAt.base == When::None)
                badText(what, line.toString());
        }
        if (!f[10].isEmpty()) {
            // The drug field holds four blank-separated parts (dosage, unit, dose per unit,
            // route). Turning the blanks into bars lets fieldsOf check the count. Only sub-orders
            // may leave the route out.
            const QString drug = f[10].toString().replace(u' ', u'|');
            const QList<QStringView> d = fieldsOf(drug, 4, what);
            bool ok1 = false, ok2 = false;
            o.drug = true;
            o.dosage = d[0].toDouble(&ok1);
            o.dosageUnit = d[1].toString();
            o.dosePerUnit = d[2].toDouble(&ok2);
            o.route = d[3].toString();
            if (!ok1 || !ok2 || (o.route.isEmpty() && o.kind != u'+'))
                badText(what, line.toString());
        }
        o.schedule = f[11].toString();
        o.billing = readInt(f[12], 0, what);
        o.detail = f[13].toString();
        o.xzyy = readInt(f[14], 0, what);
        // A '+' line cannot come first, because it hangs on the order before it. Only main orders
        // must carry a frequency.
        if ((o.kind != u'L' && o.kind != u'T' && o.kind != u'+') || (o.kind == u'+' && orders.empty()) ||
            o.letter.isEmpty() || o.code.isEmpty() || (o.kind != u'+' && o.frequency.isEmpty()))
            badText(what, line.toString());
        orders.push_back(std::move(o));
    }
    return orders;
}

// Every text the patients are built from, read once.
struct Texts
{
    // The texts are read once, when a Texts is built. insertPatients builds a single one and
    // passes it to every patient and to the templates.
    std::vector<OrderText> orders = readOrders(patientTexts().orders);
    std::vector<OrderText> longStay = readOrders(patientTexts().longStayOrders);
    std::vector<OrderText> templates = readOrders(patientTexts().templateOrders);
    std::vector<LineText> billFillers = readLines(QString::fromUtf8(patientTexts().billFillers));
};

// Whether the orders keyed `key` are the patient's at roster place k.
bool selects(const QString& key, int k)
{
    if (key == QLatin1String("all"))
        return true;
    if (key == QLatin1String("others"))
        return k != 0;
    if (key == QLatin1String("others-odd"))
        return k % 2 == 1;
    // The orders go to places 9, 12, 15 and so on: multiples of 3 from 8 up.
    if (key == QLatin1String("later-third"))
        return k >= 8 && k % 3 == 0;
    bool ok = false;
    // Any other key must be a single roster place. A key that is not a number is reported.
    const int place = key.toInt(&ok);
    if (!ok)
        badText(QStringLiteral("医嘱"), key);
    return place == k;
}

// Builds one order with the patient's defaults; callers adjust the rest.
struct OrderMaker
{
    const Catalogue& cat;
    const PatientSpec& p;
    int place;  // in the roster
    QDate today;
    std::vector<OrderSpec> orders;
    // This holds the last order number given out. Sub-orders keep their main order's number rather
    // than drawing a new one.
    int next = 0;

    OrderSpec& add(int repeat, const QString& letter, const QString& code, const QString& text,
                   const QDateTime& start, int status, const QString& freq)
    {
        OrderSpec o;
        o.no = ++next;
        o.repeat = repeat;
        o.classLetter = letter;
        o.code = code;
        o.text = text;
        o.start = start;
        o.status = status;
        o.frequency = freq;
        o.doctor = p.doctor;
        // Orders still in status 1 get no nurse; every other status names the patient's nurse.
        o.nurse = status == 1 ? QString() : p.nurse;
        // Ward work (nursing, diet, treatment) has no department of its
        // own: the patient's department performs it, as the editor fills in.
        o.performedBy = performingDept(letter);
        if (o.performedBy.isEmpty())
            o.performedBy = p.dept;
        // One-time orders last a single day.
        if (repeat == 1) {
            o.duration = 1;
            o.durationUnits = QStringLiteral("日");
        }
        orders.push_back(o);
        // The reference points into orders and is only good until the next push_back. add(t,
        // start) finishes with it before another order is added.
        return orders.back();
    }
    // A sub-order under the last main order: same route, frequency and times.
    OrderSpec& sub(const QString& code, const QString& text)
    {
        // The copy takes the previous order's sub number, so each further sub-order gets one more,
        // with the same number, start, frequency and route. The charge lines are cleared so each
        // sub-order keeps only its own. At least one order must exist before this is called.
        OrderSpec o = orders.back();
        o.sub = o.sub + 1;
        o.code = code;
        o.text = text;
        o.lines.clear();
        orders.push_back(o);
        return orders.back();
    }
    // {nursing} and {diet}: the item the patient's own.
    QString own(const QString& code) const
    {
        if (code == QLatin1String("{nursing}"))
            return nursingCode(p.nursingClass);
        if (code == QLatin1String("{diet}"))
            return p.diet;
        return code;
    }

    void add(const OrderText& t, const QDateTime& start)
    {
        const QString code = own(t.code);
        const QString text = t.text.isEmpty() ? cat.price(t.letter, code).name : t.text;
        // For '+' lines the start argument is unused, because the sub-order takes its times from
        // the main order.
        OrderSpec& o = t.kind == u'+' ? sub(code, text)
                                      : add(t.kind == u'T' ? 1 : 0, t.letter, code, text, start, t.status, t.frequency);
        if (t.drug) {
            o.dosage = t.dosage;
            o.dosageUnit = t.dosageUnit;
            o.dosePerUnit = t.dosePerUnit;
            // Sub-orders keep the route and performing department copied from their main order;
            // only main orders go to the pharmacy.
            if (t.kind != u'+') {
                o.administration = t.route;
                o.performedBy = Demo::WestPharmacy;
            }
        }
        if (!t.schedule.isEmpty())
            o.performSchedule = t.schedule;
        if (t.billing != 0)
            o.billingAttr = t.billing;
        if (!t.detail.isEmpty())
            o.freqDetail = t.detail;
        if (t.xzyy != 0)
            o.xzyy = t.xzyy;
        for (const LineText& l : t.lines)
            o.lines.push_back(cat.line(l.itemClass, own(l.code), l.amount, l.itemSpec));
        if (t.end != 0) {
            o.status = t.end;
            // The stop time is worked out from this order's own start, so "s+2h" means two hours
            // after the order began.
            o.stop = at(t.endAt, p, place, today, o.start);
            o.stopNurse = p.nurse;
            // Only a stopped order (status 3) names a stop doctor; a cancelled one (status 4) has
            // a stop nurse only.
            if (t.end == 3)
                o.stopDoctor = p.doctor;
        }
    }
};

// How many times a day an order runs: 日 counter, 小时 24/interval, 分钟
// 1440/interval. A weekly order keeps its base quantity and runs on every
// seventh day.
double dailyFactor(const Frequency& f)
{
    // An interval of 8 hours with counter 1 gives 3 runs a day, and 30 minutes gives 48. Weekly
    // and other units fall through to 1.
    if (f.units == QStringLiteral("小时"))
        return 24.0 / f.interval * f.counter;
    if (f.units == QStringLiteral("分钟"))
        return 1440.0 / f.interval * f.counter;
    if (f.units == QStringLiteral("日"))
        return f.counter;
    return 1;
}

bool weekly(const Frequency& f)
{
    return f.units == QStringLiteral("周");
}

// The order editor stores charge lines with the quantity of one day: the
// quantity per execution times the frequency's daily factor.
void scaleLinesToOneDay(const Catalogue& cat, std::vector<OrderSpec>& orders)
{
    // A line of 2 per run with a daily frequency of counter 3 is stored as 6.
    for (OrderSpec& o : orders) {
        const double factor = dailyFactor(cat.frequency(o.frequency));
        for (OrderLine& l : o.lines)
            l.amount *= factor;
    }
}

std::vector<OrderSpec> ordersFor(const Catalogue& cat, const Texts& texts, const PatientSpec& p, int k,
                                 const QDate& today, int wanted)
{
    OrderMaker m{cat, p, k, today, {}, 0};
    for (const OrderText& t : texts.orders)
        if (selects(t.key, k))
            m.add(t, at(t.start, p, k, today));
    // A long stay: more orders of the usual shapes, in turn, a little apart
    // from midnight on.
    int i = 0;
    // A wanted value of 0, or any value at or below the count from the texts, adds nothing.
    // Sub-orders count towards wanted too, and the long-stay text is repeated from its start as
    // often as needed.
    for (size_t s = 0; int(m.orders.size()) < wanted && !texts.longStay.empty(); ++s) {
        const OrderText& t = texts.longStay[s % texts.longStay.size()];
        // The main orders start i*37 seconds after today's midnight, wrapping within the day: the
        // fourth one starts at 00:01:51.
        m.add(t, t.kind == u'+' ? QDateTime() : QDateTime(today, QTime(0, 0).addSecs((i++ * 37) % 86400)));
    }
    // This runs only after every order has been added, so each line is multiplied by its
    // frequency's factor exactly once.
    scaleLinesToOneDay(cat, m.orders);
    return m.orders;
}

struct BillLine
{
    QString itemClass, name, code, itemSpec, unit;
    double amount;
    QString orderedBy, performedBy;
    Currency costs, charges, price;
    QString operatorNo;
    QDateTime time;
    QString inpClass, rcptNo;
    // itemNo numbers the patient's lines by time. redNo links a line and its reversal, each
    // holding the other's itemNo.
    qint64 itemNo = 0, redNo = 0;
    int orderNo = 0, orderSubNo = 0;
};

BillLine billLine(const Catalogue& cat, const PatientSpec& p, const PriceItem& item, double amount,
                  const QDateTime& time, const QString& operatorNo, const QString& performedBy)
{
    BillLine b;
    b.itemClass = item.itemClass;
    b.name = item.name;
    b.code = item.code;
    b.itemSpec = item.itemSpec;
    b.unit = item.units;
    b.amount = amount;
    b.orderedBy = p.dept;
    b.performedBy = performedBy;
    b.price = item.price;
    // Costs are price times amount; charges are those costs times the catalogue's fee rate for the
    // patient's charge type and item.
    b.costs = item.price * amount;
    b.charges = b.costs * cat.feeRate(p.chargeType, item);
    b.operatorNo = operatorNo;
    b.time = time;
    b.inpClass = cat.inpClass(item);
    return b;
}

std::vector<BillLine> billsFor(const Catalogue& cat, const Texts& texts, const PatientSpec& p, int k,
                               const std::vector<OrderSpec>& orders, const QDate& today, int rowsWanted)
{
    std::vector<BillLine> bills;
    const QDate yesterday = today.addDays(-1);
    const QString& nurse = p.nurse;
    // The nights' charge times, shared by the orders: a local date-time
    // costs the C library's zone reckoning to make.
    QHash<qint64, QDateTime> nights;
    auto night = [&nights](const QDate& d) {
        auto it = nights.constFind(d.toJulianDay());
        if (it == nights.constEnd())
            it = nights.insert(d.toJulianDay(), QDateTime(d, QTime(23, 50)));
        return *it;
    };

    std::vector<BillLine> lines;  // an order's charge lines, but for their time
    for (const OrderSpec& o : orders) {
        // Only orders with billing attribute 1 in status 2 or 3 are charged; new and cancelled
        // orders produce no lines.
        if (o.billingAttr != 1 || (o.status != 2 && o.status != 3))
            continue;
        lines.clear();
        for (const OrderLine& l : o.lines) {
            const PriceItem& item = cat.price(l.itemClass, l.code, l.itemSpec);
            BillLine b = billLine(cat, p, item, l.amount, QDateTime(), nurse,
                                  item.itemClass == QLatin1String("A") ? o.performedBy
                                                                       : performingDept(item.itemClass));
            b.orderNo = o.no;
            b.orderSubNo = o.sub;
            lines.push_back(std::move(b));
        }
        // Each call copies the order's prepared lines with one time, so a long-term order adds its
        // lines once per charged night.
        auto charge = [&](const QDateTime& at) {
            for (const BillLine& line : lines) {
                bills.push_back(line);
                bills.back().time = at;
            }
        };
        if (o.repeat == 1) {
            // One-time orders are charged once, 30 minutes after they start.
            charge(o.start.addSecs(1800));
            continue;
        }
        // Long-term orders are charged each night with their lines (one
        // day's quantities), up to the day before they were stopped, never
        // for today.
        const QDate last = o.status == 3 ? std::min(o.stop.date().addDays(-1), yesterday) : yesterday;
        const bool onceAWeek = weekly(cat.frequency(o.frequency));
        int dayIndex = 0;
        for (QDate d = o.start.date(); d <= last; d = d.addDays(1), ++dayIndex)
            if (!onceAWeek || dayIndex % 7 == 0)
                charge(night(d));
    }

    // The bed, charged from the charge sheet each night.
    const PriceItem& bed = cat.price("Z", "QT001");
    // Bed nights run from the admission day to yesterday at 23:55, so a patient admitted today has
    // none.
    for (QDate d = p.admitted.date(); d <= yesterday; d = d.addDays(1))
        bills.push_back(billLine(cat, p, bed, 1, QDateTime(d, QTime(23, 55)), Demo::OperatorName, Demo::WardCode));

    // More lines of the same shapes for a scaled store, spread over the stay.
    // The first patient's reversal line (below) counts towards the number.
    if (k == 0)
        --rowsWanted;
    if (int(bills.size()) < rowsWanted) {
        std::vector<const PriceItem*> pool;
        for (const LineText& f : texts.billFillers)
            pool.push_back(&cat.price(f.itemClass, f.code, f.itemSpec));
        for (const PriceItem& item : cat.prices)
            if (item.code.startsWith('X'))
                pool.push_back(&item);
        // At least one day, so a patient admitted today still has a day to spread fillers over.
        const qint64 stayDays = std::max<qint64>(1, p.admitted.date().daysTo(today));
        for (int j = 0; int(bills.size()) < rowsWanted; ++j) {
            const PriceItem& item = *pool[size_t(j) % pool.size()];
            // Filler j falls on day j % stayDays of the stay, at 10:00 plus (j*7) % 36000 seconds,
            // so always between 10:00 and 19:59:59. Filler 5 is at 10:00:35.
            const QDateTime at(p.admitted.date().addDays(j % stayDays), QTime(10, 0).addSecs((j * 7) % 36000));
            bills.push_back(billLine(cat, p, item, 1, at, nurse, performingDept(item.itemClass)));
        }
    }

    // The stable sort keeps lines with the same time in the order they were added, so an order's
    // lines stay together before they are numbered.
    std::stable_sort(bills.begin(), bills.end(),
                     [](const BillLine& x, const BillLine& y) { return x.time < y.time; });
    qint64 n = 0;
    for (BillLine& b : bills)
        b.itemNo = ++n;

    if (k == 0) {
        // A saline bottle sent back: the line is red-reversed by a line of
        // the negative amount; each names the other.
        for (BillLine& b : bills) {
            // Only the first saline line that came from an order is reversed. The reversal is
            // appended after numbering, so it gets the next number and stays last.
            if (b.code == QLatin1String("Y0003") && b.orderNo > 0) {
                BillLine r = b;
                r.itemNo = ++n;
                r.redNo = b.itemNo;
                r.amount = -b.amount;
                r.costs = -b.costs;
                r.charges = -b.charges;
                // The reversal is timed 10 minutes after the line it cancels.
                r.time = b.time.addSecs(600);
                r.operatorNo = Demo::OperatorName;
                b.redNo = r.itemNo;
                bills.push_back(r);
                break;
            }
        }
    }
    if (p.settled)
        for (BillLine& b : bills)
            b.rcptNo = QStringLiteral("ZY%1").arg(k + 1, 6, 10, QLatin1Char('0'));
    return bills;
}

void insertTemplates(Connection& c, const Catalogue& cat, const Texts& texts, const QDate& today)
{
    RowInserter orders(c, "ordadm.miseOrders",
                       {"MisOrdTempNo", "order_no", "order_sub_no", "repeat_indicator", "order_class",
                        "order_text", "dosage", "dosage_unit", "administration", "frequency", "order_code",
                        "freq_counter", "freq_interval", "freq_interval_units", "freq_detail",
                        "perform_schedule", "duration", "duration_units", "billing_attr", "performed_by",
                        "dose_per_unit", "start_time", "enter_date_time", "doctor", "ordered_by"});
    RowInserter costs(c, "ordadm.mise_order_costs",
                      {"MisOrdTempNo", "order_no", "order_sub_no", "item_no", "item_class", "item_code",
                       "item_name", "item_spec", "item_unit", "amount", "price", "charge_flag"});

    // Templates belong to no patient; their orders name the template's maker.
    PatientSpec none;
    // The maker's doctor code is used as it stands, for every template order and in the ordering
    // column.
    none.doctor = QStringLiteral("mp");
    none.dept = Demo::Dept1;
    // Template numbers keep their first appearance in the text, and a number used on several lines
    // is listed once.
    QStringList numbers;  // in the order of the text
    for (const OrderText& t : texts.templates)
        if (!numbers.contains(t.key))
            numbers << t.key;
    for (const QString& no : numbers) {
        // Each template gets a fresh maker, so its orders are numbered from 1.
        OrderMaker m{cat, none, 0, today, {}, 0};
        for (const OrderText& t : texts.templates)
            if (t.key == no)
                m.add(t, at(t.start, none, 0, today));
        scaleLinesToOneDay(cat, m.orders);
        for (const OrderSpec& o : m.orders) {
            const Frequency& f = cat.frequency(o.frequency);
            // The template's start time fills both the start and the enter time columns.
            orders << no << o.no << o.sub << o.repeat << orderClassName(o.classLetter) << o.text << o.dosage
                << o.dosageUnit << o.administration << o.frequency << o.code << f.counter << f.interval
                << f.units << o.freqDetail << o.performSchedule << o.duration << o.durationUnits
                << o.billingAttr << o.performedBy << o.dosePerUnit << dt(o.start) << dt(o.start) << none.doctor
                << none.dept;
            int line = 0;
            for (const OrderLine& l : o.lines)
                costs << no << o.no << o.sub << ++line << l.itemClass << l.code << l.name << l.itemSpec
                    << l.unit << l.amount << money(l.price) << "0";
        }
    }
    orders.flush();
    costs.flush();

    // Items of the ward's charge-sheet templates.
    RowInserter td(c, "hiscomm.templet_detail",
                   {"templeno", "item_no", "item_class", "item_code", "item_name", "item_spec", "item_unit",
                    "amount", "price", "performed"});
    const QString chargeTemplates = QString::fromUtf8(patientTexts().chargeTemplates);
    for (const QStringView row : QStringView(chargeTemplates).tokenize(u'\n')) {
        // A charge-template row is its number, a bar, and then its item lines.
        const qsizetype bar = row.indexOf(u'|');
        const QString no = row.left(bar).toString();
        int n = 0;
        for (const LineText& t : readLines(row.mid(bar + 1))) {
            const OrderLine l = cat.line(t.itemClass, t.code, t.amount, t.itemSpec);
            td << no << ++n << l.itemClass << l.code << l.name << l.itemSpec << l.unit << l.amount
                << money(l.price) << performingDept(l.itemClass);
        }
    }
    td.flush();
}

// The patient a row of patientRows() names, and its placeholders.
class PatientOwners final : public RowOwners
{
public:
    PatientOwners(const std::vector<PatientSpec>& list, const QDate& today) : list_(list), today_(today) {}

    bool select(QStringView key) override
    {
        place_ = -1;
        // "-" marks a row that needs no patient. Such a row is kept, and patient() refuses it if
        // it asks for a patient field.
        if (key == u"-")
            return true;
        bool ok = false;
        place_ = key.toInt(&ok);
        if (!ok || place_ < 0)
            badText(QStringLiteral("病人数据"), key.toString());
        // A place beyond the roster, which can happen at a small scale, returns false and does not
        // count as an error.
        return place_ < int(list_.size());
    }

    QString value(QStringView name) const override
    {
        // A name is "what#format". Without "#", times come out in DateText's form.
        const qsizetype hash = name.indexOf(u'#');
        const QStringView what = name.left(hash);
        const QString format = hash < 0 ? QString() : name.mid(hash + 1).toString();
        // Times need no patient unless they count from one.
        const bool time = (what.size() > 1 && what[0] == u'd' && what[1].isDigit()) || what.startsWith(u"op") ||
                          what.startsWith(u"a+");
        // Days-ago times count from today only, so they use the empty patient and work on "-"
        // rows. Every other name needs the selected patient.
        const PatientSpec& p = time && what[0] == u'd' ? none_ : patient(name);
        QDateTime t;
        if (time)
            t = at(readWhen(what, QStringLiteral("病人数据")), p, place_, today_);
        else if (what == u"birth")
            t = QDateTime(p.birth, QTime(0, 0));
        else if (what == u"admitted")
            t = p.admitted;
        if (t.isValid() || time)
            return format.isEmpty() ? (t.isValid() ? DateText::format(t) : QString()) : t.toString(format);
        static const struct
        {
            const char16_t* name;
            QString PatientSpec::*field;
        } kFields[] = {
            {u"id", &PatientSpec::id},         {u"name", &PatientSpec::name},
            {u"sex", &PatientSpec::sex},       {u"bed", &PatientSpec::bed},
            {u"dept", &PatientSpec::dept},     {u"doctor", &PatientSpec::doctor},
            {u"nurse", &PatientSpec::nurse},   {u"diagnosis", &PatientSpec::diagnosis},
            {u"nursing", &PatientSpec::nursingClass},
        };
        for (const auto& f : kFields)
            if (what == QStringView(f.name))
                return p.*f.field;
        if (what == u"sexcode")
            return p.sex == QStringLiteral("男") ? QStringLiteral("1") : QStringLiteral("2");
        if (what == u"age")
            return QString::number(today_.year() - p.birth.year());
        badText(QStringLiteral("病人数据"), name.toString());
    }

private:
    const PatientSpec& patient(QStringView name) const
    {
        if (place_ < 0)
            badText(QStringLiteral("病人数据"), name.toString());  // a row of no patient
        return list_[size_t(place_)];
    }

    const std::vector<PatientSpec>& list_;
    QDate today_;
    int place_ = -1;
    PatientSpec none_;
};

}  // namespace

void insertPatients(Connection& c, const Catalogue& cat, const QDateTime& now, const DemoScale& scale)
{
    const int patients = std::max(0, scale.patients);
    // One bed more than the patients is needed because bed 05 is never assigned: 5 patients take
    // beds 01–04 and 06.
    const int beds = std::max(scale.beds, patients + 1);
    const QDate today = now.date();
    const std::vector<PatientSpec> list = roster(today, patients);
    const Texts texts;

    {
        RowInserter r(c, "inpadm.bed_rec", {"ward_code", "bed_no", "serial_no", "unit", "action"});
        for (int b = 0; b < beds; ++b)
            r << Demo::WardCode << bedNo(b) << b + 1 << (b < 15 ? QStringLiteral("A区") : QStringLiteral("B区"))
                << "";
        r.flush();
    }

    RowInserter master(c, "inpadm.patient_master", {"patient_id", "name", "sex", "birth_date", "mr_no", "card_no"});
    RowInserter inHospital(c, "inpadm.pats_in_hospital",
                           {"patient_id", "visit_id", "ward_code", "bed_no", "dept_code", "admission_date_time",
                            "diagnosis", "nursing_class", "patient_condition", "doctor_in_charge",
                            "operating_date", "charge_type", "prepayments", "total_charges", "usable_money",
                            "settled_indicator", "alert_limit", "stop_limit"});
    RowInserter orders(c, "ordadm.orders",
                       {"patient_id", "visit_id", "order_no", "order_sub_no", "repeat_indicator", "order_class",
                        "order_text", "order_code", "dosage", "dosage_unit", "administration", "frequency",
                        "freq_detail", "start_time", "stop_time", "order_status", "billing_attr",
                        "total_costs", "app_no", "stop_nurse", "up_time", "ordered_by", "XZYY", "doctor",
                        "nurse", "stop_doctor", "duration", "duration_units", "freq_counter", "freq_interval",
                        "freq_interval_units", "perform_schedule", "performed_by", "dose_per_unit",
                        "enter_date_time"});
    RowInserter orderCosts(c, "ordadm.order_costs",
                           {"patient_id", "visit_id", "order_no", "order_sub_no", "item_no", "item_class",
                            "item_code", "item_name", "item_spec", "item_unit", "amount", "price", "charge_flag"});
    RowInserter bills(c, "inpbill.inp_bill_detail",
                      {"patient_id", "visit_id", "item_no", "item_class", "item_name", "item_code", "item_spec",
                       "amount", "unit", "ordered_by", "performed_by", "costs", "charges", "operator_no",
                       "billing_time", "inp_class", "rcpt_no", "item_red_no", "order_no", "order_sub_no",
                       "price"});

    for (int k = 0; k < patients; ++k) {
        const PatientSpec& p = list[size_t(k)];
        // The medical record and card numbers come from the place: place 0 gets MR000001 and
        // C20000001.
        master << p.id << p.name << p.sex << dt(p.birth)
            << QStringLiteral("MR%1").arg(k + 1, 6, 10, QLatin1Char('0'))
            << QStringLiteral("C%1").arg(20000000 + k + 1);

        const std::vector<OrderSpec> os =
            ordersFor(cat, texts, p, k, today, k + 1 == patients / 2 ? scale.ordersOfMiddlePatient : 0);
        const std::vector<BillLine> bs = billsFor(cat, texts, p, k, os, today, scale.billRowsPerPatient);

        Currency total;
        // Costs per order and sub-order include the negative reversal line, so an order's total
        // costs are net of it.
        std::map<std::pair<int, int>, Currency> billedPerOrder;
        for (const BillLine& b : bs) {
            total += b.charges;
            if (b.orderNo > 0)
                billedPerOrder[{b.orderNo, b.orderSubNo}] += b.costs;
            bills << p.id << 1 << b.itemNo << b.itemClass << b.name << b.code << b.itemSpec << b.amount
                << b.unit << b.orderedBy << b.performedBy << money(b.costs) << money(b.charges) << b.operatorNo
                << dt(b.time) << b.inpClass << b.rcptNo << b.redNo << b.orderNo << b.orderSubNo
                << money(b.price);
        }

        for (const OrderSpec& o : os) {
            const Frequency& f = cat.frequency(o.frequency);
            orders << p.id << 1 << o.no << o.sub << o.repeat << orderClassName(o.classLetter) << o.text
                << o.code << o.dosage << o.dosageUnit << o.administration << o.frequency << o.freqDetail
                << dt(o.start) << dt(o.stop.isValid() ? o.stop : zeroDate()) << o.status << o.billingAttr
                << money(billedPerOrder[{o.no, o.sub}]) << "" << o.stopNurse << dt(o.start.addSecs(-300))
                << p.dept << o.xzyy << o.doctor << o.nurse << o.stopDoctor << o.duration << o.durationUnits
                << f.counter << f.interval << f.units << o.performSchedule << o.performedBy << o.dosePerUnit
                << dt(o.start.addSecs(-600));
            int line = 0;
            for (const OrderLine& l : o.lines)
                orderCosts << p.id << 1 << o.no << o.sub << ++line << l.itemClass << l.code << l.name
                    << l.itemSpec << l.unit << l.amount << money(l.price) << "0";
        }

        // Prepayments come in whole hundreds, so the valid money lands within
        // a hundred above the wanted amount: far above the limits, between
        // them, or below the minimum, as the patient is meant to be.
        const qint64 hundred = 100 * Currency::Scale;
        const qint64 want = total.raw() + qint64(p.targetValid) * Currency::Scale;
        // The sum is rounded up to whole hundreds: charges of 1234.50 with a target of 3000 give
        // 4234.50, so 4300 is prepaid and 3065.50 remains valid.
        qint64 prepay = (want / hundred + ((want % hundred) > 0 ? 1 : 0)) * hundred;
        // A negative want (a target far below zero) makes a negative prepayment, which is raised
        // to 0.
        prepay = std::max<qint64>(prepay, 0);
        inHospital << p.id << 1 << Demo::WardCode << p.bed << p.dept << dt(p.admitted) << p.diagnosis
            << p.nursingClass << p.condition << p.doctor << dt(p.operated.isValid() ? p.operated : zeroDate())
            << p.chargeType << money(Currency::fromRaw(prepay)) << money(total)
            << money(Currency(p.usableMoney)) << p.settled << money(Currency(p.alertLimit))
            << money(Currency(p.stopLimit));
    }
    // The rows of all patients are collected first and flushed together after the loop.
    master.flush();
    inHospital.flush();
    orders.flush();
    orderCosts.flush();
    bills.flush();

    insertTemplates(c, cat, texts, today);

    // owners keeps a reference to list, which lives until the end of this function and so outlasts
    // insertFixedRows.
    PatientOwners owners(list, today);
    insertFixedRows(c, patientRows(), &owners);
}

}  // namespace DemoData
