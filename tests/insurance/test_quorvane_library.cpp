#include "InsuranceTestSupport.h"
#include "support/BuildPaths.h"

#include "insurance/QuorvaneLibrary.h"
#include "platform/AppError.h"
#include "support/Utf8.h"

#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using QuorvaneLibrary = InsuranceTest;

// Where the library is looked for: the setting when there is one, else the
// program folder.
TEST_F(QuorvaneLibrary, ConfiguredOrProgramFolder)
{
    EXPECT_EQ(quorvaneLibraryPath(), defaultLibrary());
    answer(0, QStringLiteral("ok"));
    EXPECT_EQ(callQuorvane(QStringLiteral("<a/>")).text, QStringLiteral("ok"));

    const QString elsewhere = folder.filePath(QStringLiteral("lib/Quorvane.so"));
    QDir(folder.path()).mkpath(QStringLiteral("lib"));
    ASSERT_TRUE(installLibrary(elsewhere, 0755));
    SaveSetting(QStringLiteral("Nuvarel"), u8("医保"), u8("接口库"), elsewhere);
    EXPECT_EQ(quorvaneLibraryPath(), elsewhere);
    answer(-3, QStringLiteral("no"));
    const QuorvaneAnswer second = callQuorvane(QStringLiteral("<b/>"));
    EXPECT_EQ(second.result, -3);
    EXPECT_TRUE(second.failed());
    EXPECT_EQ(request(2), QByteArray("<b/>"));
}

// A library that cannot be used is not loaded, and the caller is told why,
// naming the file; once the file is put right, the next call loads it.
TEST_F(QuorvaneLibrary, Refusals)
{
    const QString lib = folder.filePath(QStringLiteral("lib"));
    QDir(folder.path()).mkpath(QStringLiteral("lib"));
    const auto standIn = [](const QString& path, mode_t mode) { return installLibrary(path, mode); };
    const auto otherFile = [](const QString& path, mode_t mode) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("not a library") > 0
               && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const auto noEntry = [](const QString& path, mode_t mode) {
        QFile::remove(path);
        return QFile::copy(QString::fromUtf8(BuildPaths::quorvaneNoEntry), path)
               && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    };
    const auto nothing = [](const QString&, mode_t) { return true; };
    const auto aFolder = [](const QString& path, mode_t) { return QDir().mkpath(path); };
    const struct {
        const char* name;
        QString path;
        std::function<bool(const QString&, mode_t)> make;
        mode_t mode;
        qint32 number;
        const char* says;
    } cases[] = {
        {"missing", lib + "/missing.so", nothing, 0, 53, "找不到医保接口库"},
        {"relative path", QStringLiteral("lib/relative.so"), nothing, 0, 75, "不是绝对路径"},
        {"writable by the group", lib + "/group.so", standIn, 0775, 75, "其他用户可写"},
        {"writable by others", lib + "/others.so", standIn, 0757, 75, "其他用户可写"},
        {"a folder", lib + "/folder.so", aFolder, 0, 75, "不是文件"},
        {"no library", lib + "/text.so", otherFile, 0644, 48, "不能加载"},
        {"no QuorvaneHandle", lib + "/noentry.so", noEntry, 0755, 453, "QuorvaneHandle"},
    };
    answer(0, QStringLiteral("ok"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(c.path, c.mode));
        SaveSetting(QStringLiteral("Nuvarel"), u8("医保"), u8("接口库"), c.path);
        try {
            callQuorvane(QStringLiteral("<a/>"));
            ADD_FAILURE() << "loaded";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, c.number);
            EXPECT_TRUE(e.Description.contains(u8(c.says))) << e.Description.toStdString();
            if (c.path.startsWith(QLatin1Char('/'))) {
                EXPECT_TRUE(e.Description.contains(c.path)) << e.Description.toStdString();
            }
        }
    }
    EXPECT_EQ(callCount(), 0);

    // Put right: the same path loads and answers.
    ASSERT_TRUE(::chmod(QFile::encodeName(lib + "/group.so").constData(), 0755) == 0);
    SaveSetting(QStringLiteral("Nuvarel"), u8("医保"), u8("接口库"), lib + "/group.so");
    EXPECT_EQ(callQuorvane(QStringLiteral("<a/>")).text, QStringLiteral("ok"));
}

// What is no file (a FIFO, a device) is refused before it is opened: a FIFO
// at the path would otherwise hold the save of an insured order until
// someone wrote into it. A watcher opens the FIFO for writing, which only
// succeeds while someone has it open for reading: so a save that opened it
// is seen, and set free, whatever the machine's speed. The nurse is told the
// library cannot be used; the sound library loads afterwards.
TEST_F(QuorvaneLibrary, NoFileIsRefusedWithoutBeingOpened)
{
    const QString fifo = folder.filePath(QStringLiteral("fifo.so"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0755), 0);
    const QString folderPath = folder.filePath(QStringLiteral("folder.so"));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    answer(0, QStringLiteral("ok"));
    for (const QString& path : {fifo, QStringLiteral("/dev/null"), folderPath}) {
        SCOPED_TRACE(path.toStdString());
        SaveSetting(QStringLiteral("Nuvarel"), u8("医保"), u8("接口库"), path);
        std::atomic<bool> returned{false};
        std::atomic<bool> openedForReading{false};
        std::thread watcher([&] {
            if (path != fifo)
                return;
            const QByteArray native = QFile::encodeName(path);
            while (!returned) {
                const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    openedForReading = true;
                    ::close(fd);
                }
                std::this_thread::yield();
            }
        });
        ui.clear();
        const bool passed = RequestInsuranceAudit(QStringLiteral("P0013"), InsuranceOrder{});
        returned = true;
        watcher.join();
        EXPECT_FALSE(passed);
        EXPECT_FALSE(openedForReading) << "the save opened the FIFO and waited for a writer";
        ASSERT_FALSE(ui.shown.empty());
        EXPECT_TRUE(ui.texts().last().contains(u8("医保接口库不是文件"))) << ui.texts().last().toStdString();
        EXPECT_TRUE(ui.texts().last().contains(path)) << ui.texts().last().toStdString();
    }
    EXPECT_EQ(callCount(), 0);

    SaveSetting(QStringLiteral("Nuvarel"), u8("医保"), u8("接口库"), defaultLibrary());
    EXPECT_EQ(callQuorvane(QStringLiteral("<a/>")).text, QStringLiteral("ok"));
}

// A library another user owns is refused; only root can make such a file.
TEST_F(QuorvaneLibrary, OwnedByAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const QString path = folder.filePath(QStringLiteral("theirs.so"));
    ASSERT_TRUE(installLibrary(path, 0755));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    SaveSetting(QStringLiteral("Nuvarel"), u8("医保"), u8("接口库"), path);
    try {
        callQuorvane(QStringLiteral("<a/>"));
        ADD_FAILURE() << "loaded";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Description.contains(u8("属于其他用户"))) << e.Description.toStdString();
    }
}

// A library put in the checked one's place between the check and the load
// (by whoever can write its folder) never runs, not even its start-up code:
// what is loaded is the file that passed the check, and it answers.
TEST_F(QuorvaneLibrary, FilePutInPlaceAfterTheCheckNeverRuns)
{
    const QString path = folder.filePath(QStringLiteral("checked.so"));
    const QString planted = folder.filePath(QStringLiteral("planted.so"));
    ASSERT_TRUE(installLibrary(path, 0755));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::quorvaneMarking), planted));
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0755), 0);
    SaveSetting(QStringLiteral("Nuvarel"), u8("医保"), u8("接口库"), path);
    answer(0, QStringLiteral("ok"));

    bool swapped = false;
    setQuorvaneCheckedHookForTests([&] {
        swapped = ::rename(QFile::encodeName(planted).constData(), QFile::encodeName(path).constData()) == 0;
    });
    struct Unhook {
        ~Unhook() { setQuorvaneCheckedHookForTests({}); }
    } unhook;
    QString answered;
    try {
        answered = callQuorvane(QStringLiteral("<a/>")).text;
    } catch (const AppError& e) {
        answered = e.Description;
    }
    EXPECT_TRUE(swapped);
    EXPECT_FALSE(QFile::exists(QDir(callsFolder()).filePath(QStringLiteral("loaded.mark"))));
    EXPECT_EQ(answered.toStdString(), "ok");
    EXPECT_EQ(request(1), QByteArray("<a/>"));
}

// The procedures report a library they cannot use and refuse: the save stops.
TEST_F(QuorvaneLibrary, ProceduresReportAndRefuse)
{
    QFile::remove(defaultLibrary());
    EXPECT_FALSE(SendStaffMessage(QStringLiteral("P0013")));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].icon, vbCritical);
    EXPECT_TRUE(ui.shown[0].text.contains(defaultLibrary()));

    ui.clear();
    EXPECT_FALSE(RequestInsuranceAudit(QStringLiteral("P0013"), InsuranceOrder{}));
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_TRUE(ui.texts().last().contains(u8("找不到医保接口库")));
}

} // namespace
