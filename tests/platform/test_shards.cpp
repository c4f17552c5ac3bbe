// Test programs run in shards under ctest; what a test starts is whole.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const char* const shardVariables[] = {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX"};

// Under ctest this runs inside a shard; the test below also runs it as one.
TEST(ShardSettings, NeitherTheTestNorAProgramItStartsSeesThem)
{
    for (const char* name : shardVariables)
        EXPECT_FALSE(qEnvironmentVariableIsSet(name)) << name;

    QProcess child;
    child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("env")});
    ASSERT_TRUE(child.waitForFinished(10000));
    const QString environment = QString::fromLocal8Bit(child.readAllStandardOutput());
    EXPECT_TRUE(environment.contains(QStringLiteral("PATH="))) << "the child's environment was not read";
    for (const char* name : shardVariables)
        EXPECT_FALSE(environment.contains(QLatin1String(name))) << environment.toStdString();
}

// This program again, as the first of two shards, filtered to the test above
// (which the first shard takes): gtest must still shard it, and the test must
// pass there.
TEST(ShardSettings, AreClearedOnlyAfterTheShardIsChosen)
{
    QProcess self;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GTEST_TOTAL_SHARDS"), QStringLiteral("2"));
    environment.insert(QStringLiteral("GTEST_SHARD_INDEX"), QStringLiteral("0"));
    self.setProcessEnvironment(environment);
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=ShardSettings.NeitherTheTestNorAProgramItStartsSeesThem")});
    ASSERT_TRUE(self.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(self.readAll());

    EXPECT_EQ(self.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("This is test shard 1 of 2"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test."))) << output.toStdString();
}

} // namespace
