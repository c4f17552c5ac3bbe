/*
 * Checks the program folder and its test override, the fall-back of outputs to the user data
 * folder when the program folder cannot be written, and how private folders are made and narrowed.
 * The fixture points XDG_DATA_HOME at a fresh temporary folder for each test and restores it
 * afterwards, clearing the override too, so an override set by one test never reaches the next.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Permission and special bits (mask 07777) of path, or -1 when stat fails, so a missing folder
// never matches an expected mode.
int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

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
    // Given with a trailing slash, the override is expected back from programFolder() without it.
    setProgramFolderForTests(program.path() + QStringLiteral("/"));
    EXPECT_EQ(programFolder(), program.path());
    setProgramFolderForTests(QString());
    EXPECT_EQ(programFolder(), QCoreApplication::applicationDirPath());
}

TEST_F(AppPathsTest, OutputsGoToTheUserDataFolderWhenTheProgramFolderIsNotWritable)
{
    const QString userData = data.path() + QStringLiteral("/Nuvarel");
    EXPECT_FALSE(QFileInfo::exists(userData));
    // The first call creates the folder, which did not exist a line earlier.
    EXPECT_EQ(userDataFolder(), userData);
    EXPECT_TRUE(QFileInfo(userData).isDir());  // created on demand
    // It holds the store and perhaps the log: the user's own.
    EXPECT_EQ(modeOf(userData), 0700);

    QTemporaryDir program;
    struct Case { QString folder; bool writable; };
    const Case cases[] = {
        {program.path(), true},
        {QStringLiteral("/proc/self"), false},  // no one can create files there
        {program.path() + QStringLiteral("/missing"), false},
        {QString(), false},
    };
    // Each folder is probed, then set as the program folder: a writable one is kept and any other
    // sends outputs to userData. The empty path is only probed, since setting it would clear the
    // override, as TearDown does.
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

TEST_F(AppPathsTest, PrivateFoldersAreMadeForTheOwnerOnlyAndTheOneAskedForIsMadeSo)
{
    const QString shared = data.path() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0755), 0);

    EXPECT_TRUE(makePrivateFolder(shared + QStringLiteral("/a/b")));
    EXPECT_EQ(modeOf(shared), 0755);
    EXPECT_EQ(modeOf(shared + QStringLiteral("/a")), 0700);
    EXPECT_EQ(modeOf(shared + QStringLiteral("/a/b")), 0700);
    EXPECT_TRUE(makePrivateFolder(shared + QStringLiteral("/a/b")));  // already there
    // The folder asked for, when its owner's and wider (made under another
    // umask), is made private; the folders above it are not the program's.
    ASSERT_EQ(::chmod(QFile::encodeName(shared + QStringLiteral("/a/b")).constData(), 0775), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared + QStringLiteral("/a")).constData(), 0775), 0);
    // Only the folder asked for goes from 0775 to 0700; its parent keeps 0775 and shared keeps
    // 0755.
    EXPECT_TRUE(makePrivateFolder(shared + QStringLiteral("/a/b")));
    EXPECT_EQ(modeOf(shared + QStringLiteral("/a/b")), 0700);
    EXPECT_EQ(modeOf(shared + QStringLiteral("/a")), 0775);
    EXPECT_EQ(modeOf(shared), 0755);

    QFile file(shared + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A regular file in the path makes the call fail.
    EXPECT_FALSE(makePrivateFolder(shared + QStringLiteral("/file/c")));
}

} // namespace
