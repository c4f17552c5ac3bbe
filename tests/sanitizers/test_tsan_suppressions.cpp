#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace BuildPaths {
extern const char plantedRace[];
extern const char tsanSuppressions[];
}

namespace {

// The program run with this build's suppressions: its exit status and what
// ThreadSanitizer wrote.
struct Outcome
{
    int status = -1;
    QString errors;
};

Outcome planted(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TSAN_OPTIONS"),
               QStringLiteral("suppressions=%1").arg(QString::fromUtf8(BuildPaths::tsanSuppressions)));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QString::fromUtf8(BuildPaths::plantedRace), arguments);
    Outcome run;
    if (!process.waitForFinished(120000))
        return run;
    run.errors = QString::fromLocal8Bit(process.readAllStandardError());
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// What the suppressions pass over lies wholly in the libraries below ours: a
// race of our own code is reported also when one of its sides runs inside a
// Qt call (Qt's frames on its stack), and a program without one runs clean.
TEST(TsanSuppressions, HideNoRaceWithOneSideInsideAQtCall)
{
#if !defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "not a ThreadSanitizer build";
#endif
    const Outcome race = planted({});
    EXPECT_NE(race.status, 0) << race.errors.toStdString();
    EXPECT_TRUE(race.errors.contains(QStringLiteral("WARNING: ThreadSanitizer: data race"))) << race.errors.toStdString();
    EXPECT_TRUE(race.errors.contains(QStringLiteral("plantedValue"))) << race.errors.toStdString();

    const Outcome joined = planted({QStringLiteral("joined")});
    EXPECT_EQ(joined.status, 0) << joined.errors.toStdString();
    EXPECT_FALSE(joined.errors.contains(QStringLiteral("ThreadSanitizer"))) << joined.errors.toStdString();
}

} // namespace
