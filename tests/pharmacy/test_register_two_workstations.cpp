#include "pharmacy/AntibacterialRegister.h"

#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "platform/AppError.h"
#include "servers/CreateObject.h"
#include "support/Workstations.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

namespace AR = AntibacterialRegister;

const char* const kStoreVariable = "NV_REGISTER_WORKSTATION_STORE";
constexpr int kRounds = 12;
const QString kDept = QStringLiteral("0301");

AR::Row entry(const QString& remark)
{
    AR::Row row(AR::Cols);
    row[AR::BedNo] = "01";
    row[AR::Name] = "王建华";
    row[AR::PatientId] = "P0001";
    row[AR::VisitId] = "1";
    row[AR::Operation] = "阑尾切除术";
    row[AR::Start] = "2024-03-04 08:00";
    row[AR::Stop] = "2024-03-05 08:00";
    row[AR::DrugName] = "头孢曲松钠";
    row[AR::Remark] = remark;
    return row;
}

QString filePath(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

void touch(const QString& path, const QByteArray& text = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// One workstation's part, run in a process of its own by the test below.
// It reads the visit's entry, waits until the other workstation has read it
// too, then changes it; after that it adds two entries a round, changing the
// first of each pair again right away, while the other does the same. Its
// own saves must all succeed; what became of its change of the shared entry
// it leaves in a file.
TEST(RegisterWorkstationChild, SavesWhileTheOtherDoes)
{
    const QString folder = qEnvironmentVariable(kStoreVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by RegisterTwoWorkstations.BothSaveForOneVisit";
    const QString me = QString::number(workstationIndex());
    const QString other = QString::number(1 - workstationIndex());
    ensureServersRegistered();
    Database::install(SqliteConnection::open(folder));

    AR::Snapshots snapshots;
    std::vector<AR::Row> shared = AR::query({kDept, "P0001", 1, std::nullopt});
    ASSERT_EQ(shared.size(), 1u);
    snapshots.insert(AR::keyOf(shared[0]), shared[0]);
    touch(filePath(folder, "read-" + me));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(filePath(folder, "read-" + other))) {
        ASSERT_LT(waited.elapsed(), 30000) << "the other workstation never read the entry";
        QThread::msleep(2);
    }

    shared[0][AR::Dose] = "workstation " + me;
    QString outcome = "saved";
    try {
        AR::save(shared, kDept, snapshots);
    } catch (const AppError& e) {
        outcome = e.Description;
    }
    touch(filePath(folder, "outcome-" + me), outcome.toUtf8());

    for (int round = 1; round <= kRounds; ++round) {
        std::vector<AR::Row> rows = {entry(QStringLiteral("%1-%2-a").arg(me).arg(round)),
                                     entry(QStringLiteral("%1-%2-b").arg(me).arg(round))};
        ASSERT_NO_THROW(AR::save(rows, kDept, snapshots)) << "round " << round;
        ASSERT_FALSE(AR::isNew(rows[0]));
        ASSERT_FALSE(AR::isNew(rows[1]));
        std::vector<AR::Row> changed = {rows[0]};
        changed[0][AR::Healing] = "愈合";
        ASSERT_NO_THROW(AR::save(changed, kDept, snapshots)) << "round " << round;
    }
    Database::install(nullptr);
}

// Two workstations saving register entries of one visit at once: every
// entry either added is stored once under a number of its own, every change
// is kept, and of two changes to one entry read by both, one is stored and
// the other refused with a message, never written over it.
TEST(RegisterTwoWorkstations, BothSaveForOneVisit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ensureServersRegistered();
    {
        auto store = SqliteConnection::open(dir.path());
        Schema::create(*store);
        buildDemoHospital(*store, QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
        Database::install(store);
        std::vector<AR::Row> first = {entry("shared")};
        AR::Snapshots none;
        AR::save(first, kDept, none);
        Database::install(nullptr);
    }

    runWorkstations<2>("RegisterWorkstationChild.*", kStoreVariable, dir.path());

    auto store = SqliteConnection::open(dir.path());
    const int total = 1 + 2 * 2 * kRounds;
    Recordset counts = store->execute("select count(*), count(distinct ItemNO), min(ItemNO), max(ItemNO)"
                                      " from ordadm.SSQYFXKJYW where PatientID = 'P0001' and VisitID = 1");
    EXPECT_EQ(counts.Fields(0).Value().toInt(), total);
    EXPECT_EQ(counts.Fields(1).Value().toInt(), total);
    EXPECT_EQ(counts.Fields(2).Value().toInt(), 1);
    EXPECT_EQ(counts.Fields(3).Value().toInt(), total);

    // Each added entry once, the first of each pair with its change.
    Recordset added = store->execute("select BZ, count(*), max(YHQK) from ordadm.SSQYFXKJYW"
                                     " where PatientID = 'P0001' and BZ <> 'shared' group by BZ");
    QStringList seen;
    for (; !added.Eof(); added.MoveNext()) {
        const QString remark = added.Fields(0).Text();
        seen << remark;
        EXPECT_EQ(added.Fields(1).Value().toInt(), 1) << remark.toStdString();
        EXPECT_EQ(added.Fields(2).Text(), remark.endsWith("-a") ? "愈合" : "") << remark.toStdString();
    }
    EXPECT_EQ(seen.size(), 2 * 2 * kRounds);

    QStringList outcomes;
    for (const char* n : {"0", "1"}) {
        QFile f(dir.filePath(QStringLiteral("outcome-") + QLatin1String(n)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        outcomes << QString::fromUtf8(f.readAll());
    }
    const int winner = outcomes.indexOf("saved");
    ASSERT_GE(winner, 0) << outcomes.join(" / ").toStdString();
    EXPECT_EQ(outcomes[1 - winner], "第1行的登记已被其他工作站修改，请重新查询后再保存");
    Recordset shared = store->execute("select Dose from ordadm.SSQYFXKJYW where BZ = 'shared'");
    EXPECT_EQ(shared.Fields(0).Text(), QStringLiteral("workstation %1").arg(winner));
}

}  // namespace
