#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
