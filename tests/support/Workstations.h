#pragma once

#include "db/DemoHospital.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <array>

// Runs this test program's cases that match `filter` in `count` processes at
// once, each a workstation of its own with `variable` set to `value` and
// WORKSTATION_INDEX to its number (0 …), and expects each to pass. Shard
// settings are not passed on: each process runs every matching case.
template <int count>
void runWorkstations(const char* filter, const char* variable, const QString& value)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(variable), value);
    env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
    env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
    std::array<QProcess, count> workstations;
    for (int i = 0; i < count; ++i) {
        QProcess& p = workstations[std::size_t(i)];
        env.insert(QStringLiteral("WORKSTATION_INDEX"), QString::number(i));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    for (QProcess& p : workstations) {
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
}

// This process's number among the workstations runWorkstations started.
inline int workstationIndex()
{
    return qEnvironmentVariableIntValue("WORKSTATION_INDEX");
}

// The demo hospital in a store folder of its own, for workstations to share.
inline void buildSharedDemoStore(const QString& folder)
{
    auto store = SqliteConnection::open(folder);
    Schema::create(*store);
    buildDemoHospital(*store, QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
}

// Run by each of two workstations sharing `folder`: notes that this one has
// reached `step` and waits (at most 30 s) until the other one has too, so
// that what follows starts from what both have read.
inline ::testing::AssertionResult meetTheOtherWorkstation(const QString& folder, const QString& step)
{
    const QDir dir(folder);
    QFile mine(dir.filePath(QStringLiteral("%1-%2").arg(step).arg(workstationIndex())));
    if (!mine.open(QIODevice::WriteOnly))
        return ::testing::AssertionFailure() << "cannot write " << mine.fileName().toStdString();
    mine.close();
    const QString theirs = dir.filePath(QStringLiteral("%1-%2").arg(step).arg(1 - workstationIndex()));
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(theirs)) {
        if (waited.elapsed() > 30000)
            return ::testing::AssertionFailure() << "the other workstation never reached " << step.toStdString();
        QThread::msleep(2);
    }
    return ::testing::AssertionSuccess();
}
