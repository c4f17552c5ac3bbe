#include "core/SelfUpdate.h"
#include "core/SharedRecords.h"
#include "platform/ScopedFd.h"
#include "platform/UiServices.h"
#include "support/MessageBoxes.h"
#include "support/SecondUser.h"
#include "UpdateFiles.h"
#include "support/OwnersFile.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A program folder with the running program, and an input folder whose
// hisUpdate holds a new program and a copy program that writes down its
// arguments beside itself.
class RefreshExeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(installDir.isValid() && inputRoot.isValid());
        // Blanks and shell characters in the path: the copy program must get
        // them as one argument, untouched.
        inputPath = inputRoot.filePath(QStringLiteral("共享 输入;$x"));
        ASSERT_TRUE(QDir().mkpath(inputPath + QStringLiteral("/hisUpdate")));
        updateFolder = inputPath + QStringLiteral("/hisUpdate/");
        ASSERT_EQ(::chmod(QFile::encodeName(updateFolder).constData(), 0755), 0);
        programFile = installDir.filePath(QStringLiteral("nuvarel"));
        writeOwnersFile(programFile, "old program");
        writeOwnersFile(updateFolder + QStringLiteral("nuvarel"), "new program");
        writeOwnersFile(updateFolder + QStringLiteral("Kestrup"), kestrupScript("new"));
        setProgramFileForTests(programFile);
        resetSharedRecords();
        gSysParam.InputPath = inputPath;
        // Whole seconds, so that fractions added by a test stay inside one second.
        base = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 1000);
    }

    void TearDown() override
    {
        setUpdateCheckedHookForTests({});
        setCopyPlacedHookForTests({});
        setProgramFileForTests(QString());
        resetSharedRecords();
    }

    // Writes down its arguments in the folder it works in (the program
    // folder), and before them the program it would copy in: the one in the
    // folder its argument names. It is started through its descriptor, so its
    // own name ($0) tells nothing of where it lies.
    static QByteArray kestrupScript(const char* tag)
    {
        return QByteArray("#!/bin/sh\n")
            + "cat \"${1%,*,*}nuvarel\" > copied.tmp\nmv copied.tmp kestrup-copied.txt\n"
            + "printf '" + tag + "|%s|%s\\n' \"$#\" \"$@\" > args.tmp\nmv args.tmp kestrup-args.txt\n";
    }

    void setTimes(qint64 programSecs, qint64 updateSecs)
    {
        update_files::setTime(programFile, base.addSecs(programSecs));
        update_files::setTime(updateFolder + QStringLiteral("nuvarel"), base.addSecs(updateSecs));
    }

    // What the copy program wrote: its tag, its argument count and arguments.
    QString kestrupArgs() const { return update_files::copyProgramArgs(installDir.path()).trimmed(); }

    // The program the copy program would have copied in; read once it ran.
    QByteArray kestrupCopied() const
    {
        QFile f(installDir.filePath(QStringLiteral("kestrup-copied.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString installedKestrup() const { return installDir.filePath(QStringLiteral("Kestrup")); }

    // The names in the program folder, sorted.
    QStringList programFolderNames() const
    {
        return QDir(installDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                 QDir::Name);
    }

    UiRecorder ui;
    QTemporaryDir installDir;
    QTemporaryDir inputRoot;
    QString inputPath;
    QString updateFolder;
    QString programFile;
    QDateTime base;
};

TEST_F(RefreshExeTest, SameOrOlderUpdateFileLeavesTheProgramAlone)
{
    for (const auto& [program, update] : {std::pair{0, 0}, std::pair{5, 0}}) {
        setTimes(program, update);
        EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
        EXPECT_FALSE(QFile::exists(installedKestrup()));
        EXPECT_TRUE(ui.shown.empty());
    }
}

TEST_F(RefreshExeTest, TimesAreComparedToTheSecond)
{
    update_files::setTime(programFile, base.addMSecs(100));
    update_files::setTime(updateFolder + QStringLiteral("nuvarel"), base.addMSecs(900));
    EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
    EXPECT_FALSE(QFile::exists(installedKestrup()));
}

TEST_F(RefreshExeTest, OneSecondNewerFetchesAndStartsTheCopyProgramWithOneArgument)
{
    setTimes(0, 1);
    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_EQ(kestrupArgs(), QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1"));
    const QFileInfo copied(installedKestrup());
    EXPECT_TRUE(copied.isExecutable());
    EXPECT_FALSE(copied.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(RefreshExeTest, InputPathEndingInASlashIsUsedAsItStands)
{
    gSysParam.InputPath = inputPath + QLatin1Char('/');
    setTimes(0, 1);
    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_EQ(kestrupArgs(), QStringLiteral("new|1|") + inputPath + QStringLiteral("//hisUpdate/,nuvarel,1"));
}

// Whatever the copy program started from here on, detached or not, becomes a
// child of this process once its starter has ended, so that the test can see
// whether anything was started at all when RefreshExe returns, without
// waiting for something that should never happen.
class ProgramsStartedHere
{
public:
    ProgramsStartedHere() { set = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
    ~ProgramsStartedHere()
    {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    }
    ProgramsStartedHere(const ProgramsStartedHere&) = delete;
    ProgramsStartedHere& operator=(const ProgramsStartedHere&) = delete;

    // Whether this process has a child, running or ended.
    bool any() const { return ::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD; }

    bool set = false;
};

// The checked copy program cannot be put beside the program: no copy program
// was started in its place, not even one already there, and the box names the
// file that failed. The nurse goes on with the running program.
TEST_F(RefreshExeTest, CopyThatCannotBeMadeStartsNothingAndSaysSo)
{
    const struct {
        const char* name;
        bool inUpdateFolder;  // else the update folder holds no copy program
        const char* beside;   // what stands at Kestrup beside the program: "", "file" or "folder"
        QString failed;
    } cases[] = {
        {"none in the update folder, an old one beside the program", false, "file",
         updateFolder + QStringLiteral("Kestrup")},
        {"none in the update folder nor beside the program", false, "", updateFolder + QStringLiteral("Kestrup")},
        {"a folder holding a file in its place", true, "folder", installedKestrup()},
    };
    const QByteArray oldScript = kestrupScript("old");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        QDir(installedKestrup()).removeRecursively();
        QFile::remove(installedKestrup());
        QFile::remove(updateFolder + QStringLiteral("Kestrup"));
        if (c.inUpdateFolder)
            writeOwnersFile(updateFolder + QStringLiteral("Kestrup"), kestrupScript("new"));
        if (QByteArray(c.beside) == "file") {
            writeOwnersFile(installedKestrup(), oldScript);
            ASSERT_TRUE(QFile::setPermissions(installedKestrup(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::ExeOwner));
        } else if (QByteArray(c.beside) == "folder") {
            ASSERT_TRUE(QDir().mkpath(installedKestrup()));
            writeOwnersFile(installedKestrup() + QStringLiteral("/inside"), "kept");
        }
        const QStringList before = programFolderNames();
        setTimes(0, 10);

        ProgramsStartedHere started;
        ASSERT_TRUE(started.set);
        EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
        EXPECT_FALSE(started.any());
        ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
        EXPECT_TRUE(ui.shown[0].text.contains(c.failed + QStringLiteral(" ("))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("将继续运行本地EXE文件")))
            << ui.shown[0].text.toStdString();
        // No partial copy is left behind, and what stood there stays.
        EXPECT_EQ(programFolderNames().join(u'|').toStdString(), before.join(u'|').toStdString());
        if (QByteArray(c.beside) == "file") {
            QFile old(installedKestrup());
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), oldScript);
        }
    }
}

// The program folder is one all can write (root's, sticky, as /tmp), and the
// second user put a copy program of his there, and a Kestrup.new of his (a
// folder, which not even root can create a file over) where the copy used to
// be written first. Neither blocks our copy, and it is ours that runs.
TEST_F(RefreshExeTest, CopyProgramsAnotherUserPlantedBesideTheProgramAreNeverStarted)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    ASSERT_EQ(::chmod(QFile::encodeName(installDir.path()).constData(), 01777), 0);
    ASSERT_TRUE(SecondUser::writeFile(QFile::encodeName(installedKestrup()), kestrupScript("his")));
    const QByteArray hisNew = QFile::encodeName(installedKestrup() + QStringLiteral(".new"));
    const QByteArray hisNewInside = hisNew + "/Kestrup";
    ASSERT_TRUE(SecondUser::run([&] { return ::mkdir(hisNew.constData(), 0777) == 0; }));
    ASSERT_TRUE(SecondUser::writeFile(hisNewInside, kestrupScript("his")));
    setTimes(0, 10);

    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_EQ(kestrupArgs().toStdString(),
              (QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1")).toStdString());
    EXPECT_EQ(kestrupCopied(), QByteArray("new program"));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(QFileInfo(installedKestrup()).ownerId(), ::geteuid());
    EXPECT_TRUE(QFileInfo(QFile::decodeName(hisNewInside)).exists());
}

// Whoever can rename in the program folder may put another file at the name
// Kestrup once the copy is there: the copy written is still the one started.
TEST_F(RefreshExeTest, NameSwappedOnceTheCopyIsPlacedStillStartsTheCopyWritten)
{
    const QString other = installDir.filePath(QStringLiteral("other"));
    writeOwnersFile(other, kestrupScript("swapped"));
    ASSERT_TRUE(QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    bool swapped = false;
    setCopyPlacedHookForTests([&] {
        swapped = std::rename(QFile::encodeName(other).constData(), QFile::encodeName(installedKestrup()).constData())
            == 0;
    });
    setTimes(0, 10);

    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(kestrupArgs().toStdString(),
              (QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1")).toStdString());
    EXPECT_EQ(kestrupCopied(), QByteArray("new program"));
}

// The copy program is handed no descriptor of the program's but the standard
// three: here one the program left open across a start.
TEST_F(RefreshExeTest, StartedCopyProgramGetsNoOtherDescriptorOfTheProgram)
{
    const ScopedFd left(::fcntl(STDERR_FILENO, F_DUPFD, 200));
    ASSERT_GE(left.get(), 200);
    writeOwnersFile(updateFolder + QStringLiteral("Kestrup"),
                    "#!/bin/sh\nif [ -e /proc/$$/fd/" + QByteArray::number(left.get())
                        + " ]; then echo inherited > args.tmp; else echo none > args.tmp; fi\n"
                          "mv args.tmp kestrup-args.txt\n");
    setTimes(0, 10);

    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_EQ(kestrupArgs().toStdString(), "none");
}

TEST_F(RefreshExeTest, MissingUpdateFileTellsTheEightLinesAndGoesOn)
{
    QFile::remove(updateFolder + QStringLiteral("nuvarel"));
    EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
    ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
    EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    const QStringList lines = ui.shown[0].text.split(QStringLiteral("\r\n"));
    const QStringList expected = {
        QStringLiteral("没有找到最新的可执行文件:") + updateFolder + QStringLiteral("nuvarel"),
        QString(),
        QStringLiteral("原因1:存放最新EXE的服务器或者工作站没有打开;"),
        QStringLiteral("原因2:存放最新EXE的路径错误或者EXE文件不存在;"),
        QStringLiteral("请将此情况通知程序员."),
        QString(),
        QString(),
        QStringLiteral("按确定按钮后,将继续运行本地EXE文件."),
    };
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(QFile::exists(installedKestrup()));
}

TEST_F(RefreshExeTest, UnreachableUpdateFolderTellsTheSameMessage)
{
    gSysParam.InputPath = inputRoot.filePath(QStringLiteral("no such share"));
    EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("没有找到最新的可执行文件:") + gSysParam.InputPath
                                            + QStringLiteral("/hisUpdate/nuvarel")));
}

TEST_F(RefreshExeTest, UnreadableProgramFileGivesNoMessageAndNoUpdate)
{
    setTimes(0, 10);
    // The running program's file gone (replaced under it, say).
    ASSERT_TRUE(QFile::remove(programFile));
    EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(QFile::exists(installedKestrup()));
}

// A relative input path would name a folder below wherever the program was
// started from, and the copy program found there would be run.
TEST_F(RefreshExeTest, RelativeInputPathIsRefusedWithAMessage)
{
    setTimes(0, 10);
    struct BackToFolder {
        QString folder = QDir::currentPath();
        ~BackToFolder() { QDir::setCurrent(folder); }
    } backToFolder;
    ASSERT_TRUE(QDir::setCurrent(inputRoot.path()));
    for (const QString& relative : {QStringLiteral("共享 输入;$x"), QStringLiteral("./共享 输入;$x")}) {
        SCOPED_TRACE(relative.toStdString());
        ui.shown.clear();
        gSysParam.InputPath = relative;
        EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
        ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
        EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("拒绝更新"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(relative + QStringLiteral("/hisUpdate/")))
            << ui.shown[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(installedKestrup()));
    }
}

// Without an input path the update folder would be /hisUpdate/.
TEST_F(RefreshExeTest, EmptyInputPathSaysNoUpdateFolderIsSet)
{
    setTimes(0, 10);
    gSysParam.InputPath.clear();
    EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
    ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("没有设置更新目录"))) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(ui.shown[0].text.contains(QStringLiteral("/hisUpdate/"))) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(installedKestrup()));
}

struct InsecureCase {
    const char* name;
    const char* path;  // relative to the update folder; empty: the folder itself
    mode_t addMode;
    bool otherOwner;
};

class InsecureUpdate : public RefreshExeTest, public ::testing::WithParamInterface<InsecureCase> {};

TEST_P(InsecureUpdate, IsRefusedWithAMessage)
{
    const InsecureCase& c = GetParam();
    if (c.otherOwner && ::geteuid() != 0)
        GTEST_SKIP() << "giving a file away needs root";
    setTimes(0, 10);
    const QString path = updateFolder + QString::fromUtf8(c.path);
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    if (c.addMode) {
        ASSERT_EQ(::chmod(native.constData(), (st.st_mode & 07777) | c.addMode), 0);
    }
    if (c.otherOwner) {
        ASSERT_EQ(::chown(native.constData(), 65534, 65534), 0);
    }

    EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
    ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("拒绝更新"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(path)) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(installedKestrup()));
}

INSTANTIATE_TEST_SUITE_P(
    RefreshExe, InsecureUpdate,
    ::testing::Values(InsecureCase{"FolderGroupWritable", "", S_IWGRP, false},
                      InsecureCase{"FolderWorldWritable", "", S_IWOTH, false},
                      InsecureCase{"ProgramWorldWritable", "nuvarel", S_IWOTH, false},
                      InsecureCase{"CopyProgramGroupWritable", "Kestrup", S_IWGRP, false},
                      InsecureCase{"CopyProgramOfAnotherUser", "Kestrup", 0, true},
                      InsecureCase{"FolderOfAnotherUser", "", 0, true}),
    [](const ::testing::TestParamInfo<InsecureCase>& info) { return std::string(info.param.name); });

// Another user with a folder of his own beside the update folder, holding a
// newer program and a copy program of his (the tag "evil"), swaps it in for
// the update folder right after the update folder was checked. The swap is
// done by a child process running as nobody, which can rename the update
// folder only when the folder above it lets him.
class SwappedUpdateFolder : public RefreshExeTest
{
protected:
    void SetUp() override
    {
        RefreshExeTest::SetUp();
        if (!SecondUser::available())
            GTEST_SKIP() << "acting as a second user needs root";
        attacker = inputRoot.filePath(QStringLiteral("his"));
        ASSERT_TRUE(QDir().mkpath(attacker + QStringLiteral("/hisUpdate")));
        writeOwnersFile(attacker + QStringLiteral("/hisUpdate/nuvarel"), "his program");
        writeOwnersFile(attacker + QStringLiteral("/hisUpdate/Kestrup"), kestrupScript("evil"));
        for (const QString& path : {attacker, attacker + QStringLiteral("/hisUpdate"),
                                    attacker + QStringLiteral("/hisUpdate/nuvarel"),
                                    attacker + QStringLiteral("/hisUpdate/Kestrup")})
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
        update_files::setTime(attacker + QStringLiteral("/hisUpdate/nuvarel"), base.addSecs(100));
        setTimes(0, 10);
        // The folders above the input path belong to root and nobody else
        // writes them, only the input folder varies.
        ASSERT_EQ(::chmod(QFile::encodeName(inputRoot.path()).constData(), 0755), 0);
    }

    // Swaps the update folder for his, as nobody; true when it worked.
    bool swapAsNobody() const
    {
        const QByteArray ours = QFile::encodeName(updateFolder.chopped(1));
        const QByteArray aside = QFile::encodeName(inputPath + QStringLiteral("/aside"));
        const QByteArray his = QFile::encodeName(attacker + QStringLiteral("/hisUpdate"));
        return SecondUser::run([&] {
            return std::rename(ours.constData(), aside.constData()) == 0
                && std::rename(his.constData(), ours.constData()) == 0;
        });
    }

    static constexpr uid_t kNobody = SecondUser::kId;
    QString attacker;
};

// The folder above the update folder can be written by anyone: the update is
// refused, whatever the update folder itself looks like.
TEST_F(SwappedUpdateFolder, UnderAFolderOthersCanWriteIsRefused)
{
    for (const mode_t mode : {mode_t(0777), mode_t(0775), mode_t(0757)}) {
        SCOPED_TRACE(mode);
        ui.shown.clear();
        ASSERT_EQ(::chmod(QFile::encodeName(inputPath).constData(), mode), 0);
        bool swapped = false;
        setUpdateCheckedHookForTests([&] { swapped = swapAsNobody(); });
        EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
        EXPECT_FALSE(swapped);
        ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
        EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("拒绝更新"))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(inputPath + QStringLiteral(" ("))) << ui.shown[0].text.toStdString();
        EXPECT_FALSE(QFile::exists(installedKestrup()));
    }
}

// A folder above that belongs to another user is refused too: he can make it
// writable whenever he likes.
TEST_F(SwappedUpdateFolder, UnderAFolderOfAnotherUserIsRefused)
{
    ASSERT_EQ(::chown(QFile::encodeName(inputPath).constData(), kNobody, kNobody), 0);
    EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
    ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
    EXPECT_TRUE(ui.shown[0].text.contains(inputPath + QStringLiteral(" ("))) << ui.shown[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(installedKestrup()));
}

// A sticky folder of root's, as /tmp, lets nobody rename what is not his: the
// update goes on, and it is ours that runs.
TEST_F(SwappedUpdateFolder, UnderAStickyFolderOfRootsGoesOnWithOurs)
{
    ASSERT_EQ(::chmod(QFile::encodeName(inputPath).constData(), 01777), 0);
    bool swapped = true;
    setUpdateCheckedHookForTests([&] { swapped = swapAsNobody(); });
    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_FALSE(swapped);
    EXPECT_EQ(kestrupArgs(), QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1"));
    EXPECT_TRUE(ui.shown.empty());
}

// Even when the update folder is swapped after it was checked (here by root,
// who may), the copy program that was checked is the one copied and run.
TEST_F(SwappedUpdateFolder, SwappedAfterTheCheckStillRunsTheCheckedCopyProgram)
{
    setUpdateCheckedHookForTests([&] {
        const QByteArray ours = QFile::encodeName(updateFolder.chopped(1));
        ASSERT_EQ(std::rename(ours.constData(), QFile::encodeName(inputPath + QStringLiteral("/aside")).constData()),
                  0);
        ASSERT_EQ(std::rename(QFile::encodeName(attacker + QStringLiteral("/hisUpdate")).constData(), ours.constData()),
                  0);
    });
    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_EQ(kestrupArgs(), QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1"));
}

// The input path runs through a link, ww/link, to the sound input folder.
// The folder holding the link decides where it leads, as a folder above the
// update folder does: the second user tries to re-point the link at his
// folder right after the check.
class LinkedUpdateFolder : public SwappedUpdateFolder
{
protected:
    void SetUp() override
    {
        SwappedUpdateFolder::SetUp();
        if (IsSkipped())
            return;
        ASSERT_EQ(::chmod(QFile::encodeName(inputPath).constData(), 0755), 0);
        ww = inputRoot.filePath(QStringLiteral("ww"));
        link = ww + QStringLiteral("/link");
        ASSERT_TRUE(QDir().mkpath(ww));
        gSysParam.InputPath = link;
    }

    // Re-points the link at his folder, as the second user; true when it worked.
    bool repointAsSecondUser() const
    {
        const QByteArray native = QFile::encodeName(link);
        const QByteArray his = QFile::encodeName(attacker);
        return SecondUser::run(
            [&] { return ::unlink(native.constData()) == 0 && ::symlink(his.constData(), native.constData()) == 0; });
    }

    QString ww;
    QString link;
};

TEST_F(LinkedUpdateFolder, IsTrustedAsTheFolderHoldingTheLinkIsAndNamedAsChecked)
{
    const struct {
        const char* name;
        mode_t wwMode;
        bool linkIsHis;
        bool accepted;
    } cases[] = {
        {"a folder all can write", 0777, false, false},
        {"a folder the group can write", 0775, false, false},
        {"his link in a sticky folder of root's", 01777, true, false},
        {"our link in a sticky folder of root's", 01777, false, true},
        {"a folder only we write", 0755, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        QFile::remove(link);
        for (const char* name : {"Kestrup", "kestrup-args.txt", "kestrup-copied.txt"})
            QFile::remove(installDir.filePath(QString::fromLatin1(name)));
        ASSERT_EQ(::chmod(QFile::encodeName(ww).constData(), c.wwMode), 0);
        const QByteArray native = QFile::encodeName(link);
        const QByteArray target = QFile::encodeName(inputPath);
        if (c.linkIsHis) {
            ASSERT_TRUE(SecondUser::run([&] { return ::symlink(target.constData(), native.constData()) == 0; }));
        } else {
            ASSERT_EQ(::symlink(target.constData(), native.constData()), 0);
        }
        bool repointed = false;
        setUpdateCheckedHookForTests([&] { repointed = repointAsSecondUser(); });

        if (c.accepted) {
            EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
            EXPECT_FALSE(repointed);
            EXPECT_EQ(kestrupArgs().toStdString(), (QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1")).toStdString());
            EXPECT_EQ(kestrupCopied(), QByteArray("new program"));
            EXPECT_TRUE(ui.shown.empty());
        } else {
            EXPECT_EQ(RefreshExe(), RefreshOutcome::Continue);
            ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("提示")));
            EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("拒绝更新"))) << ui.shown[0].text.toStdString();
            EXPECT_TRUE(ui.shown[0].text.contains((c.linkIsHis ? link : ww) + QStringLiteral(" (")))
                << ui.shown[0].text.toStdString();
            EXPECT_FALSE(QFile::exists(installedKestrup()));
        }
    }
}

// Even a sound link re-pointed after the check (by us or root, who may) does
// not lead the copy program elsewhere: it is handed the folder checked.
TEST_F(LinkedUpdateFolder, RepointedAfterTheCheckStillCopiesTheCheckedProgram)
{
    ASSERT_EQ(::chmod(QFile::encodeName(ww).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(inputPath, link));
    setUpdateCheckedHookForTests([&] {
        ASSERT_TRUE(QFile::remove(link));
        ASSERT_TRUE(QFile::link(attacker, link));
    });
    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_EQ(kestrupArgs().toStdString(), (QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1")).toStdString());
    EXPECT_EQ(kestrupCopied(), QByteArray("new program"));
}

// Links and ".." on the way are read as the system reads a path: ".." after
// a link is the folder above where the link led.
TEST_F(LinkedUpdateFolder, DotDotAfterALinkIsAboveWhereItLed)
{
    ASSERT_EQ(::chmod(QFile::encodeName(ww).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(updateFolder.chopped(1), link));
    gSysParam.InputPath = link + QStringLiteral("/..");
    EXPECT_EQ(RefreshExe(), RefreshOutcome::EndProgram);
    EXPECT_EQ(kestrupArgs().toStdString(), (QStringLiteral("new|1|") + updateFolder + QStringLiteral(",nuvarel,1")).toStdString());
    EXPECT_EQ(kestrupCopied(), QByteArray("new program"));
}

} // namespace
