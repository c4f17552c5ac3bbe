#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class AppPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    }
    void TearDown() override
    {
        setProgramFolderForTests(QString());
        if (savedDataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedDataHome);
    }

    QTemporaryDir data;
    QByteArray savedDataHome;
};

TEST_F(AppPathsTest, ProgramFolderIsTheExecutablesUnlessOverridden)
{
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath());
    QTemporaryDir program;
    setProgramFolderForTests(program.path() + QStringLiteral("/"));
    EXPECT_EQ(programFolder(), program.path());
    setProgramFolderForTests(QString());
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath());
}

TEST_F(AppPathsTest, OutputsGoToTheUserDataFolderWhenTheProgramFolderIsNotWritable)
{
    const QString userData = data.path() + QStringLiteral("/Nuvarel");
    EXPECT_FALSE(QFileInfo::exists(userData));
    EXPECT_EQ(userDataFolder(), userData);
    EXPECT_TRUE(QFileInfo(userData).isDir());  // created on demand

    QTemporaryDir program;
    struct Case { QString folder; bool writable; };
    const Case cases[] = {
        {program.path(), true},
        {QStringLiteral("/proc/self"), false},  // no one can create files there
        {program.path() + QStringLiteral("/missing"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isFolderWritable(c.folder), c.writable) << c.folder.toStdString();
        if (c.folder.isEmpty())
            continue;
        setProgramFolderForTests(c.folder);
        EXPECT_EQ(writableProgramFolder(), c.writable ? c.folder : userData) << c.folder.toStdString();
    }
    // The probe leaves nothing behind.
    EXPECT_TRUE(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

} // namespace
