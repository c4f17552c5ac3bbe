// The demo hospital's patients and everything that hangs on them: beds,
// in-patient records, orders with their charge lines, bill lines, templates,
// examinations, laboratory results, prescriptions and registers.

#include "db/DemoHospitalData.h"

#include "platform/AppError.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace DemoData {

namespace {

QString bedNo(int index)  // 0-based bed index -> "01", "02", …
{
    return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

// Beds 1-4 hold patients 1-4, bed 05 stays empty, the rest follow in order.
int bedIndexOf(int patient)
{
    return patient < 4 ? patient : patient + 1;
}

struct FixedPatient
{
    const char* name;
    const char* sex;
    int y, m, d;
    const char* dept;
    const char* chargeType;
    const char* nursing;
    const char* condition;
    const char* doctor;
    const char* diagnosis;
    int daysAgo;
    int targetValid;
    int settled;
    int alert, stop, usable;
    int operatedDaysAgo;  // -1 none
};
// The patients whose situation the windows are shown with (see Demo:: in
// the header): each money case, the insured, the young, the discharged, the
// settled.
const FixedPatient kFixed[] = {
    {"王建华", "男", 1958, 3, 12, "0301", "自费", "一级护理", "病重", "张建国", "社区获得性肺炎", 6, 5000, 0, -9999, -9999, 0, -1},
    {"李秀英", "女", 1965, 7, 8, "0301", "城镇医保", "二级护理", "一般", "李明", "2型糖尿病", 10, 3000, 0, -9999, -9999, 0, -1},
    {"张志强", "男", 2002, 12, 31, "0302", "新合", "一级护理", "一般", "王芳", "急性阑尾炎", 4, 8000, 0, -9999, -9999, 0, 2},
    {"刘桂兰", "女", 1949, 11, 30, "0301", "自费", "一级护理", "病危", "张建国", "慢性心力衰竭", 15, 300, 0, -9999, -9999, 0, -1},
    {"陈国庆", "男", 1972, 10, 1, "0302", "自费", "二级护理", "一般", "赵强", "高血压病3级", 20, -120, 0, -9999, -9999, 0, -1},
    {"杨淑珍", "女", 1955, 5, 20, "0301", "自费", "三级护理", "一般", "李明", "慢性阻塞性肺疾病", 12, 1200, 0, -9999, -9999, 0, -1},
    {"黄明", "男", 1980, 2, 29, "0302", "公费", "二级护理", "一般", "王芳", "上消化道出血", 30, 2500, 1, 1000, 200, 2000, -1},
    {"赵丽娟", "女", 1990, 6, 15, "0301", "济困", "三级护理", "一般", "张建国", "支气管哮喘", 3, 4000, 0, -9999, -9999, 0, -1},
};

const char* const kSurnames[] = {"孙", "周", "吴", "郑", "冯", "朱", "秦", "许", "何", "吕",
                                 "施", "曹", "严", "华", "金", "魏", "陶", "姜", "谢", "邹"};
const char* const kGivenMale[] = {"志刚", "建军", "国平", "卫东", "德明", "立新", "永刚", "海涛", "长青", "振华"};
const char* const kGivenFemale[] = {"桂英", "淑珍", "海燕", "红梅", "玉兰", "春花", "晓燕", "凤英", "丽华", "秀兰"};
const char* const kDiagnoses[] = {"肺部感染", "冠状动脉粥样硬化性心脏病", "2型糖尿病", "脑梗死",
                                  "高血压病2级", "慢性胃炎", "支气管扩张", "贫血"};

std::vector<PatientSpec> roster(const QDateTime& now, int count)
{
    std::vector<PatientSpec> list;
    for (int k = 0; k < count; ++k) {
        PatientSpec p;
        p.id = QStringLiteral("P%1").arg(k + 1, 4, 10, QLatin1Char('0'));
        p.bed = bedNo(bedIndexOf(k));
        int daysAgo;
        if (k < int(std::size(kFixed))) {
            const FixedPatient& f = kFixed[k];
            p.name = QString::fromUtf8(f.name);
            p.sex = QString::fromUtf8(f.sex);
            p.birth = QDate(f.y, f.m, f.d);
            p.dept = f.dept;
            p.chargeType = QString::fromUtf8(f.chargeType);
            p.nursingClass = QString::fromUtf8(f.nursing);
            p.condition = QString::fromUtf8(f.condition);
            p.doctor = QString::fromUtf8(f.doctor);
            p.diagnosis = QString::fromUtf8(f.diagnosis);
            daysAgo = f.daysAgo;
            p.targetValid = f.targetValid;
            p.settled = f.settled;
            p.alertLimit = f.alert;
            p.stopLimit = f.stop;
            p.usableMoney = f.usable;
            if (f.operatedDaysAgo >= 0)
                p.operated = QDateTime(now.date().addDays(-f.operatedDaysAgo), QTime(9, 30));
        } else {
            const bool male = k % 2 == 0;
            p.name = QString::fromUtf8(kSurnames[k % 20]) +
                     QString::fromUtf8(male ? kGivenMale[(k / 2) % 10] : kGivenFemale[(k / 2) % 10]);
            p.sex = male ? QStringLiteral("男") : QStringLiteral("女");
            p.birth = QDate(1938 + (k * 7) % 70, 1 + k % 12, 1 + (k * 3) % 28);
            p.dept = k % 2 == 0 ? QStringLiteral("0301") : QStringLiteral("0302");
            static const char* const types[] = {"自费", "城镇医保", "自费", "新合", "自费"};
            p.chargeType = QString::fromUtf8(types[k % 5]);
            static const char* const nursing[] = {"二级护理", "三级护理", "一级护理", "二级护理"};
            p.nursingClass = QString::fromUtf8(nursing[k % 4]);
            p.condition = k % 7 == 0 ? QStringLiteral("病重") : QStringLiteral("一般");
            p.doctor = k % 2 == 0 ? (k % 4 == 0 ? QStringLiteral("张建国") : QStringLiteral("李明"))
                                  : (k % 4 == 1 ? QStringLiteral("王芳") : QStringLiteral("赵强"));
            p.diagnosis = QString::fromUtf8(kDiagnoses[k % 8]);
            daysAgo = 1 + (k * 5) % 25;
            p.targetValid = 1500 + (k * 379) % 6000;
        }
        p.admitted = QDateTime(now.date().addDays(-daysAgo), QTime(9, (k % 6) * 10));
        list.push_back(p);
    }
    return list;
}

QString nurseOf(const PatientSpec& p, int k)
{
    if (k == 0)
        return Demo::OperatorName;
    return p.dept == QLatin1String("0301") ? QStringLiteral("刘娟") : QStringLiteral("陈静");
}

// Builds one order with the patient's defaults; callers adjust the rest.
struct OrderMaker
{
    const Catalogue& cat;
    const PatientSpec& p;
    QString nurse;
    std::vector<OrderSpec> orders;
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
        o.nurse = status == 1 ? QString() : nurse;
        o.performedBy = performingDept(letter);
        if (repeat == 1) {
            o.duration = 1;
            o.durationUnits = QStringLiteral("日");
        }
        orders.push_back(o);
        return orders.back();
    }
    // A sub-order under the last main order: same route, frequency and times.
    OrderSpec& sub(const QString& code, const QString& text)
    {
        OrderSpec o = orders.back();
        o.sub = o.sub + 1;
        o.code = code;
        o.text = text;
        o.lines.clear();
        orders.push_back(o);
        return orders.back();
    }
    void stop(OrderSpec& o, const QDateTime& at, const QString& doctor)
    {
        o.status = 3;
        o.stop = at;
        o.stopDoctor = doctor;
        o.stopNurse = nurse;
    }
    void cancel(OrderSpec& o, const QDateTime& at)
    {
        o.status = 4;
        o.stop = at;
        o.stopNurse = nurse;
    }
    void drug(OrderSpec& o, double dosage, const QString& unit, const QString& route, double dosePerUnit)
    {
        o.dosage = dosage;
        o.dosageUnit = unit;
        o.administration = route;
        o.dosePerUnit = dosePerUnit;
        o.performedBy = Demo::WestPharmacy;
    }
};

void infusionLines(const Catalogue& cat, OrderSpec& o)
{
    o.lines.push_back(cat.line("E", "E0001", 1));
    o.lines.push_back(cat.line("E", "E0007", 1));
}

QString nursingCode(const QString& nursingClass)
{
    if (nursingClass == QStringLiteral("特级护理"))
        return QStringLiteral("H0001");
    if (nursingClass == QStringLiteral("一级护理"))
        return QStringLiteral("H0002");
    if (nursingClass == QStringLiteral("二级护理"))
        return QStringLiteral("H0003");
    return QStringLiteral("H0004");
}

// How many times a day an order runs: 日 counter, 小时 24/interval, 分钟
// 1440/interval. A weekly order keeps its base quantity and runs on every
// seventh day.
double dailyFactor(const Frequency& f)
{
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
    for (OrderSpec& o : orders) {
        const double factor = dailyFactor(cat.frequency(o.frequency));
        for (OrderLine& l : o.lines)
            l.amount *= factor;
    }
}

// More orders of the usual shapes, until the patient has `wanted`: long-term
// and temporary ones of several classes in every status, each fourth
// long-term drug with a sub-order. They start today, so no night's charges
// hang on them.
void addLongStayOrders(OrderMaker& m, const Catalogue& cat, int wanted, const QDate& today)
{
    struct Shape
    {
        int repeat;
        const char* letter;
        const char* code;
        const char* text;
        const char* freq;
        int status;
        const char* itemSpec;  // the drug's package, which names its price row
    };
    static const Shape shapes[] = {
        {0, "A", "Y0004", "5%葡萄糖注射液 500ml", "qd", 2, "500ml"}, {1, "C", "C0001", "血常规", "st", 3, ""},
        {0, "E", "E0005", "持续低流量吸氧", "qd", 3, "鼻导管"},      {1, "D", "D0002", "心电图", "st", 1, ""},
        {0, "A", "Y0006", "硝苯地平片 10mg", "tid", 1, "10mg*100片"}, {1, "E", "E0006", "导尿", "st", 4, ""},
        {0, "H", "H0002", "一级护理", "qd", 4, ""},                  {1, "A", "Y0007", "地西泮注射液 10mg", "st", 2, "2ml:10mg"},
    };
    for (int i = 0; int(m.orders.size()) < wanted; ++i) {
        const Shape& s = shapes[size_t(i) % std::size(shapes)];
        const QDateTime start(today, QTime(0, 0).addSecs((i * 37) % 86400));
        OrderSpec& o = m.add(s.repeat, QString::fromLatin1(s.letter), QString::fromLatin1(s.code),
                             QString::fromUtf8(s.text), start, s.status, QString::fromLatin1(s.freq));
        if (o.classLetter == QLatin1String("A"))
            m.drug(o, 1, QStringLiteral("支"), QStringLiteral("静脉滴注"), 1);
        o.lines.push_back(cat.line(o.classLetter, o.code, 1, QString::fromUtf8(s.itemSpec)));
        if (o.status == 3)
            m.stop(o, start.addSecs(3600), m.p.doctor);
        else if (o.status == 4)
            m.cancel(o, start.addSecs(1800));
        if (s.repeat == 0 && o.classLetter == QLatin1String("A") && i % 4 == 0 && int(m.orders.size()) < wanted) {
            OrderSpec& pen = m.sub(QStringLiteral("Y0001"), QStringLiteral("青霉素 80万U"));
            pen.dosage = 160;
            pen.dosageUnit = QStringLiteral("万U");
            pen.dosePerUnit = 80;
            pen.lines.push_back(cat.line(QStringLiteral("A"), QStringLiteral("Y0001"), 2, QStringLiteral("80万U")));
        }
    }
}

std::vector<OrderSpec> ordersFor(const Catalogue& cat, const PatientSpec& p, int k, const QDateTime& now,
                                 int wanted)
{
    OrderMaker m{cat, p, nurseOf(p, k), {}, 0};
    const QDateTime a = p.admitted;
    const QDate today = now.date();
    auto todayAt = [&](int h, int min) { return QDateTime(today, QTime(h, min)); };
    auto dayAt = [&](int daysAgo, int h, int min) { return QDateTime(today.addDays(-daysAgo), QTime(h, min)); };

    // Nursing and diet for everyone.
    const QString nCode = nursingCode(p.nursingClass);
    m.add(0, "H", nCode, p.nursingClass, a.addSecs(3600), 2, "qd").lines.push_back(cat.line("H", nCode, 1));
    const QString diet = k == 1 ? QStringLiteral("I0003") : (k % 5 == 4 ? QStringLiteral("I0002") : QStringLiteral("I0001"));
    m.add(0, "I", diet, cat.price("I", diet).name, a.addSecs(3600), 2, "qd").lines.push_back(cat.line("I", diet, 1));

    if (k == 0) {
        // Every class and every status, a main order with a sub-order,
        // today's new and stopped orders, a self-brought drug, an
        // antibacterial that was stopped.
        OrderSpec& saline = m.add(0, "A", "Y0003", "0.9%氯化钠注射液 250ml", a.addSecs(2 * 3600), 2, "bid");
        m.drug(saline, 250, "ml", "静脉滴注", 250);
        saline.performSchedule = "08-20";
        saline.lines.push_back(cat.line("A", "Y0003", 1, "250ml"));
        infusionLines(cat, saline);
        OrderSpec& pen = m.sub("Y0001", "青霉素 80万U");
        pen.dosage = 160;
        pen.dosageUnit = "万U";
        pen.dosePerUnit = 80;
        pen.lines.push_back(cat.line("A", "Y0001", 2, "80万U"));

        OrderSpec& ceft = m.add(0, "A", "Y0002", "头孢曲松钠 1g", a.addSecs(2 * 3600), 2, "qd");
        m.drug(ceft, 2, "g", "静脉滴注", 1);
        ceft.lines.push_back(cat.line("A", "Y0002", 2, "1g"));
        infusionLines(cat, ceft);
        m.stop(ceft, todayAt(8, 0), p.doctor);

        OrderSpec& nif = m.add(0, "A", "Y0006", "硝苯地平片 10mg", todayAt(9, 30), 1, "tid");
        m.drug(nif, 10, "mg", "口服", 10);
        nif.performSchedule = "08-12-16";
        nif.lines.push_back(cat.line("A", "Y0006", 1, "10mg*100片"));

        OrderSpec& oxy = m.add(0, "E", "E0005", "持续低流量吸氧", a.addSecs(3 * 3600), 2, "qd");
        oxy.billingAttr = 3;
        oxy.lines.push_back(cat.line("E", "E0005", 1, "鼻导管"));
        m.cancel(oxy, dayAt(1, 15, 0));

        m.add(1, "C", "C0001", "血常规", a.addSecs(3600), 3, "st").lines.push_back(cat.line("C", "C0001", 1));
        OrderSpec& panel = m.add(1, "C", "C9001", "生化全套", todayAt(8, 10), 1, "st");
        for (const char* code : {"C0002", "C0004", "C0003"})
            panel.lines.push_back(cat.line("C", code, 1));
        m.add(1, "D", "D0001", "胸部正位片", dayAt(1, 10, 0), 2, "st").lines.push_back(cat.line("D", "D0001", 1));
        OrderSpec& cath = m.add(1, "E", "E0006", "导尿", dayAt(2, 11, 0), 1, "st");
        cath.lines.push_back(cat.line("E", "E0006", 1));
        m.cancel(cath, dayAt(2, 11, 30));
        m.add(1, "F", "F0002", "清创缝合术", dayAt(3, 14, 0), 3, "st").lines.push_back(cat.line("F", "F0002", 1));
        OrderSpec& diaz = m.add(1, "A", "Y0007", "地西泮注射液 10mg", dayAt(2, 22, 0), 3, "st");
        m.drug(diaz, 10, "mg", "肌肉注射", 10);
        diaz.lines.push_back(cat.line("A", "Y0007", 1, "2ml:10mg"));
        diaz.lines.push_back(cat.line("E", "E0002", 1));
        OrderSpec& amox = m.add(0, "A", "Y0005", "阿莫西林胶囊 0.25g", a.addSecs(4 * 3600), 2, "tid");
        m.drug(amox, 0.5, "g", "口服", 0.25);
        amox.billingAttr = 2;  // the patient brought his own
        amox.freqDetail = "饭后服";
        m.add(1, "Z", "QT003", "病历工本费", a.addSecs(3600), 3, "st").lines.push_back(cat.line("Z", "QT003", 1));
    } else {
        OrderSpec& glu = m.add(0, "A", "Y0004", "5%葡萄糖注射液 500ml", a.addSecs(2 * 3600), 2, "qd");
        m.drug(glu, 500, "ml", "静脉滴注", 500);
        glu.performSchedule = "08";
        glu.lines.push_back(cat.line("A", "Y0004", 1, "500ml"));
        infusionLines(cat, glu);
        if (k % 2 == 1) {
            OrderSpec& pen = m.sub("Y0001", "青霉素 160万U");
            pen.dosage = 160;
            pen.dosageUnit = "万U";
            pen.dosePerUnit = 160;
            pen.lines.push_back(cat.line("A", "Y0001", 1, "160万U"));
        }
        m.add(1, "C", "C0001", "血常规", a.addSecs(3600), 3, "st").lines.push_back(cat.line("C", "C0001", 1));

        if (k == 1) {
            OrderSpec& ins = m.add(0, "A", "Y0010", "胰岛素注射液 8U", a.addSecs(5 * 3600), 2, "qd");
            m.drug(ins, 8, "U", "皮下注射", 400);
            ins.freqDetail = "早餐前30分钟";
            ins.xzyy = 1;  // insured patient, paid by herself
            ins.lines.push_back(cat.line("A", "Y0010", 1, "10ml:400U"));
            m.add(1, "C", "C0003", "血糖", todayAt(6, 30), 1, "st").lines.push_back(cat.line("C", "C0003", 1));
        } else if (k == 2) {
            m.add(1, "F", "F0001", "阑尾切除术", p.operated, 3, "st").lines.push_back(cat.line("F", "F0001", 1));
            OrderSpec& ceft = m.add(0, "A", "Y0002", "头孢曲松钠 1g", p.operated.addSecs(-3600), 2, "bid");
            m.drug(ceft, 2, "g", "静脉滴注", 1);
            ceft.lines.push_back(cat.line("A", "Y0002", 2, "1g"));
            infusionLines(cat, ceft);
            m.stop(ceft, todayAt(7, 30), p.doctor);
        } else if (k == 3) {
            m.add(0, "E", "E0005", "持续低流量吸氧", a.addSecs(3600), 2, "qd")
                .lines.push_back(cat.line("E", "E0005", 1, "鼻导管"));
        } else if (k == 5) {
            m.add(1, "Z", "Z0001", "今日出院", todayAt(9, 0), 2, "st").billingAttr = 3;
        } else if (k >= 8 && k % 3 == 0) {
            m.add(1, "D", "D0002", "心电图", todayAt(8, k % 60), 1, "st").lines.push_back(cat.line("D", "D0002", 1));
        }
    }
    addLongStayOrders(m, cat, wanted, today);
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
    b.costs = item.price * amount;
    b.charges = b.costs * cat.feeRate(p.chargeType, item);
    b.operatorNo = operatorNo;
    b.time = time;
    b.inpClass = cat.inpClass(item);
    return b;
}

std::vector<BillLine> billsFor(const Catalogue& cat, const PatientSpec& p, int k,
                               const std::vector<OrderSpec>& orders, const QDateTime& now,
                               int rowsWanted)
{
    std::vector<BillLine> bills;
    const QDate yesterday = now.date().addDays(-1);
    const QString nurse = nurseOf(p, k);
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
        auto charge = [&](const QDateTime& at) {
            for (const BillLine& line : lines) {
                bills.push_back(line);
                bills.back().time = at;
            }
        };
        if (o.repeat == 1) {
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
    for (QDate d = p.admitted.date(); d <= yesterday; d = d.addDays(1))
        bills.push_back(billLine(cat, p, bed, 1, QDateTime(d, QTime(23, 55)), Demo::OperatorName, Demo::WardCode));

    // More lines of the same shapes for a scaled store, spread over the stay.
    // The first patient's reversal line (below) counts towards the number.
    if (k == 0)
        --rowsWanted;
    if (int(bills.size()) < rowsWanted) {
        static const char* const fillers[][3] = {
            {"C", "C0001", ""}, {"C", "C0003", ""}, {"D", "D0002", ""}, {"E", "E0002", ""},
            {"E", "E0003", ""}, {"E", "E0004", ""}, {"E", "E0009", ""}, {"H", "H0003", ""},
            {"I", "I0001", ""}, {"Z", "QT002", ""},
        };
        std::vector<const PriceItem*> pool;
        for (auto& f : fillers)
            pool.push_back(&cat.price(f[0], f[1], f[2]));
        for (const PriceItem& item : cat.prices)
            if (item.code.startsWith('X'))
                pool.push_back(&item);
        const qint64 stayDays = std::max<qint64>(1, p.admitted.date().daysTo(now.date()));
        for (int j = 0; int(bills.size()) < rowsWanted; ++j) {
            const PriceItem& item = *pool[size_t(j) % pool.size()];
            const QDateTime at(p.admitted.date().addDays(j % stayDays), QTime(10, 0).addSecs((j * 7) % 36000));
            bills.push_back(billLine(cat, p, item, 1, at, nurse, performingDept(item.itemClass)));
        }
    }

    std::stable_sort(bills.begin(), bills.end(),
                     [](const BillLine& x, const BillLine& y) { return x.time < y.time; });
    qint64 n = 0;
    for (BillLine& b : bills)
        b.itemNo = ++n;

    if (k == 0) {
        // A saline bottle sent back: the line is red-reversed by a line of
        // the negative amount; each names the other.
        for (BillLine& b : bills) {
            if (b.code == QLatin1String("Y0003") && b.orderNo > 0) {
                BillLine r = b;
                r.itemNo = ++n;
                r.redNo = b.itemNo;
                r.amount = -b.amount;
                r.costs = -b.costs;
                r.charges = -b.charges;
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

QString fmtDay(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd"));
}

void insertTemplates(Connection& c, const Catalogue& cat, const QDateTime& now)
{
    RowInserter masters(c, "ordadm.mise_ord_master", {"MisOrdTempNo", "mise_name", "input_code", "ward_code"});
    RowInserter orders(c, "ordadm.miseOrders",
                       {"MisOrdTempNo", "order_no", "order_sub_no", "repeat_indicator", "order_class",
                        "order_text", "dosage", "dosage_unit", "administration", "frequency", "order_code",
                        "freq_counter", "freq_interval", "freq_interval_units", "freq_detail",
                        "perform_schedule", "duration", "duration_units", "billing_attr", "performed_by",
                        "dose_per_unit", "start_time", "enter_date_time", "doctor", "ordered_by"});
    RowInserter costs(c, "ordadm.mise_order_costs",
                      {"MisOrdTempNo", "order_no", "order_sub_no", "item_no", "item_class", "item_code",
                       "item_name", "item_spec", "item_unit", "amount", "price", "charge_flag"});
    const QDateTime made(now.date().addDays(-30), QTime(10, 0));

    struct T
    {
        QString no, name, input;
        std::vector<OrderSpec> orders;
    };
    PatientSpec none;
    none.doctor = QStringLiteral("mp");
    none.dept = Demo::Dept1;
    std::vector<T> templates;
    {
        OrderMaker m{cat, none, QString(), {}, 0};
        m.add(0, "H", "H0003", "二级护理", made, 1, "qd").lines.push_back(cat.line("H", "H0003", 1));
        OrderSpec& saline = m.add(0, "A", "Y0003", "0.9%氯化钠注射液 250ml", made, 1, "bid");
        m.drug(saline, 250, "ml", "静脉滴注", 250);
        saline.lines.push_back(cat.line("A", "Y0003", 1, "250ml"));
        infusionLines(cat, saline);
        OrderSpec& pen = m.sub("Y0001", "青霉素 160万U");
        pen.dosage = 160;
        pen.dosageUnit = "万U";
        pen.dosePerUnit = 160;
        pen.lines.push_back(cat.line("A", "Y0001", 1, "160万U"));
        m.add(1, "C", "C0001", "血常规", made, 1, "st").lines.push_back(cat.line("C", "C0001", 1));
        m.add(1, "D", "D0001", "胸部正位片", made, 1, "st").lines.push_back(cat.line("D", "D0001", 1));
        templates.push_back({"1", "肺炎常规", "FYCG", m.orders});
    }
    {
        OrderMaker m{cat, none, QString(), {}, 0};
        m.add(0, "I", "I0003", "糖尿病饮食", made, 1, "qd").lines.push_back(cat.line("I", "I0003", 1));
        m.add(1, "C", "C0003", "血糖", made, 1, "st").lines.push_back(cat.line("C", "C0003", 1));
        OrderSpec& ins = m.add(0, "A", "Y0010", "胰岛素注射液 8U", made, 1, "qd");
        m.drug(ins, 8, "U", "皮下注射", 400);
        ins.lines.push_back(cat.line("A", "Y0010", 1, "10ml:400U"));
        templates.push_back({"2", "糖尿病常规", "TNBCG", m.orders});
    }
    {
        OrderMaker m{cat, none, QString(), {}, 0};
        m.add(0, "H", "H0002", "一级护理", made, 1, "qd").lines.push_back(cat.line("H", "H0002", 1));
        m.add(0, "E", "E0005", "持续低流量吸氧", made, 1, "qd").lines.push_back(cat.line("E", "E0005", 1, "鼻导管"));
        OrderSpec& ceft = m.add(0, "A", "Y0002", "头孢曲松钠 1g", made, 1, "bid");
        m.drug(ceft, 2, "g", "静脉滴注", 1);
        ceft.lines.push_back(cat.line("A", "Y0002", 2, "1g"));
        infusionLines(cat, ceft);
        templates.push_back({"12", "术后常规", "SHCG", m.orders});
    }
    for (T& t : templates)
        scaleLinesToOneDay(cat, t.orders);
    for (const T& t : templates) {
        masters.add({t.no, t.name, t.input, Demo::WardCode});
        for (const OrderSpec& o : t.orders) {
            const Frequency& f = cat.frequency(o.frequency);
            orders.add({t.no, o.no, o.sub, o.repeat, orderClassName(o.classLetter), o.text, o.dosage,
                        o.dosageUnit, o.administration, o.frequency, o.code, f.counter, f.interval, f.units,
                        o.freqDetail, o.performSchedule, o.duration, o.durationUnits, o.billingAttr,
                        o.performedBy, o.dosePerUnit, dt(o.start), dt(o.start), QStringLiteral("mp"),
                        Demo::Dept1});
            int line = 0;
            for (const OrderLine& l : o.lines)
                costs.add({t.no, o.no, o.sub, ++line, l.itemClass, l.code, l.name, l.itemSpec, l.unit, l.amount,
                           money(l.price), "0"});
        }
    }
    masters.flush();
    orders.flush();
    costs.flush();

    // Items of the ward's charge-sheet templates.
    RowInserter td(c, "hiscomm.templet_detail",
                   {"templeno", "item_no", "item_class", "item_code", "item_name", "item_spec", "item_unit",
                    "amount", "price", "performed"});
    auto detail = [&](const char* no, int n, const OrderLine& l) {
        td.add({no, n, l.itemClass, l.code, l.name, l.itemSpec, l.unit, l.amount, money(l.price),
                performingDept(l.itemClass)});
    };
    detail("1", 1, cat.line("E", "E0001", 1));
    detail("1", 2, cat.line("E", "E0007", 1));
    detail("1", 3, cat.line("A", "Y0003", 1, "250ml"));
    detail("2", 1, cat.line("C", "C0001", 1));
    detail("2", 2, cat.line("C", "C0002", 1));
    detail("2", 3, cat.line("D", "D0001", 1));
    detail("2", 4, cat.line("D", "D0002", 1));
    td.flush();
}

}  // namespace

void insertPatients(Connection& c, const Catalogue& cat, const QDateTime& now, const DemoScale& scale)
{
    const int patients = std::max(0, scale.patients);
    const int beds = std::max(scale.beds, patients + 1);
    const std::vector<PatientSpec> list = roster(now, patients);
    const QDate today = now.date();
    auto has = [&](int k) { return k < patients; };

    {
        RowInserter r(c, "inpadm.bed_rec", {"ward_code", "bed_no", "serial_no", "unit", "action"});
        for (int b = 0; b < beds; ++b)
            r.add({Demo::WardCode, bedNo(b), b + 1, b < 15 ? QStringLiteral("A区") : QStringLiteral("B区"), ""});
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
        master.add({p.id, p.name, p.sex, dt(p.birth), QStringLiteral("MR%1").arg(k + 1, 6, 10, QLatin1Char('0')),
                    QStringLiteral("C%1").arg(20000000 + k + 1)});

        const std::vector<OrderSpec> os =
            ordersFor(cat, p, k, now, k + 1 == patients / 2 ? scale.ordersOfMiddlePatient : 0);
        const std::vector<BillLine> bs = billsFor(cat, p, k, os, now, scale.billRowsPerPatient);

        Currency total;
        std::map<std::pair<int, int>, Currency> billedPerOrder;
        for (const BillLine& b : bs) {
            total += b.charges;
            if (b.orderNo > 0)
                billedPerOrder[{b.orderNo, b.orderSubNo}] += b.costs;
            bills.add({p.id, 1, b.itemNo, b.itemClass, b.name, b.code, b.itemSpec, b.amount, b.unit, b.orderedBy,
                       b.performedBy, money(b.costs), money(b.charges), b.operatorNo, dt(b.time), b.inpClass,
                       b.rcptNo, b.redNo, b.orderNo, b.orderSubNo, money(b.price)});
        }

        for (const OrderSpec& o : os) {
            const Frequency& f = cat.frequency(o.frequency);
            orders.add({p.id, 1, o.no, o.sub, o.repeat, orderClassName(o.classLetter), o.text, o.code, o.dosage,
                        o.dosageUnit, o.administration, o.frequency, o.freqDetail, dt(o.start),
                        dt(o.stop.isValid() ? o.stop : zeroDate()), o.status, o.billingAttr,
                        money(billedPerOrder[{o.no, o.sub}]), "", o.stopNurse, dt(o.start.addSecs(-300)), p.dept,
                        o.xzyy, o.doctor, o.nurse, o.stopDoctor, o.duration, o.durationUnits, f.counter,
                        f.interval, f.units, o.performSchedule, o.performedBy, o.dosePerUnit,
                        dt(o.start.addSecs(-600))});
            int line = 0;
            for (const OrderLine& l : o.lines)
                orderCosts.add({p.id, 1, o.no, o.sub, ++line, l.itemClass, l.code, l.name, l.itemSpec, l.unit,
                                l.amount, money(l.price), "0"});
        }

        // Prepayments come in whole hundreds, so the valid money lands within
        // a hundred above the wanted amount: far above the limits, between
        // them, or below the minimum, as the patient is meant to be.
        const qint64 hundred = 100 * Currency::Scale;
        const qint64 want = total.raw() + qint64(p.targetValid) * Currency::Scale;
        qint64 prepay = (want / hundred + ((want % hundred) > 0 ? 1 : 0)) * hundred;
        prepay = std::max<qint64>(prepay, 0);
        inHospital.add({p.id, 1, Demo::WardCode, p.bed, p.dept, dt(p.admitted), p.diagnosis, p.nursingClass,
                        p.condition, p.doctor, dt(p.operated.isValid() ? p.operated : zeroDate()), p.chargeType,
                        money(Currency::fromRaw(prepay)), money(total), money(Currency(p.usableMoney)), p.settled,
                        money(Currency(p.alertLimit)), money(Currency(p.stopLimit))});
    }
    master.flush();
    inHospital.flush();
    orders.flush();
    orderCosts.flush();
    bills.flush();

    insertTemplates(c, cat, now);

    auto patient = [&](int k) -> const PatientSpec& { return list[size_t(k)]; };

    // Discharge ordered.
    if (has(5)) {
        RowInserter r(c, "ordadm.pre_discharged_pats", {"patient_id", "visit_id", "discharge_order_time", "doctor"});
        r.add({patient(5).id, 1, dt(QDateTime(today, QTime(9, 0))), patient(5).doctor});
        r.flush();
    }

    // Order-sheet lines already printed for the first patient's long-term sheet.
    if (has(0)) {
        RowInserter r(c, "ordadm.order_print_record",
                      {"patient_id", "visit_id", "sheet_type", "line_no", "order_no", "order_sub_no", "order_text",
                       "print_date", "print_mark", "mark1", "mark2", "mark3"});
        const QVariant printed = dt(today.addDays(-1));
        r.add({patient(0).id, 1, 0, 1, 1, 1, patient(0).nursingClass, printed, 0.0, "0", "0", "0"});
        r.add({patient(0).id, 1, 0, 2, 2, 1, "普食", printed, 0.0, "0", "0", "0"});
        r.add({patient(0).id, 1, 0, 3, 3, 1, "0.9%氯化钠注射液 250ml", printed, 0.0, "0", "0", "0"});
        r.add({patient(0).id, 1, 0, 4, 3, 2, "青霉素 80万U", printed, 0.0, "0", "0", "0"});
        r.flush();
    }

    // Perioperative antibacterial register of the operated patient.
    if (has(2)) {
        const PatientSpec& p = patient(2);
        RowInserter r(c, "ordadm.SSQYFXKJYW",
                      {"ItemNO", "PatientID", "VisitID", "Name", "BedNO", "Surger", "SDate", "EDate", "PhamName",
                       "Dose", "Frequency", "CXSJ", "CXR", "YHQK", "BZ", "PhamCode", "DeptCode"});
        r.add({1, p.id, 1, p.name, p.bed, "阑尾切除术", dt(p.operated.addSecs(-3600)),
               dt(QDateTime(today, QTime(7, 30))), "头孢曲松钠", "2g", "bid",
               dt(QDateTime(QDate(1900, 1, 1), QTime(0, 0))), "", "愈合", "", "Y0002", p.dept});
        r.flush();
    }

    // Insurance registration and diagnoses of the insured patient (visit key
    // = patient id followed by the visit number).
    if (has(1)) {
        const PatientSpec& p = patient(1);
        const QString visitKey = p.id + QStringLiteral("1");
        RowInserter j(c, "medrec.ZNSF_JBXX",
                      {"AKC190", "AKC191", "AAC003", "AAC004", "AAC006", "AAC017", "AAC002", "AAA028", "AAE141",
                       "AAE140", "AKC021", "AKC194", "AAE030", "AAE031", "AKA130", "AAZ532", "AAE376", "AAZ307",
                       "AAE386", "AAZ263", "AAZ570", "APE150"});
        j.add({visitKey, "ZY" + p.id, p.name, "2", fmtDay(p.birth), "01", "ID" + p.id, "001", "01", "310", "11",
               fmtDay(p.admitted.date()), fmtDay(p.admitted.date()), "", "21", "", "", "", "内科一", "D002",
               "", ""});
        j.flush();
        RowInserter d(c, "medrec.ZNSF_ZDXX",
                      {"AKC190", "row_no", "AKA174", "AKA015", "AKA120", "AKA121", "AAZ263", "AAC003", "AKA016",
                       "AKA019"});
        d.add({visitKey, 1, "1", "1", "E11.900", "2型糖尿病", "D002", "李明", "1", fmtDay(p.admitted.date())});
        d.add({visitKey, 2, "2", "1", "I10.x00", "高血压", "D002", "李明", "0", fmtDay(p.admitted.date())});
        d.flush();
    }

    // Examinations: reported ward cases, one not yet final, one out-patient
    // and one of a patient who has left (listed without a bed).
    {
        RowInserter a(c, "exam.exam_appoints",
                      {"exam_no", "patient_id", "visit_id", "report_date", "perform_flag", "patient_source",
                       "req_dept", "name", "sex", "birth_date", "exam_sub_class"});
        RowInserter r(c, "exam.exam_report",
                      {"exam_no", "result_date", "result_status", "exam_para", "reporter", "JSRName", "Memo"});
        struct E
        {
            const char* no;
            int patient;  // -1 out-patient, -2 left the hospital
            int daysAgo, hour;
            const char* source;
            const char* item;
            const char* status;
            const char* para;
        };
        const E exams[] = {
            {"E0001", 0, 1, 10, "病房", "胸部正位片", "D", "右下肺野见片状模糊影，考虑肺炎"},
            {"E0002", 2, 0, 8, "病房", "腹部B超", "E", "阑尾区未见明显积液"},
            {"E0003", 1, 1, 9, "病房", "心电图", "C", "窦性心律"},
            {"E0004", -1, 0, 11, "门诊", "胸部正位片", "D", "心肺未见明显异常"},
            {"E0005", -2, 1, 15, "病房", "腹部B超", "D", "肝胆胰脾未见异常"},
        };
        for (const E& e : exams) {
            if (e.patient >= 0 && !has(e.patient))
                continue;
            QString id, name, sex, dept = Demo::Dept1;
            QDate birth(1970, 1, 1);
            if (e.patient >= 0) {
                const PatientSpec& p = patient(e.patient);
                id = p.id, name = p.name, sex = p.sex, birth = p.birth, dept = p.dept;
            } else if (e.patient == -1) {
                id = "P9001", name = "郑小燕", sex = "女", birth = QDate(1988, 4, 2);
            } else {
                id = "P9002", name = "冯大海", sex = "男", birth = QDate(1951, 9, 9);
            }
            const QDateTime reported(today.addDays(-e.daysAgo), QTime(e.hour, 0));
            a.add({e.no, id, 1, dt(reported), "1", QString::fromUtf8(e.source), dept, name, sex, dt(birth),
                   QString::fromUtf8(e.item)});
            const QString receiver = e.patient >= 0 ? nurseOf(patient(e.patient), e.patient) : QStringLiteral("刘娟");
            const QString doctor = e.patient >= 0 ? patient(e.patient).doctor : QStringLiteral("张建国");
            r.add({e.no, dt(reported.addSecs(5400)), e.status, QString::fromUtf8(e.para), "钱勇", receiver,
                   QStringLiteral("已通知%1 %2").arg(doctor, reported.addSecs(6000).toString("MM-dd HH:mm"))});
        }
        a.flush();
        r.flush();
    }

    // Laboratory: critical values of the ward's patients and cases the
    // query must leave out (out-patient kind 1, a normal value, an item
    // without a warning range).
    {
        RowInserter pats(c, "lab_db.UT_Check_Patient",
                         {"date_test", "ybh", "patient_code", "name", "sex", "age", "age_flag", "clinic_zd",
                          "require_bq", "checker", "remark_info", "patient_kind", "date_report", "require_doctor",
                          "require_bm", "bed_no", "reporter", "kind"});
        RowInserter results(c, "lab_db.UT_Check_Result",
                            {"test_date", "ybh", "item_code", "test_value", "test_value2", "text_range",
                             "text_danwei", "text_note", "code_standart", "out_order"});
        RowInserter msgs(c, "lab_db.ut_system_message",
                         {"date_send", "ybh", "reader", "read_time", "read_jsj", "flag_level"});
        struct S
        {
            int patient;  // -1 out-patient
            int daysAgo, hour;
            const char* ybh;
            int kind;
            bool ageKnown;
            bool read;
            std::vector<std::pair<const char*, double>> values;
        };
        const S samples[] = {
            {0, 1, 7, "SH0001", 2, true, true, {{"K", 6.8}, {"NA", 138}}},
            {1, 0, 7, "SH0002", 8, true, true, {{"GLU", 1.9}}},
            {3, 1, 8, "XC0001", 2, false, true, {{"HGB", 45}, {"PLT", 150}}},
            {-1, 0, 9, "SH0003", 1, true, true, {{"K", 7.0}}},
            {4, 0, 8, "SH0004", 2, true, false, {{"GLU", 25.6}, {"K", 4.2}}},
        };
        for (const S& s : samples) {
            if (s.patient >= 0 && !has(s.patient))
                continue;
            const QDateTime tested(today.addDays(-s.daysAgo), QTime(s.hour, 30));
            QString id = "P9001", name = "郑小燕", sex = "2", dept = Demo::Dept1, bed, diag = "咳嗽";
            QVariant age = 36;
            if (s.patient >= 0) {
                const PatientSpec& p = patient(s.patient);
                id = p.id, name = p.name, sex = p.sex == QStringLiteral("男") ? "1" : "2", dept = p.dept,
                bed = p.bed, diag = p.diagnosis;
                age = today.year() - p.birth.year();
            }
            pats.add({dt(tested), s.ybh, id, name, sex, s.ageKnown ? age : QVariant(), "岁", diag, Demo::WardCode,
                      "李检", "", s.kind, dt(tested.addSecs(5400)),
                      s.patient >= 0 ? patient(s.patient).doctor : QStringLiteral("张建国"), dept, bed, "李检",
                      QString::number(s.kind)});
            int order = 0;
            for (auto& [item, value] : s.values)
                results.add({dt(tested), s.ybh, item, value, "", "", "mmol/L", "", "", ++order});
            const QString reader = s.patient >= 0 ? nurseOf(patient(s.patient), s.patient) : QStringLiteral("刘娟");
            msgs.add({dt(tested), s.ybh, s.read ? reader : QString(),
                      s.read ? dt(tested.addSecs(6000)) : QVariant(), s.read ? "NURSE-PC" : "", "2"});
        }
        pats.flush();
        results.flush();
        msgs.flush();
        if (has(0)) {
            const QDateTime tested(today.addDays(-1), QTime(7, 30));
            RowInserter again(c, "lab_db.ut_check_result_again",
                              {"test_date", "ybh", "item_code", "again_times", "test_value", "test_value2"});
            again.add({dt(tested), "SH0001", "K", 1, 6.6, ""});
            again.flush();
            RowInserter other(c, "lab_db.ut_check_result_other",
                              {"test_date", "ybh", "item_code", "value2", "rq", "value4", "value5"});
            other.add({dt(tested), "SH0001", "K", Demo::OperatorName, dt(tested.addSecs(6000)), "李检", "8001"});
            other.flush();
        }
    }

    // Dispensed prescriptions: a western one and a Chinese-medicine one.
    {
        RowInserter m(c, "phamstorenew.presc_master",
                      {"presc_no", "patient_id", "visit_id", "presc_date", "presc_kind", "order_doctor",
                       "repetition", "zyzz", "zyyf", "dispensary", "dept_code"});
        RowInserter d(c, "phamstorenew.presc_detail",
                      {"presc_no", "item_no", "pham_code", "pham_spec", "pham_name", "package_spec",
                       "package_unit", "quantity", "charges", "dosage", "frequency"});
        if (has(0)) {
            const PatientSpec& p = patient(0);
            m.add({"100001", p.id, 1, dt(QDateTime(today.addDays(-1), QTime(10, 0))), "0", p.doctor, 1, "", "",
                   Demo::WestPharmacy, p.dept});
            d.add({"100001", 1, "Y0005", "0.25g*24粒", "阿莫西林胶囊", "0.25g*24粒", "盒", 2, money(yuan(7.20)),
                   "0.5g", "tid"});
            d.add({"100001", 2, "Y0006", "10mg*100片", "硝苯地平片", "10mg*100片", "瓶", 1, money(yuan(5.00)),
                   "10mg", "tid"});
        }
        if (has(1)) {
            const PatientSpec& p = patient(1);
            m.add({"100002", p.id, 1, dt(QDateTime(today, QTime(9, 0))), "1", p.doctor, 7, "气阴两虚",
                   "水煎服，日一剂，分两次温服", Demo::ChinesePharmacy, p.dept});
            d.add({"100002", 1, "ZC002", "10g*20袋", "板蓝根颗粒", "10g*20袋", "包", 1, money(yuan(15.00)), "10g",
                   "bid"});
            d.add({"100002", 2, "ZC001", "27mg*180丸", "复方丹参滴丸", "27mg*180丸", "瓶", 1,
                   money(yuan(25.20)), "270mg", "tid"});
        }
        m.flush();
        d.flush();
    }
}

}  // namespace DemoData
