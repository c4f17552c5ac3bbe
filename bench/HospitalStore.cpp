/*
 * Builds, names and opens the demo hospital stores the benchmarks read, and tops up the pharmacy,
 * examination and laboratory rows the store generator does not write. scale() reads the size asked
 * in NUVAREL_BENCH_SCALE, folder() turns a scale into a directory, and open() opens that directory
 * through StoreFolder, handing it a builder that creates the schema and fills it with
 * buildDemoHospital at the fixed moment now(). pharmacyRows() derives from the number of beds how
 * many drugs, stock lines, examinations and samples a store should hold. ensurePharmacyRows()
 * compares those counts with the rows present and rewrites only the sets that differ, in one
 * transaction.
 */
#include "HospitalStore.h"
#include "BuildPaths.h"

#include "db/Connection.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "db/StoreFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace HospitalStore {

// A fixed moment rather than the clock, so a store built on any day holds the same dates and ages,
// and the month of examinations and samples ends at the same point.
QDateTime now()
{
    return QDateTime(QDate(2024, 3, 5), QTime(10, 0));
}

DemoScale scale()
{
    // Unset or "hospital" gives the full size, "small" a tenth of its beds, patients and items;
    // anything else must be four or five comma-separated numbers, e.g. "200,150,1000,20", where
    // orders stay 0 because values starts zeroed.
    const QString asked = qEnvironmentVariable("NUVAREL_BENCH_SCALE").trimmed().toLower();
    DemoScale s;
    if (asked.isEmpty() || asked == QLatin1String("hospital")) {
        s.beds = 1000;
        s.patients = 990;
        s.priceItems = 50000;
        s.billRowsPerPatient = 1011;
        s.ordersOfMiddlePatient = 2000;
        return s;
    }
    if (asked == QLatin1String("small")) {
        s.beds = 100;
        s.patients = 90;
        s.priceItems = 5000;
        s.billRowsPerPatient = 1011;
        s.ordersOfMiddlePatient = 2000;
        return s;
    }
    const QStringList parts = asked.split(QLatin1Char(','));
    // Any count other than four or five parts, or the first part that is not a number, clears ok
    // and stops the loop, and the run exits with status 2.
    bool ok = parts.size() == 4 || parts.size() == 5;
    int values[5] = {};
    for (int i = 0; ok && i < int(parts.size()); ++i)
        values[i] = parts[i].trimmed().toInt(&ok);
    if (!ok || values[0] < 1 || values[1] < 0 || values[2] < 0 || values[3] < 0 || values[4] < 0) {
        std::fprintf(stderr,
                     "NUVAREL_BENCH_SCALE: \"hospital\", \"small\" or beds,patients,items,lines[,orders]\n");
        std::exit(2);
    }
    s.beds = values[0];
    s.patients = values[1];
    s.priceItems = values[2];
    s.billRowsPerPatient = values[3];
    s.ordersOfMiddlePatient = values[4];
    return s;
}

// The beds shown are at least patients + 1, and the middle patient is P followed by patients / 2
// padded to four digits, at least 1: 990 patients give P0495, 1 patient gives P0001.
QString describe(const DemoScale& s)
{
    return QStringLiteral("%1 beds, %2 patients, %3 price items, %4 bill lines a patient, %5 orders of P%6")
        .arg(std::max(s.beds, s.patients + 1))
        .arg(s.patients)
        .arg(s.priceItems)
        .arg(s.billRowsPerPatient)
        .arg(s.ordersOfMiddlePatient)
        .arg(std::max(1, s.patients / 2), 4, 10, QLatin1Char('0'));
}

// Per the comment below, every fourth generated item is of class E, so about 50,000 of these items
// fall in that one price class.
DemoScale oneLongClass()
{
    DemoScale s;
    s.beds = 100;
    s.patients = 90;
    s.priceItems = 200000;  // every fourth generated item is of class E
    s.billRowsPerPatient = 10;
    s.ordersOfMiddlePatient = 0;
    return s;
}

// No price items and three patients, each with 100,000 bill lines, so a patient's bill is read
// without the rest of a hospital around it.
DemoScale oneLongBill()
{
    DemoScale s;
    s.beds = 4;
    s.patients = 3;
    s.priceItems = 0;
    s.billRowsPerPatient = 100000;
    s.ordersOfMiddlePatient = 0;
    return s;
}

// NUVAREL_BENCH_STORE replaces the folder only for the scale that was asked; the long-class and
// long-bill stores still get their own folder, e.g. store-100-90-200000-10-0 under the bench
// directory.
QString folder(const DemoScale& s)
{
    const DemoScale asked = scale();
    const bool isAsked = s.beds == asked.beds && s.patients == asked.patients && s.priceItems == asked.priceItems
                      && s.billRowsPerPatient == asked.billRowsPerPatient
                      && s.ordersOfMiddlePatient == asked.ordersOfMiddlePatient;
    const QString given = qEnvironmentVariable("NUVAREL_BENCH_STORE");
    if (!given.isEmpty() && isAsked)
        return given;
    return QDir(QString::fromUtf8(BuildPaths::benchDir))
        .filePath(QStringLiteral("store-%1-%2-%3-%4-%5")
                      .arg(s.beds)
                      .arg(s.patients)
                      .arg(s.priceItems)
                      .arg(s.billRowsPerPatient)
                      .arg(s.ordersOfMiddlePatient));
}

std::shared_ptr<SqliteConnection> open(const DemoScale& s)
{
    const QString where = folder(s);
    // Checked before opening only to say whether a build is about to start and how long it took.
    const bool present = QFileInfo::exists(QDir(where).filePath(QString::fromLatin1(StoreFolder::ReadyMark)));
    if (!present)
        std::fprintf(stderr, "Building the store (%s) in %s ...\n", qPrintable(describe(s)), qPrintable(where));
    QElapsedTimer timer;
    timer.start();
    // A store built by an older build gets the tables added since, as the
    // program's own store does at its start.
    auto store = StoreFolder::open(
        where,
        [&s](Connection& c) {
            Schema::create(c);
            buildDemoHospital(c, now(), s);
        },
        {Schema::isOlder, Schema::upgrade});
    if (!present)
        std::fprintf(stderr, "Built in %.1f s\n", double(timer.elapsed()) / 1000.0);
    return store;
}

// Integer arithmetic throughout: 1000 beds give 1500 drugs, 150 examinations and 300 samples a
// day; 100 beds give 150, 15 and 30.
PharmacyRows pharmacyRows(const DemoScale& s)
{
    PharmacyRows r;
    r.drugs = s.beds * 3 / 2;
    // Drug i has a second 规格 when i is a multiple of three, and each 规格
    // a second batch when i is odd.
    for (int i = 1; i <= r.drugs; ++i)
        r.stockLines += (i % 3 == 0 ? 2 : 1) * (i % 2 == 1 ? 2 : 1);
    r.examsPerDay = s.beds * 15 / 100;
    r.samplesPerDay = s.beds * 3 / 10;
    return r;
}

namespace {

// The rows a patient's examinations and samples carry.
struct Inpatient
{
    // Copied from each in-patient once, so the inserts below do not query per row.
    QString id, bed, dept, name, sex;
    QDateTime birth;
};

// Only first visits, in patient order, so people[n % size] gives the same patient for a given n on
// each build.
std::vector<Inpatient> inpatients(Connection& db)
{
    std::vector<Inpatient> all;
    Recordset rs = db.execute(QStringLiteral(
        "select p.patient_id, p.bed_no, p.dept_code, m.name, m.sex, m.birth_date from inpadm.pats_in_hospital p"
        " join inpadm.patient_master m on m.patient_id = p.patient_id where p.visit_id = 1 order by p.patient_id"));
    for (; !rs.Eof(); rs.MoveNext())
        all.push_back({rs.Fields(0).Text(), rs.Fields(1).Text(), rs.Fields(2).Text(), rs.Fields(3).Text(),
                       rs.Fields(4).Text(), rs.Fields(5).Value().toDateTime()});
    return all;
}

// The first column of the first row, for a select count(*).
qint64 count(Connection& db, const char* sql)
{
    return db.execute(QString::fromLatin1(sql)).Fields(0).Value().toLongLong();
}

// Removes every G drug first, so a set left partial by an earlier run is replaced, not added to.
void addDrugs(Connection& db, const PharmacyRows& r)
{
    db.execute(QStringLiteral("delete from phamstorenew.pham_basic_info where pham_code like 'G%'"));
    db.execute(QStringLiteral("delete from phamstorenew.pham_stock_table where pham_code like 'G%'"));
    const char* const forms[] = {"片剂", "胶囊", "注射液", "颗粒", "口服液"};
    const char* const units[] = {"片", "粒", "支", "袋", "瓶"};
    const char* const packageUnits[] = {"盒", "盒", "盒", "袋", "瓶"};
    const int amounts[] = {24, 12, 10, 20, 1};
    const char* const firms[] = {"F001", "F002", "F003"};
    for (int i = 1; i <= r.drugs; ++i) {
        const QString code = QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
        // kind indexes the five parallel arrays of form, unit, package unit and amount together;
        // they must keep the same length.
        const int kind = i % 5;
        for (int sizeIndex = 0; sizeIndex < (i % 3 == 0 ? 2 : 1); ++sizeIndex) {
            // Drug 3 has two specs: (1)*(5+3)*5 = 40mg and (2)*(5+3)*5 = 80mg.
            const QString size = QStringLiteral("%1mg").arg((sizeIndex + 1) * (5 + i % 50) * 5);
            db.execute(QStringLiteral("insert into phamstorenew.pham_basic_info (pham_code, pham_spec, pham_name,"
                                      " pham_unit, pham_form, medicare_class, stop_date) values (?, ?, ?, ?, ?, ?, ?)"),
                       {code, size, QStringLiteral("药品%1").arg(i, 5, 10, QLatin1Char('0')),
                        QString::fromUtf8(units[kind]), QString::fromUtf8(forms[kind]),
                        QString::fromUtf8(i % 4 == 0 ? "乙类" : "甲类"), QDateTime(QDate(2099, 12, 31), QTime(0, 0))});
            for (int batch = 0; batch < (i % 2 == 1 ? 2 : 1); ++batch) {
                const int amount = amounts[kind];
                // Drug 3's second spec costs 50 + (111 + 11) % 5000 = 172 cents retail; purchase
                // and trade prices are cents / 115, about 1.50.
                const qint64 cents = 50 + (i * 37 + sizeIndex * 11) % 5000;  // retail a smallest unit, in cents
                // Drug 1, batch 0: (13 % 40) * 12 = 156 usable units, kind 1 having 12 to a
                // package.
                const double usable = double((i * 13 + batch * 7) % 40) * amount;
                db.execute(QStringLiteral(
                               "insert into phamstorenew.pham_stock_table (storage, pham_code, pham_spec,"
                               " package_spec, package_amount, package_unit, firm_id, batch_no, usable_quantity,"
                               " quantity, retail_price, purchase_price, trade_price, pr_rate, supply_ind,"
                               " batch_time, pack_spec1, pack_unit1, pack_spec2, pack_unit2, expire_date, location,"
                               " undivide) values ('1101', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 15, ?, ?, ?, ?, 1, ?,"
                               " ?, ?, 'false')"),
                           {code, size, size + QStringLiteral("*%1").arg(amount), amount,
                            QString::fromUtf8(packageUnits[kind]), QLatin1String(firms[(i + batch) % 3]),
                            QStringLiteral("B%1%2").arg(i, 5, 10, QLatin1Char('0')).arg(batch), qint64(usable),
                            usable, QVariant::fromValue(Currency::fromDouble(double(cents) / 100)),
                            QVariant::fromValue(Currency::fromDouble(double(cents) / 115)),
                            QVariant::fromValue(Currency::fromDouble(double(cents) / 115)), i % 17 == 0 ? 1 : 0,
                            QStringLiteral("2023%1").arg(1 + (i + batch) % 12, 2, 10, QLatin1Char('0')), amount,
                            QString::fromUtf8(units[kind]), QString::fromUtf8(packageUnits[kind]),
                            QDateTime(QDate(2026 + i % 3, 1 + i % 12, 28), QTime(0, 0)),
                            QStringLiteral("%1-%2").arg(QChar(u'A' + i % 6)).arg(i % 100, 2, 10, QLatin1Char('0'))});
            }
        }
    }
}

// A month of examinations: most reported (states D and E) for the ward,
// every tenth still being written (C), every seventh an out-patient's.
void addExams(Connection& db, const PharmacyRows& r, const std::vector<Inpatient>& people)
{
    // Examination numbers are EB and n padded to seven digits; the old ones are deleted so the
    // count after this is exactly 31 * examsPerDay.
    db.execute(QStringLiteral("delete from exam.exam_appoints where exam_no like 'EB%'"));
    db.execute(QStringLiteral("delete from exam.exam_report where exam_no like 'EB%'"));
    const char* const kinds[] = {"胸部正位片", "腹部B超", "心电图", "头颅CT", "心脏彩超"};
    const QDate today = now().date();
    int n = 0;
    for (int day = 1; day <= 31; ++day)
        for (int k = 0; k < r.examsPerDay; ++k) {
            // n counts across all days, so the tenth, seventh and odd cases fall through the
            // month, not each day afresh.
            ++n;
            const Inpatient& p = people[size_t(n) % people.size()];
            const QString no = QStringLiteral("EB%1").arg(n, 7, 10, QLatin1Char('0'));
            // Day 1 is the day before now(); the k-th examination of a day is k minutes after
            // eight, so 150 a day reach 10:29.
            const QDateTime reported(today.addDays(-day), QTime(8, 0).addSecs(60 * k));
            db.execute(QStringLiteral("insert into exam.exam_appoints (exam_no, patient_id, visit_id, report_date,"
                                      " perform_flag, patient_source, req_dept, name, sex, birth_date,"
                                      " exam_sub_class) values (?, ?, 1, ?, '1', ?, ?, ?, ?, ?, ?)"),
                       {no, p.id, reported, QString::fromUtf8(n % 7 == 0 ? "门诊" : "病房"), p.dept, p.name, p.sex,
                        p.birth, QString::fromUtf8(kinds[n % 5])});
            // Reports come an hour after the examination; n % 10 == 0 gives C before the odd and
            // even test, so n = 20 is C, 21 D, 22 E.
            db.execute(QStringLiteral("insert into exam.exam_report (exam_no, result_date, result_status, exam_para,"
                                      " reporter, JSRName, Memo) values (?, ?, ?, ?, ?, ?, ?)"),
                       {no, reported.addSecs(3600), QLatin1String(n % 10 == 0 ? "C" : n % 2 ? "D" : "E"),
                        QStringLiteral("检查所见第%1号，考虑异常，请结合临床").arg(n), QStringLiteral("钱勇"),
                        QStringLiteral("刘娟"), QStringLiteral("已通知医师 %1").arg(reported.toString("MM-dd HH:mm"))});
        }
}

// A month of samples, potassium, sodium and glucose each; every twentieth
// potassium and every twenty-fifth glucose in a warning range.
void addSamples(Connection& db, const PharmacyRows& r, const std::vector<Inpatient>& people)
{
    // All three laboratory tables lose their SH9 rows, so the patient count checked later starts
    // from zero.
    db.execute(QStringLiteral("delete from lab_db.UT_Check_Patient where ybh like 'SH9%'"));
    db.execute(QStringLiteral("delete from lab_db.UT_Check_Result where ybh like 'SH9%'"));
    db.execute(QStringLiteral("delete from lab_db.ut_system_message where ybh like 'SH9%'"));
    const QDate today = now().date();
    int n = 0;
    for (int day = 1; day <= 31; ++day)
        for (int k = 0; k < r.samplesPerDay; ++k) {
            ++n;
            const Inpatient& p = people[size_t(n) % people.size()];
            const QString ybh = QStringLiteral("SH9%1").arg(k, 4, 10, QLatin1Char('0'));
            const QDateTime tested(today.addDays(-day), QTime(6, 0).addSecs(10 * k));
            // The age is the difference of the years, 60 when the birth date is not valid; the
            // report follows the test by two hours.
            db.execute(QStringLiteral("insert into lab_db.UT_Check_Patient (date_test, ybh, patient_code, name, sex,"
                                      " age, age_flag, clinic_zd, require_bq, checker, remark_info, patient_kind,"
                                      " date_report, require_doctor, require_bm, bed_no, reporter, kind)"
                                      " values (?, ?, ?, ?, ?, ?, '岁', '', '0300', '李检', '', 2, ?, '张建国', ?, ?,"
                                      " '李检', '2')"),
                       {tested, ybh, p.id, p.name, QLatin1String(p.sex == QStringLiteral("男") ? "1" : "2"),
                        p.birth.isValid() ? today.year() - p.birth.date().year() : 60, tested.addSecs(7200),
                        p.dept, p.bed});
            // n = 20 gives potassium 6.8 and glucose 5.0 + 20/10 = 7.0; n = 25 gives potassium 4.5
            // and glucose 1.9.
            const double potassium = n % 20 == 0 ? 6.8 : 4.0 + (n % 10) / 10.0;
            const double sodium = 135 + n % 8;
            const double glucose = n % 25 == 0 ? 1.9 : 5.0 + (n % 30) / 10.0;
            int order = 0;
            // The three results of a sample get out_order 1, 2 and 3 from the pre-increment.
            for (const auto& [item, value] : {std::pair{"K", potassium}, {"NA", sodium}, {"GLU", glucose}})
                db.execute(QStringLiteral("insert into lab_db.UT_Check_Result (test_date, ybh, item_code, test_value,"
                                          " test_value2, text_range, text_danwei, text_note, code_standart,"
                                          " out_order) values (?, ?, ?, ?, '', '', 'mmol/L', '', '', ?)"),
                           {tested, ybh, QLatin1String(item), value, ++order});
            // Each sample's message is read two and a half hours after its test.
            db.execute(QStringLiteral("insert into lab_db.ut_system_message (date_send, ybh, reader, read_time,"
                                      " read_jsj, flag_level) values (?, ?, '刘娟', ?, 'NURSE-PC', '2')"),
                       {tested, ybh, tested.addSecs(9000)});
        }
}

}  // namespace

// Each of the three sets is judged by its count alone, so a set with the right number of rows is
// left as it is.
void ensurePharmacyRows(SqliteConnection& store, const DemoScale& scale)
{
    Connection& db = store;
    const PharmacyRows r = pharmacyRows(scale);
    const bool drugs = count(db, "select count(*) from phamstorenew.pham_stock_table where pham_code like 'G%'")
                    == r.stockLines;
    const bool exams = count(db, "select count(*) from exam.exam_appoints where exam_no like 'EB%'")
                    == 31 * r.examsPerDay;
    const bool samples = count(db, "select count(*) from lab_db.UT_Check_Patient where ybh like 'SH9%'")
                      == 31 * r.samplesPerDay;
    if (drugs && exams && samples)
        return;
    std::fprintf(stderr, "Adding the pharmacy's stock and a month of examinations and samples ...\n");
    QElapsedTimer timer;
    timer.start();
    const std::vector<Inpatient> people = inpatients(db);
    Transaction tx(db);
    if (!drugs)
        addDrugs(db, r);
    // Examinations and samples choose their patient by n modulo the number of patients, so they
    // are skipped when the store has no in-patient of a first visit.
    if (!exams && !people.empty())
        addExams(db, r, people);
    if (!samples && !people.empty())
        addSamples(db, r, people);
    // The deletions and inserts of all the sets being redone are committed together here.
    tx.commit();
    std::fprintf(stderr, "Added in %.1f s\n", double(timer.elapsed()) / 1000.0);
}

}  // namespace HospitalStore
