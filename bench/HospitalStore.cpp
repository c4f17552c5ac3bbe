#include "HospitalStore.h"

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

QDateTime now()
{
    return QDateTime(QDate(2024, 3, 5), QTime(10, 0));
}

DemoScale scale()
{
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

QString folder(const DemoScale& s)
{
    const DemoScale asked = scale();
    const bool isAsked = s.beds == asked.beds && s.patients == asked.patients && s.priceItems == asked.priceItems
                      && s.billRowsPerPatient == asked.billRowsPerPatient
                      && s.ordersOfMiddlePatient == asked.ordersOfMiddlePatient;
    const QString given = qEnvironmentVariable("NUVAREL_BENCH_STORE");
    if (!given.isEmpty() && isAsked)
        return given;
    return QDir(QStringLiteral(NUVAREL_BENCH_DIR))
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

}  // namespace HospitalStore
