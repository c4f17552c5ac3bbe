#include "platform/CodePage.h"
#include "platform/SettingsStore.h"
#include "support/BuildPaths.h"
#include "support/SecondUser.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A workstation of its own for each test: the program in a folder of its own
// (its log and login file live beside it), empty settings and data folders,
// so the first start builds a fresh demo store.
class NuvarelProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* sub : {"bin", "config", "data", "runtime"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(sub)));
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        program = root.filePath(QStringLiteral("bin/nuvarel"));
        // A hard link keeps the program's own folder apart without copying
        // it; another file system gets a copy.
        if (::link(BuildPaths::nuvarelProgram, QFile::encodeName(program).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::nuvarelProgram), program));
        }
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        setSettingsFolderForTests(QString());
    }

    void start(const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("NUVAREL_UNATTENDED"), QStringLiteral("1"));
        for (const auto& [name, value] : extraEnvironment)
            env.insert(name, value);
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root.path());
        if (byteArgument) {
            // A QStringList argument would be written as UTF-8: the bytes go
            // through printf, as octal escapes, to the program's argv.
            QString format;
            for (const char c : *byteArgument) {
                const uchar b = uchar(c);
                format += b >= 0x20 && b < 0x7f && b != '\\' && b != '%'
                              ? QString(QChar(b))
                              : QStringLiteral("\\%1").arg(uint(b), 3, 8, QLatin1Char('0'));
            }
            process.start(QStringLiteral("/bin/sh"),
                          {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$(printf \"$1\")\""), program, format});
        } else {
            process.start(program, arguments);
        }
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    // Runs to the end; the exit code, or -1 when it did not end in time.
    int run(const QStringList& arguments)
    {
        start(arguments);
        if (!process.waitForFinished(120000))
            return -1;
        errors = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The dialogs the unattended program answered, as it wrote them.
    QStringList dialogs() const
    {
        QStringList shown;
        for (const QString& line : errors.split(u'\n'))
            if (line.startsWith(u'['))
                shown << line;
        return shown;
    }

    QString log() const
    {
        QFile f(root.filePath(QStringLiteral("bin/Nuvarel.log")));
        return f.open(QIODevice::ReadOnly) ? fromAnsi(f.readAll()) : QString();
    }

    QString storeFolder() const { return root.filePath(QStringLiteral("data/Nuvarel/store")); }
    QString storeFile() const { return storeFolder() + QStringLiteral("/hiscomm.db"); }

    // The first column of the first row a query gives on one of the store's
    // databases, or -1 when it cannot be read. Texts compare exactly here:
    // the queries name the texts the program stored.
    int storeNumber(const QString& database, const char* sql) const
    {
        sqlite3* db = nullptr;
        int number = -1;
        const QString file = storeFolder() + QLatin1Char('/') + database + QStringLiteral(".db");
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_create_collation(db, "HISTEXT", SQLITE_UTF8, nullptr,
                                     [](void*, int n1, const void* a, int n2, const void* b) {
                                         const int n = std::min(n1, n2);
                                         const int c = std::memcmp(a, b, size_t(n));
                                         return c != 0 ? c : n1 - n2;
                                     });
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                number = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return number;
    }

    // Rows of the demo's price list in the store, or -1 when it cannot be read.
    int priceItems() const { return storeNumber(QStringLiteral("hiscomm"), "SELECT count(*) FROM price_list"); }

    // Empty settings and data folders again, as a workstation never started.
    bool freshWorkstation()
    {
        for (const char* sub : {"config", "data"})
            if (!QDir(root.filePath(QString::fromLatin1(sub))).removeRecursively()
                || !QDir(root.path()).mkpath(QString::fromLatin1(sub)))
                return false;
        return true;
    }

    QStringList buildFolders() const
    {
        return QDir(storeFolder())
            .entryList({QStringLiteral(".building-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // What start-up showed, as the unattended program writes it: the lines up
    // to "shown.", or all it wrote when it ended or did not get that far.
    QStringList shownWindow(const QStringList& arguments, const QString& clicks)
    {
        extraEnvironment = {{QStringLiteral("NUVAREL_UNATTENDED_SHOW"), QStringLiteral("1")},
                            {QStringLiteral("NUVAREL_UNATTENDED_CLICK"), clicks}};
        start(arguments);
        process.setReadChannel(QProcess::StandardError);
        QByteArray out;
        while (!out.contains("\nshown.\n") && process.waitForReadyRead(120000))
            out += process.readAllStandardError();
        out += process.readAllStandardError();
        errors = QString::fromLocal8Bit(out);
        return errors.split(u'\n');
    }

    std::vector<std::pair<QString, QString>> extraEnvironment;
    // Set: the program is started with this one argument, byte for byte.
    std::optional<QByteArray> byteArgument;
    // In the system's temporary folder, not below the checkout: the second
    // user the plugin cases act as must reach it, and a checkout may lie in
    // a folder of its owner's alone.
    QTemporaryDir root;
    QString program;
    QProcess process;
    QString errors;
};

TEST_F(NuvarelProcess, UnknownTitleBuildsTheStoreLoadsEverythingAndEndsWithoutAWindow)
{
    EXPECT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(storeFile()));
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    EXPECT_EQ(log(), QStringLiteral("\"功能标题\"没有这个功能\"不是本程序的功能，未打开窗口\"\r\n"));
    // The new workstation's drug orders look in the demo's pharmacy, and its
    // main menu's windows find beds in the demo's ward.
    setSettingsFolderForTests(root.filePath(QStringLiteral("config/Nuvarel")));
    EXPECT_EQ(GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("setting"), QStringLiteral("WestCode")),
              QStringLiteral("1101"));
    EXPECT_EQ(GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("setting"), QStringLiteral("WestName")),
              QStringLiteral("西药房"));
    EXPECT_EQ(GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("病区"), QStringLiteral("Ward_Code")),
              QStringLiteral("0300"));
    EXPECT_EQ(GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("病区"), QStringLiteral("Ward_Name")),
              QStringLiteral("内科病区"));
}

// The main program may hand the command line in GBK: its title opens its
// window as in UTF-8, and a GBK title that matches nothing is logged in its
// own characters.
TEST_F(NuvarelProcess, CommandLineInGbkIsReadAsGbk)
{
    byteArgument = QByteArray("0301,\xC3\xBB\xD3\xD0\xD5\xE2\xB8\xF6\xB9\xA6\xC4\xDC,");  // 没有这个功能
    EXPECT_EQ(run({}), 0) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    EXPECT_EQ(log(), QStringLiteral("\"功能标题\"没有这个功能\"不是本程序的功能，未打开窗口\"\r\n"));

    byteArgument = QByteArray("0301,\xD2\xBD\xD6\xF6\xC4\xA3\xB0\xE5,");  // 医嘱模板
    const QStringList shown = shownWindow({}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 医嘱模板"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("vsMaster row 2: 2|糖尿病常规|TNBCG"))) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

TEST_F(NuvarelProcess, FieldWithoutItsCommaEndsWithAnErrorCodeAndALogLine)
{
    EXPECT_EQ(run({QStringLiteral("0301,计价单,05")}), 1) << errors.toStdString();
    EXPECT_EQ(dialogs().size(), 1) << errors.toStdString();
    const QString logged = log();
    EXPECT_EQ(logged.count(QStringLiteral("\r\n")), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("命令行格式错误: 床号"))) << logged.toStdString();
}

TEST_F(NuvarelProcess, ArgumentsAreOneCommandLineJoinedByBlanks)
{
    // "0301," "病人医嘱打印,12" together read "0301, 病人医嘱打印,12": the title
    // keeps its blank and matches nothing, so nothing cuts the bed field.
    EXPECT_EQ(run({QStringLiteral("0301,"), QStringLiteral("病人医嘱打印,12")}), 0) << errors.toStdString();
    // Without the blank the title matches and the bed field has no comma.
    EXPECT_EQ(run({QStringLiteral("0301,病人医嘱打印,12")}), 1) << errors.toStdString();
}

TEST_F(NuvarelProcess, EmptyCommandLineKeepsTheMainMenuOpen)
{
    // The first start builds the store; the second one only opens the menu.
    ASSERT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
    start({});
    EXPECT_FALSE(process.waitForFinished(3000)) << "ended with " << process.exitCode() << ": "
                                                << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.state(), QProcess::Running);
    // Kept open by its window, not by a message it is waiting on.
    errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// A first start to the main menu builds the store behind the menu; the
// nurse then meets the hospital in the title, the demo's pharmacy set, a
// whole store, and a menu that closes the program.
TEST_F(NuvarelProcess, FirstStartToTheMenuBuildsTheStoreBehindItAndLoadsItWhole)
{
    const QStringList shown = shownWindow({}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: Nuvarel - 示例人民医院"))) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(storeFolder() + QStringLiteral("/store.ready")));
    EXPECT_TRUE(buildFolders().isEmpty());
    setSettingsFolderForTests(root.filePath(QStringLiteral("config/Nuvarel")));
    EXPECT_EQ(GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("setting"), QStringLiteral("WestCode")),
              QStringLiteral("1101"));
    EXPECT_EQ(GetSetting(QStringLiteral("Nuvarel"), QStringLiteral("病区"), QStringLiteral("Ward_Code")),
              QStringLiteral("0300"));
    process.kill();
    process.waitForFinished(5000);

    extraEnvironment = {{QStringLiteral("NUVAREL_UNATTENDED_CLICK"), QStringLiteral("FrmMain")}};
    EXPECT_EQ(run({}), 0) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

TEST_F(NuvarelProcess, SelfUpdateStartsTheCopyProgramWithTheProgramsOwnName)
{
    const QString input = root.filePath(QStringLiteral("input"));
    const QString update = input + QStringLiteral("/hisUpdate/");
    ASSERT_TRUE(QDir().mkpath(update));
    QFile::setPermissions(update, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        QFile f(update + QStringLiteral("nuvarel"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("new program");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    {
        QFile f(update + QStringLiteral("Kestrup"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp\nmv args.tmp kestrup-args.txt\n");
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    setSettingsFolderForTests(root.filePath(QStringLiteral("config/Nuvarel")));
    SaveSetting(QStringLiteral("Nuvarel"), QStringLiteral("setting"), QStringLiteral("InputPath"), input);

    EXPECT_EQ(run({QStringLiteral("ExeRefresh,程序更新,")}), 0) << errors.toStdString();
    const QString args = root.filePath(QStringLiteral("bin/kestrup-args.txt"));
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(args) && timer.elapsed() < 10000)
        QThread::msleep(20);
    QFile f(args);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), update + QStringLiteral(",nuvarel,1\n"));
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The program folder may be one the ward's users can write: Qt then neither
// looks for plugins there nor follows a qt.conf there to other folders. One
// only its owner writes is used as Qt would; a folder named in QT_PLUGIN_PATH
// obeys the same rule.
TEST_F(NuvarelProcess, PluginsComeOnlyFromFoldersNobodyElseCanWrite)
{
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString elsewhere = root.filePath(QStringLiteral("plugins"));
    for (const QString& folder : {bin + QStringLiteral("/platforms"), bin + QStringLiteral("/redirected/platforms"),
                                  elsewhere + QStringLiteral("/platforms")})
        ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile conf(bin + QStringLiteral("/qt.conf"));
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QFile::encodeName(QStringLiteral("[Paths]\nPlugins=") + bin + QStringLiteral("/redirected\n")));
    }
    extraEnvironment = {{QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1")},
                        {QStringLiteral("QT_PLUGIN_PATH"), elsewhere}};
    auto looksIn = [this](const QString& folder) {
        return errors.contains(QStringLiteral("checking directory path \"") + folder + QStringLiteral("/platforms\""));
    };
    const struct {
        const char* name;
        QFile::Permissions mode;
        bool searched;
    } cases[] = {
        {"writable by all", QFile::Permissions(0x7777), false},
        {"writable by the group", QFile::Permissions(0x7775), false},
        {"its owner's only", QFile::Permissions(0x7755), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& folder : {bin, elsewhere})
            ASSERT_TRUE(QFile::setPermissions(folder, c.mode));
        EXPECT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
        ASSERT_TRUE(looksIn(QLibraryInfo::path(QLibraryInfo::PluginsPath))) << errors.toStdString();
        EXPECT_EQ(looksIn(bin), c.searched) << errors.toStdString();
        EXPECT_EQ(looksIn(elsewhere), c.searched) << errors.toStdString();
        EXPECT_FALSE(looksIn(bin + QStringLiteral("/redirected"))) << errors.toStdString();
    }
}

// Qt loads plugins from the folders below a plugin folder (platforms/,
// platformthemes/, imageformats/, …): the program folder is one only when
// nobody else can change those folders or the plugins in them, or lead Qt
// elsewhere through a link. Another user plants a platform theme, which Qt
// loads while the application starts when the desktop names it; the log
// tells why the folder was left out.
TEST_F(NuvarelProcess, PluginsBelowTheProgramFolderOnlyWhenNobodyElseCanChangeThem)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString themes = bin + QStringLiteral("/platformthemes");
    const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
    const QString mark = root.filePath(QStringLiteral("mark"));
    // He reaches the program folder, as on a ward PC.
    for (const QString& folder : {root.path(), bin})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    extraEnvironment = {{QStringLiteral("NV_TEST_PLUGIN_MARK"), mark},
                        {QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("marking")}};

    enum class Planted { ByHim, Ours, OursGivenToHim };
    const struct {
        const char* name;
        mode_t folderMode;
        Planted planted;
        mode_t pluginMode;
        bool linked;  // platformthemes/ is a link to a folder elsewhere
        bool loaded;
    } cases[] = {
        {"his plugin in a folder all can write", 0777, Planted::ByHim, 0755, false, false},
        {"our plugin in a folder the group can write", 0775, Planted::Ours, 0755, false, false},
        {"our plugin all can write", 0755, Planted::Ours, 0777, false, false},
        {"a plugin of his in a sound folder", 0755, Planted::OursGivenToHim, 0755, false, false},
        {"a link to a folder all can write", 0777, Planted::ByHim, 0755, true, false},
        {"our plugin in our folder", 0755, Planted::Ours, 0755, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mark);
        QFile::remove(themes);
        ASSERT_TRUE(QDir(themes).removeRecursively() && QDir(elsewhere).removeRecursively());
        const QString folder = c.linked ? elsewhere : themes;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderMode), 0);
        if (c.linked) {
            ASSERT_TRUE(QFile::link(elsewhere, themes));
        }
        const QByteArray file = QFile::encodeName(folder + QStringLiteral("/libmarking_theme.so"));
        ASSERT_TRUE(SecondUser::plant(QString::fromUtf8(BuildPaths::markingTheme), QFile::decodeName(file),
                                      c.planted == Planted::ByHim));
        ASSERT_EQ(::chmod(file.constData(), c.pluginMode), 0);
        if (c.planted == Planted::OursGivenToHim) {
            ASSERT_EQ(::chown(file.constData(), SecondUser::kId, SecondUser::kId), 0);
        }
        QFile::remove(bin + QStringLiteral("/Nuvarel.log"));

        EXPECT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
        EXPECT_EQ(QFile::exists(mark), c.loaded);
        EXPECT_EQ(log().contains(QStringLiteral("不从此目录加载Qt插件:") + bin), !c.loaded) << log().toStdString();
    }
}

// A plugin folder is only as safe as the folders on the way to it: whoever
// can write one of them, or owns a link on the way, can swap the plugin
// folder for his own, or re-point the link, at any moment of a start. The
// platform themes planted here are ours and sound: that one loads shows that
// his, swapped in after the check, would load too.
TEST_F(NuvarelProcess, PluginsReachedThroughWhatAnotherUserCanChangeAreNeverLoaded)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    const QString bin = root.filePath(QStringLiteral("bin"));
    const QString ways = root.filePath(QStringLiteral("ways"));
    const QString mark = root.filePath(QStringLiteral("mark"));
    ASSERT_EQ(::chmod(QFile::encodeName(bin).constData(), 0755), 0);

    enum class Way {
        ProgramFolderBelowAFolderAllCanWrite,
        BelowAFolderOfHis,
        HisLinkInAStickyFolder,
        OurLinkInOurFolder,
    };
    const struct {
        const char* name;
        Way way;
        bool loaded;
    } cases[] = {
        {"the program folder below a folder all can write", Way::ProgramFolderBelowAFolderAllCanWrite, false},
        {"a folder of QT_PLUGIN_PATH below a folder of his", Way::BelowAFolderOfHis, false},
        {"a folder of QT_PLUGIN_PATH through a link of his in a sticky folder of root's", Way::HisLinkInAStickyFolder,
         false},
        {"a folder of QT_PLUGIN_PATH through our link in our folder", Way::OurLinkInOurFolder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mark);
        QFile::remove(bin + QStringLiteral("/Nuvarel.log"));
        ASSERT_TRUE(QDir(bin + QStringLiteral("/platformthemes")).removeRecursively());
        ASSERT_TRUE(QDir(ways).removeRecursively() && QDir().mkpath(ways));
        const bool programFolder = c.way == Way::ProgramFolderBelowAFolderAllCanWrite;
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), programFolder ? 0777 : 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(ways).constData(), c.way == Way::HisLinkInAStickyFolder ? 01777 : 0755), 0);

        QString plugins = ways + QStringLiteral("/plugins");  // the folder holding platformthemes/
        QString named = plugins;                              // as QT_PLUGIN_PATH names it
        QString why;                                          // why it is left out
        switch (c.way) {
        case Way::ProgramFolderBelowAFolderAllCanWrite:
            plugins = named = bin;
            why = root.path() + QStringLiteral(" (其他用户可写)");
            break;
        case Way::BelowAFolderOfHis: {
            const QString his = ways + QStringLiteral("/his");
            ASSERT_TRUE(QDir().mkpath(his));
            ASSERT_EQ(::chown(QFile::encodeName(his).constData(), SecondUser::kId, SecondUser::kId), 0);
            plugins = named = his + QStringLiteral("/plugins");
            why = his + QStringLiteral(" (属于其他用户)");
            break;
        }
        case Way::HisLinkInAStickyFolder:
        case Way::OurLinkInOurFolder: {
            named = ways + QStringLiteral("/link");
            const QByteArray target = QFile::encodeName(plugins);
            const QByteArray link = QFile::encodeName(named);
            if (c.way == Way::HisLinkInAStickyFolder) {
                ASSERT_TRUE(SecondUser::run([&] { return ::symlink(target.constData(), link.constData()) == 0; }));
            } else {
                ASSERT_EQ(::symlink(target.constData(), link.constData()), 0);
            }
            why = named + QStringLiteral(" (符号链接属于其他用户)");
            break;
        }
        }
        ASSERT_TRUE(QDir().mkpath(plugins + QStringLiteral("/platformthemes")));
        ASSERT_TRUE(SecondUser::plant(QString::fromUtf8(BuildPaths::markingTheme),
                                      plugins + QStringLiteral("/platformthemes/libmarking_theme.so"), false));
        extraEnvironment = {{QStringLiteral("NV_TEST_PLUGIN_MARK"), mark},
                            {QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("marking")}};
        if (!programFolder)
            extraEnvironment.push_back({QStringLiteral("QT_PLUGIN_PATH"), named});

        EXPECT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
        EXPECT_EQ(QFile::exists(mark), c.loaded);
        EXPECT_EQ(log().contains(QStringLiteral("不从此目录加载Qt插件:") + named + QStringLiteral(",因为 ") + why),
                  !c.loaded)
            << log().toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
}

// The folder QT_QPA_PLATFORM_PLUGIN_PATH names holds display platforms
// itself: the same rule for it and for the plugins in it. A desktop that
// lists a platform to try first ("marking", then offscreen) would load his.
TEST_F(NuvarelProcess, PlatformFolderOfTheEnvironmentOnlyWhenNobodyElseCanChangeIt)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    const QString platforms = root.filePath(QStringLiteral("platforms"));
    const QString mark = root.filePath(QStringLiteral("mark"));
    ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
    extraEnvironment = {{QStringLiteral("NV_TEST_PLUGIN_MARK"), mark},
                        {QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), platforms},
                        {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("marking;offscreen")}};
    enum class Planted { ByHim, Ours, OursGivenToHim };
    const struct {
        const char* name;
        mode_t folderMode;
        Planted planted;
        mode_t pluginMode;
        bool loaded;
    } cases[] = {
        {"his plugin in a folder all can write", 0777, Planted::ByHim, 0755, false},
        // The folder is sound; the plugin directly in it is not.
        {"our plugin all can write", 0755, Planted::Ours, 0666, false},
        {"our plugin the group can write", 0755, Planted::Ours, 0664, false},
        {"a plugin of his in our folder", 0755, Planted::OursGivenToHim, 0644, false},
        {"our plugin in our folder", 0755, Planted::Ours, 0755, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(mark);
        ASSERT_TRUE(QDir(platforms).removeRecursively() && QDir().mkpath(platforms));
        ASSERT_EQ(::chmod(QFile::encodeName(platforms).constData(), c.folderMode), 0);
        const QString plugin = platforms + QStringLiteral("/libmarking_plugin.so");
        ASSERT_TRUE(SecondUser::plant(QString::fromUtf8(BuildPaths::markingPlugin), plugin,
                                      c.planted == Planted::ByHim));
        const QByteArray file = QFile::encodeName(plugin);
        ASSERT_EQ(::chmod(file.constData(), c.pluginMode), 0);
        if (c.planted == Planted::OursGivenToHim) {
            ASSERT_EQ(::chown(file.constData(), SecondUser::kId, SecondUser::kId), 0);
        }
        QFile::remove(root.filePath(QStringLiteral("bin/Nuvarel.log")));

        EXPECT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
        EXPECT_EQ(QFile::exists(mark), c.loaded);
        EXPECT_EQ(log().contains(QStringLiteral("不从此目录加载Qt插件:") + platforms), !c.loaded) << log().toStdString();
    }
}

// A host builds the command line from names and ids and may split it at
// blanks: words that Qt takes as its own options are the program's line like
// any other, and a folder named by -platformpluginpath is never loaded from.
TEST_F(NuvarelProcess, QtOptionsOnTheCommandLineAreTheProgramsOwnWords)
{
    const QString folder = root.filePath(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString plugin = QString::fromUtf8(BuildPaths::markingPlugin);
    ASSERT_TRUE(QFile::copy(plugin, folder + QLatin1Char('/') + QFileInfo(plugin).fileName()));
    const QString mark = root.filePath(QStringLiteral("mark"));
    extraEnvironment = {{QStringLiteral("NV_TEST_PLUGIN_MARK"), mark}};

    EXPECT_EQ(run({QStringLiteral("0301,没有这个功能"), QStringLiteral("-platformpluginpath"), folder,
                   QStringLiteral("-platform"), QStringLiteral("marking"), QStringLiteral(",")}),
              0)
        << errors.toStdString();
    EXPECT_FALSE(QFile::exists(mark));
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    // The whole line was read: the title is everything up to its comma (the
    // log shortens a long one).
    EXPECT_TRUE(log().startsWith(QStringLiteral("\"功能标题\"没有这个功能 -platformpluginpath /")) &&
                log().endsWith(QStringLiteral("\"不是本程序的功能，未打开窗口\"\r\n")))
        << log().toStdString();
}

// Several processes start at once routinely (one per task), also on a new
// workstation: one builds the store, the others wait for it, none loses it.
TEST_F(NuvarelProcess, ProcessesStartingTogetherOnANewWorkstationShareOneStore)
{
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(QDir(root.filePath(QStringLiteral("data"))).removeRecursively());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("data")));
        QProcess second;
        start({QStringLiteral("0301,没有这个功能,")});
        second.setProcessEnvironment(process.processEnvironment());
        second.setWorkingDirectory(root.path());
        second.start(program, {QStringLiteral("0301,没有这个功能,")});
        ASSERT_TRUE(second.waitForStarted(10000));
        ASSERT_TRUE(process.waitForFinished(120000));
        ASSERT_TRUE(second.waitForFinished(120000));
        errors = QString::fromUtf8(process.readAllStandardError() + second.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
        EXPECT_EQ(second.exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
        EXPECT_GT(priceItems(), 0);
        EXPECT_TRUE(buildFolders().isEmpty());
        if (HasFailure())
            break;
    }
}

// A first start killed while it builds the store leaves no half-built
// hospital: the next start builds a whole one.
TEST_F(NuvarelProcess, FirstStartKilledWhileBuildingIsRebuiltWholeByTheNextStart)
{
    bool killedWhileBuilding = false;
    for (int attempt = 0; attempt < 20 && !killedWhileBuilding; ++attempt) {
        ASSERT_TRUE(QDir(root.filePath(QStringLiteral("data"))).removeRecursively());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("data")));
        start({QStringLiteral("0301,没有这个功能,")});
        while (process.state() == QProcess::Running && buildFolders().isEmpty())
            QThread::usleep(500);
        if (process.state() == QProcess::Running) {
            ::kill(pid_t(process.processId()), SIGKILL);
            killedWhileBuilding = true;
        }
        process.waitForFinished(120000);
    }
    ASSERT_TRUE(killedWhileBuilding) << "the build was never seen under way";
    ASSERT_FALSE(QFile::exists(storeFolder() + QStringLiteral("/store.ready")));

    EXPECT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    EXPECT_GT(priceItems(), 0);
    EXPECT_TRUE(buildFolders().isEmpty());
}

TEST_F(NuvarelProcess, EmptyDatabaseFileIsReportedByName)
{
    ASSERT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
    const QString emptied = storeFolder() + QStringLiteral("/inpadm.db");
    ASSERT_TRUE(QFile::resize(emptied, 0));
    EXPECT_NE(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
    ASSERT_EQ(dialogs().size(), 1) << errors.toStdString();
    EXPECT_TRUE(dialogs().front().contains(emptied)) << errors.toStdString();
}

// A command-line field cannot split the log line or reach the terminal raw,
// and the log is the user's own.
// A damaged database file is told once, in Chinese, naming the file and what
// to do, with SQLite's own text after it for IT staff; start-up then ends
// rather than open windows on a store it cannot read.
TEST_F(NuvarelProcess, DamagedDatabaseFileIsReportedOnceByName)
{
    const struct {
        const char* name;
        qint64 from;  // the bytes overwritten
        qint64 size;
    } cases[] = {
        // Found when the store opens.
        {"the header", 0, 100},
        // Found by the statements that read the dictionaries' pages.
        {"pages of the dictionaries", 8192, 8192},
    };
    ASSERT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
    const QString damaged = storeFolder() + QStringLiteral("/hiscomm.db");
    QFile original(damaged);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray whole = original.readAll();
    original.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile file(damaged);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(whole.left(c.from) + QByteArray(c.size, '\x5a') + whole.mid(c.from + c.size));
        }
        EXPECT_EQ(run({QStringLiteral("0301,病人医嘱,周敏,01,")}), 1) << errors.toStdString();
        const QStringList shown = dialogs();
        ASSERT_EQ(shown.size(), 1) << errors.toStdString();
        const QString& box = shown.front();
        EXPECT_FALSE(box.startsWith(QStringLiteral("[SQLite]"))) << box.toStdString();
        const qsizetype named = box.indexOf(QStringLiteral("数据库文件已损坏"));
        const qsizetype file = box.indexOf(damaged);
        const qsizetype engine = box.indexOf(QStringLiteral("SQLite: "));
        EXPECT_TRUE(named > 0 && file > named && engine > file) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("备份"))) << box.toStdString();
    }
}

TEST_F(NuvarelProcess, ControlCharactersFromTheCommandLineAreShownEscaped)
{
    EXPECT_EQ(run({QStringLiteral("0301,计价单,05\nforged line\x1b[2J")}), 1) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QChar(0x1b)));
    EXPECT_TRUE(errors.contains(QStringLiteral("\\x1b[2J"))) << errors.toStdString();
    const QString logged = log();
    EXPECT_EQ(logged.count(QStringLiteral("\r\n")), 1) << logged.toStdString();
    EXPECT_EQ(logged.count(QChar(u'\n')), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("05\\nforged line"))) << logged.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root.filePath(QStringLiteral("bin/Nuvarel.log"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The program's own folders hold the store, the settings (with the store's
// password) and the log: they are the user's alone whatever the umask, made
// so, and put right at a start where an earlier build made them wider.
TEST_F(NuvarelProcess, OwnFoldersAreTheUsersAloneWhateverTheUmask)
{
    const QString config = root.filePath(QStringLiteral("config/Nuvarel"));
    const QString data = root.filePath(QStringLiteral("data/Nuvarel"));
    for (const bool wider : {false, true}) {
        SCOPED_TRACE(wider ? "left wider by an earlier start" : "made by the start");
        if (wider) {
            for (const QString& folder : {config, data, storeFolder()})
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0775), 0);
        }
        const mode_t umaskBefore = ::umask(002);
        const int code = run({QStringLiteral("0301,没有这个功能,")});
        ::umask(umaskBefore);
        ASSERT_EQ(code, 0) << errors.toStdString();
        for (const QString& folder : {config, data, storeFolder()}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
        }
    }
}

// A title this build has no window for ends quietly for the nurse, but says
// why where IT staff look.
// Started with no window registered: the title (one this build serves)
// ends as any title without its window does.
TEST_F(NuvarelProcess, KnownTitleWithoutItsWindowWritesOneLogLine)
{
    extraEnvironment = {{QStringLiteral("NUVAREL_UNATTENDED_NO_WINDOWS"), QStringLiteral("1")}};
    EXPECT_EQ(run({QStringLiteral("0301,单病人医嘱,周敏,P0001,1,")}), 0) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    const QString logged = log();
    EXPECT_EQ(logged.count(QStringLiteral("\r\n")), 1) << logged.toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("单病人医嘱"))) << logged.toStdString();
}

// The order list, opened by each of its titles on the demo store, loads the
// patient and lists his orders under the filters it shows (全部/全部), with
// nothing clicked.
TEST_F(NuvarelProcess, SinglePatientOrdersTitleListsThePatientsOrders)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,单病人医嘱,周敏,P0001,1,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 单病人医嘱"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtName=王建华"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("mskBedNo=01"))) << errors.toStdString();
    // The department list is read from the store and shows the patient's ward.
    EXPECT_TRUE(shown.contains(QStringLiteral("Comdept=0301|内科一"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^Comdept items: (.*\\|)?0301\\|内科一(\\|.*)?$"))).size(), 1)
        << errors.toStdString();
    const QStringList orders = shown.filter(QStringLiteral("grdOrderList row "));
    EXPECT_GT(orders.size(), 10) << errors.toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("|0.9%氯化钠注射液 250ml|250ml|")).size(), 1) << errors.toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("|青霉素 80万U|")).size(), 1) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The ward's order templates, opened by their title on the demo store: the
// ward's templates listed, none chosen, the order panel waiting for one.
TEST_F(NuvarelProcess, OrderTemplatesTitleListsTheWardsTemplates)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,医嘱模板,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 医嘱模板"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtDept=内科病区"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("vsMaster row ")),
              QStringList({QStringLiteral("vsMaster row 0: 模板编号|模板名称|输入码"),
                           QStringLiteral("vsMaster row 1: 1|肺炎常规|FYCG"),
                           QStringLiteral("vsMaster row 2: 2|糖尿病常规|TNBCG"),
                           QStringLiteral("vsMaster row 3: 12|术后常规|SHCG")}))
        << errors.toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("grdOrderList row ")).size(), 1) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("CmbClass items: 全部|药品|处置|检查|化验|手术|护理|膳食|其它")))
        << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

TEST_F(NuvarelProcess, AddOnTheOrderListOpensTheOrderEditorForTheListsPatient)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,单病人医嘱,周敏,P0001,1,")}, QStringLiteral("cbNew"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 单病人医嘱"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 医嘱内容"))) << errors.toStdString();
    const int editor = shown.indexOf(QStringLiteral("window: 医嘱内容"));
    const QStringList boxes = shown.mid(editor);
    EXPECT_TRUE(boxes.contains(QStringLiteral("txtName=王建华"))) << errors.toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("txtBedNo=01"))) << errors.toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("txtEnterDoctor=周敏"))) << errors.toStdString();
    EXPECT_TRUE(boxes.contains(QStringLiteral("txtOrder="))) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// F2 on the order list opens the template import over the list's patient:
// his header, his doctor in charge as the ordering doctor, the ward's
// templates with none chosen, and an empty order list.
TEST_F(NuvarelProcess, F2OnTheOrderListOpensTheTemplateImportForTheListsPatient)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,病人医嘱,周敏,01,")}, QStringLiteral("key:F2"));
    const int import = shown.indexOf(QStringLiteral("window: 医嘱模板"));
    ASSERT_GE(import, 0) << errors.toStdString();
    const QStringList boxes = shown.mid(import);
    for (const char* line : {"txtPname=王建华", "txtBedNo=01", "txtPatientId=P0001", "txtEnterDoctor=张建国",
                             "txtDoctor=张建国", "txtDept=内科病区",
                             "comMBMC items: 肺炎常规|糖尿病常规|术后常规", "comMBMC="})
        EXPECT_TRUE(boxes.contains(QString::fromUtf8(line))) << line << "\n" << errors.toStdString();
    EXPECT_EQ(boxes.filter(QStringLiteral("flxOrderList row ")).size(), 1) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The whole import as the nurse does it: F2, a template, 全选(&S), 导入(&A).
// The order list shows the imported orders at its end as its own loader
// writes them, the sub-order right below its main order, and the template's
// list is left empty.
TEST_F(NuvarelProcess, ImportingATemplateFromTheOrderListShowsItsOrdersInTheList)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,病人医嘱,周敏,01,")},
                                          QStringLiteral("key:F2,pick:comMBMC=肺炎常规,cmdSelect,cmdDaoRu"));
    const int import = shown.indexOf(QStringLiteral("window: 医嘱模板"));
    ASSERT_GE(import, 0) << errors.toStdString();
    EXPECT_EQ(shown.mid(import).filter(QStringLiteral("flxOrderList row ")).size(), 1) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    const QStringList orders = shown.filter(QStringLiteral("grdOrderList row "));
    ASSERT_GE(orders.size(), 6) << errors.toStdString();
    const QStringList last = orders.mid(orders.size() - 5);
    const QRegularExpression main(QStringLiteral("^grdOrderList row \\d+: ●\\|0\\|药品\\|.*\\|0\\.9%氯化钠注射液 250ml\\|"));
    const QRegularExpression sub(QStringLiteral("^grdOrderList row \\d+: \\|\\|\\|\\|青霉素 160万U\\|160万U\\|"));
    EXPECT_TRUE(last[0].contains(QStringLiteral("|二级护理|"))) << last.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(main.match(last[1]).hasMatch()) << last.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(sub.match(last[2]).hasMatch()) << last.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(last[3].contains(QStringLiteral("|血常规|"))) << last.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(last[4].contains(QStringLiteral("|胸部正位片|"))) << last.join(QLatin1Char('\n')).toStdString();
}

// The main program starts a process per task: one that outlived its window
// would stay forever, and the next task's would pile up beside it. Every way
// of closing the order list, the task's only window, ends the process.
TEST_F(NuvarelProcess, ClosingTheOrderListEndsTheProgram)
{
    struct Way {
        const char* name;
        const char* clicks;
    } ways[] = {
        {"[X]退出", "cbExit"},
        {"the close box", "frmOrdersList"},
    };
    // The store is built once, ahead of the timed runs.
    ASSERT_EQ(run({QStringLiteral("0301,没有这个功能,")}), 0) << errors.toStdString();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        extraEnvironment = {{QStringLiteral("NUVAREL_UNATTENDED_CLICK"), QString::fromUtf8(way.clicks)}};
        start({QStringLiteral("0301,单病人医嘱,周敏,P0001,1,")});
        const bool ended = process.waitForFinished(20000);
        errors = QString::fromUtf8(process.readAllStandardError());
        EXPECT_TRUE(ended) << errors.toStdString();
        if (!ended) {
            process.kill();
            process.waitForFinished(5000);
            continue;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
        EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    }
}

TEST_F(NuvarelProcess, WardOrdersTitleLoadsTheBedsPatient)
{
    const QStringList shown =
        shownWindow({QStringLiteral("0301,病人医嘱,周敏,07,")}, QStringLiteral("optTypePermanent"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 病人医嘱"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtPatientId=P0006"))) << errors.toStdString();
    EXPECT_GT(shown.filter(QStringLiteral("grdOrderList row ")).size(), 1) << errors.toStdString();
    // Long-term orders only.
    EXPECT_TRUE(shown.filter(QStringLiteral("|今日出院|")).isEmpty()) << errors.toStdString();
    EXPECT_EQ(dialogs().filter(QStringLiteral("病人已下出院医嘱")).size(), 1) << errors.toStdString();
}

// 病人医嘱打印 opens the order-sheet window on the patient of the bed, or of
// the patient id when no bed is given; its query lists the patient's
// long-term orders, every line ticked for printing.
TEST_F(NuvarelProcess, OrderSheetTitleLoadsThePatientAndQueriesHisOrders)
{
    QStringList shown = shownWindow({QStringLiteral("0301,病人医嘱打印,01,")}, QStringLiteral("cmdQuery"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 医嘱打印"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtName=王建华"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("mskPatientID=P0001"))) << errors.toStdString();
    const QStringList lines = shown.filter(QRegularExpression(QStringLiteral("^grdOrderList row [1-9]")));
    EXPECT_GT(lines.size(), 4) << errors.toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("|青霉素 80万U|")).size(), 1) << errors.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^grdOrderList row \\d+: -1\\|"))).size(), lines.size())
        << errors.toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("|血常规|")).isEmpty()) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    // The window stays open for the nurse; the next start is a new task.
    process.kill();
    process.waitForFinished(5000);

    shown = shownWindow({QStringLiteral("0301,病人医嘱打印,,P0003,1,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 医嘱打印"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("mskBedNo=03"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtName=张志强"))) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The main menu's 病人医嘱打印 opens the start window of order-sheet printing
// with the workstation's paper and lines per page.
TEST_F(NuvarelProcess, MainMenuOpensTheOrderPrintingStartWindow)
{
    const QStringList shown = shownWindow({}, QStringLiteral("mnuOrderPrint"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 病人医嘱打印"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Text4=28"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("mskBedNo="))) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The fee detail query opened by its title: the class list from the
// dictionary, and 分类显示 lists every fee class for the window's (empty)
// patient at 0.00.
TEST_F(NuvarelProcess, FeeDetailQueryTitleListsTheFeeClasses)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,病人费用明细查询,")}, QStringLiteral("cbSave"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 病人费用明细查询"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^cmbItemClass items: 全部\\|西药\\|"))).size(), 1)
        << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^grdCosts row 1: 西药费\\|0.00\\|"))).size(), 1)
        << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^grdCosts row \\d+: 合计\\|0\\|.*sums$"))).size(), 1)
        << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The workload statistics opened by its title: the launch department, the
// class family's columns and the charge types from the store.
TEST_F(NuvarelProcess, WorkloadTitleShowsTheDepartmentAndTheFamilysColumns)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,科室医生工作量统计,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 科室医生工作量统计"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtDept=内科一"))) << errors.toStdString();
    // The period opens on today, from its first to its last second.
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^DTPStart=\\d{4}年\\d\\d月\\d\\d日 00:00:00$"))).size(), 1)
        << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^DTPEnd=.* 23:59:59$"))).size(), 1) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("grdDetail row 0: 科室代码|科室名称|医生姓名|药品|医技|治疗|手术|护理|其他"
                                              "|费用小计|收据笔数|药品比例|(小计)不含材料|药品比例")))
        << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^CobClassName items: 全部\\|"))).size(), 1)
        << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The pharmacy titles open their windows on the demo store, laid out and
// loaded with what each shows before the nurse types anything.
TEST_F(NuvarelProcess, DrugStockTitleOpensTheStockQuery)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,药品库存查询,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 库存查询"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^vsDetail row 0: .*药品名称.*包装规格.*库存数量"))).size(), 1)
        << errors.toStdString();
    // The demo workstation's 西药房 is the pharmacy it opens on.
    EXPECT_TRUE(shown.contains(QStringLiteral("TxtPhamDept=西药房"))) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

TEST_F(NuvarelProcess, PrescriptionPrintTitleOpensTheDispensedPrescriptions)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,处方打印,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 已发药处方打印"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^vsDetail row 0: 开单医生.*中医用法$"))).size(), 1)
        << errors.toStdString();
    EXPECT_TRUE(shown.filter(QStringLiteral("vsDetail row 1")).isEmpty()) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

TEST_F(NuvarelProcess, CriticalValuesTitleOpensTheQueryWithItsDepartments)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,检验危机值查询,")}, QStringLiteral("cmdQuery"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 检验危机值查询"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^Comdept items: \\|.*0301\\|内科一"))).size(), 1)
        << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^VsfCharge row 0: 序号\\|报告日期.*\\|备注$"))).size(), 1)
        << errors.toStdString();
    // Today's final report of the ward (the demo's ultrasound).
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^VsfCharge row 1: 1\\|.*\\|腹部B超\\|"))).size(), 1)
        << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// Ticked for a date range and queried, the register lists the login
// department's entries (the demo's operated patient).
TEST_F(NuvarelProcess, AntibacterialRegisterTitleOpensTheRegister)
{
    const QStringList shown =
        shownWindow({QStringLiteral("0302,预防性使用抗菌药物登记,")}, QStringLiteral("chkDate,cmdQuery"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 围手术期预防性抗菌药物病人登记"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^grdOrderList row 0: 序号\\|床号\\|姓名"))).size(), 1)
        << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

TEST_F(NuvarelProcess, PrescriptionTitleLoadsThePatientsPrescriptions)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,处方,周敏,P0001,1,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 开临床处方"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtBedNo=01"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("CobDiag=社区获得性肺炎"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^VsPrescList row 1: 100001\\|"))).size(), 1)
        << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// The fee list title opens the window over the ward's bed list; its OK
// prints yesterday's class summary of the whole ward on the preview.
TEST_F(NuvarelProcess, FeeListTitlePrintsTheWardsSummary)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,病人费用清单打印(样式一),")}, QStringLiteral("cmdOK"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 病人费用清单打印"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 打印预览"))) << errors.toStdString();
    const QStringList pages = shown.filter(QRegularExpression(QStringLiteral("^\\S+ page \\d+: ")));
    ASSERT_FALSE(pages.isEmpty()) << errors.toStdString();
    const QString first = pages.first();
    EXPECT_TRUE(first.contains(QStringLiteral("科别"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("P0001"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("王建华"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("合计"))) << first.toStdString();
}

// The charge sheet, opened by its title with the bed and the charge
// operator, loads the bed's patient with his money; a query of today's
// bills runs without a message.
TEST_F(NuvarelProcess, ChargeSheetTitleLoadsTheBedsPatient)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,计价单,01,周敏,")}, QStringLiteral("cbQuery"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 计价处理"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("mskBedNo=01"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtPatientId=P0001"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtName=王建华"))) << errors.toStdString();
    EXPECT_EQ(shown.filter(QRegularExpression(QStringLiteral("^mskValidMoney=[0-9,]+\\.[0-9]{2}$"))).size(), 1)
        << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("cmbItemClass items: 全部|西药|中成药|检验|检查|治疗|手术|护理|膳食|其他")))
        << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// Each title started on a fresh workstation (new settings, a freshly built
// demo store) and driven as the nurse drives it, by key presses and clicks,
// stores the change its window is for: nothing but that start loaded what
// the window fills its lists from. The template and order editors' route
// and frequency lists were empty on such starts, so no drug order could be
// saved. The titles whose windows only query or print (病人费用明细查询,
// 病人费用清单打印, 科室医生工作量统计, 药品库存查询, 处方打印, 检验危机值查询
// and 处方, whose editing buttons do nothing) are shown with their data by
// the tests above.
TEST_F(NuvarelProcess, EachTitleStoresAChangeTypedOnAFreshWorkstation)
{
    // The order editors' common walk: a long-term (1) drug (1) order of
    // penicillin (QMS, the first strength the picker offers) of 80 per dose,
    // given by drip (route 1) twice a day (frequency 2), saved.
    const QString drugOrder = QStringLiteral(
        "key:Return,key:1,key:Return,key:1,click:txtOrder,type:QMS,key:Return,key:Return,"
        "click:txtDosage,type:80,key:Return,key:1,key:Return,key:2,key:Return,click:cbSave");
    const QString templateDrugOrder = QStringLiteral("click:vsMaster=1/1,click:CmdAdd,") + drugOrder;
    const char* templateOrderStored =
        "SELECT count(*) FROM miseOrders WHERE MisOrdTempNo = '1' AND order_text = '青霉素' AND dosage = 80 "
        "AND administration = '静脉滴注' AND frequency = 'bid' AND repeat_indicator = 0";
    const char* patientOrderStored =
        "SELECT count(*) FROM orders WHERE patient_id = 'P0001' AND order_text = '青霉素' AND dosage = 80 "
        "AND administration = '静脉滴注' AND frequency = 'bid'";
    // The register's course: from yesterday 08:00 to today 08:00, typed as
    // bare digits.
    const QDate today = QDate::currentDate();
    const QDate yesterday = today.addDays(-1);
    auto inStore = [this](const char* database, const char* query) {
        return [this, database, query] { return storeNumber(QString::fromLatin1(database), query) == 1; };
    };
    auto inSettings = [this](const char* section, const char* key, const char* value) {
        return [this, section, key, value] {
            setSettingsFolderForTests(root.filePath(QStringLiteral("config/Nuvarel")));
            return GetSetting(QStringLiteral("Nuvarel"), QString::fromUtf8(section), QString::fromUtf8(key))
                == QString::fromUtf8(value);
        };
    };
    const struct {
        const char* title;
        QStringList commandLine;
        QString steps;
        std::function<bool()> stored;
    } cases[] = {
        {"医嘱模板: a drug order added to the first template", {QStringLiteral("0301,医嘱模板,")},
         templateDrugOrder, inStore("ordadm", templateOrderStored)},
        {"单病人医嘱 opened without a patient: the patient typed, then a drug order",
         {QStringLiteral("0301,单病人医嘱,周敏,")},
         QStringLiteral("pick:Comdept=0301|内科一,click:txtPatientId,type:P0001,key:Return,click:cbNew,") + drugOrder,
         inStore("ordadm", patientOrderStored)},
        {"病人医嘱: a drug order for the bed's patient", {QStringLiteral("0301,病人医嘱,周敏,01,")},
         QStringLiteral("click:cbNew,") + drugOrder, inStore("ordadm", patientOrderStored)},
        // The class is committed by the click into 项目名称: Enter does not
        // leave the class cell yet.
        {"计价单: two blood counts charged", {QStringLiteral("0301,计价单,01,周敏,")},
         QStringLiteral("click:cbAdd,type:3,click:grdCosts=1/1,type:xcg,key:Return,click:grdCosts=1/5,type:2,"
                        "key:Return,click:cbSave"),
         inStore("inpbill", "SELECT count(*) FROM inp_bill_detail WHERE patient_id = 'P0001' AND item_code = 'C0001' "
                            "AND amount = 2 AND operator_no = '周敏'")},
        {"计价单模板: the infusion set's amount changed to 3", {QStringLiteral("0301,计价单模板,")},
         QStringLiteral("click:tvTreeView=0/0,rclick:tvTreeView=0/0,key:Down,key:Down,key:Return,"
                        "click:vfgLabItems=2/8,type:3,key:Return,key:Alt+S"),
         inStore("hiscomm", "SELECT count(*) FROM templet_detail WHERE templeno = '1' AND item_code = 'E0007' "
                            "AND amount = 3")},
        {"预防性使用抗菌药物登记: an entry for bed 02", {QStringLiteral("0302,预防性使用抗菌药物登记,")},
         QStringLiteral("click:mskBedNo,type:02,key:Return,click:txtDiagonis,type:阑尾切除术,click:CmdNew,"
                        "click:grdOrderList=1/5,type:%1,key:Return,click:grdOrderList=1/6,type:%2,"
                        "key:Return,click:grdOrderList=1/7,type:头孢曲松钠,key:Return,click:cmdSave")
             .arg(yesterday.toString(QStringLiteral("yyyyMMdd0800")), today.toString(QStringLiteral("yyyyMMdd0800"))),
         inStore("ordadm", "SELECT count(*) FROM SSQYFXKJYW WHERE PatientID = 'P0002' AND Surger = '阑尾切除术' "
                           "AND PhamName = '头孢曲松钠' AND DeptCode = '0302'")},
        {"病人医嘱打印: the sheets set to leave out the nurse's name", {QStringLiteral("0301,病人医嘱打印,01,")},
         QStringLiteral("click:chkNotPrintNurse"), inSettings("医嘱打印设置", "不打印护士签名", "1")},
        // The main menu on a fresh workstation, whose first start set the
        // demo's ward (its windows look beds and templates up in it): a
        // template order; and the order-sheet start window's paper.
        {"main menu: 医嘱模板's drug order in the demo's ward", {},
         QStringLiteral("numMiseList,") + templateDrugOrder,
         inStore("ordadm", templateOrderStored)},
        {"main menu: 病人医嘱打印 set to A4", {}, QStringLiteral("mnuOrderPrint,click:Option4,click:cmdSave"),
         inSettings("医嘱打印设置", "打印方式", "1")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(freshWorkstation());
        const QStringList shown = shownWindow(c.commandLine, c.steps);
        ASSERT_TRUE(shown.contains(QStringLiteral("shown."))) << errors.toStdString();
        EXPECT_TRUE(c.stored()) << errors.toStdString();
        process.kill();
        process.waitForFinished(5000);
    }
}

// The titles whose windows start with a lookup show what the nurse types
// where the window opens, on a fresh workstation: the patient of a typed
// bed, a typed drug's stock.
TEST_F(NuvarelProcess, QueryTitlesShowWhatIsTypedOnAFreshWorkstation)
{
    const struct {
        const char* title;
        const char* commandLine;
        const char* steps;
        const char* shows;  // the start of a line of the listing
    } cases[] = {
        {"病人费用明细查询: the bed's patient", "0301,病人费用明细查询,", "click:mskBedNo,type:01,key:Return",
         "txtPatientId=P0001"},
        {"处方打印: the bed's patient, queried", "0301,处方打印,", "click:mskBedNo,type:01,key:Return,key:Alt+Q",
         "txtName=王建华"},
        // Opened without a bed, the order list has the focus in its bed box.
        {"病人医嘱: the bed's patient", "0301,病人医嘱,周敏,,", "type:01,key:Return", "txtName=王建华"},
        // The stock query opens on the workstation's own pharmacy, with the
        // focus in the drug's name.
        {"药品库存查询: penicillin in the workstation's west pharmacy", "0301,药品库存查询,",
         "type:QMS,key:Return,key:Alt+Q",
         "vsDetail row 1: |青霉素|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_TRUE(freshWorkstation());
        const QStringList shown = shownWindow({QString::fromUtf8(c.commandLine)}, QString::fromUtf8(c.steps));
        const QString line = QString::fromUtf8(c.shows);
        EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&line](const QString& l) { return l.startsWith(line); }))
            << errors.toStdString();
        process.kill();
        process.waitForFinished(5000);
    }
}

// scripts/run in a copy of the tree whose installing, building and program
// are stand-ins that note they ran: without a display nothing is installed
// or built, and the user is told what is needed.
TEST(RunScript, ChecksForADisplayBeforeInstallingOrBuilding)
{
    QTemporaryDir tree{QString::fromUtf8(BuildPaths::testBinaryDir) + QStringLiteral("/run-script-XXXXXX")};
    ASSERT_TRUE(tree.isValid());
    const QDir dir(tree.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("scripts")) && dir.mkpath(QStringLiteral("build/src/app")));
    ASSERT_TRUE(QFile::copy(QString::fromUtf8(BuildPaths::sourceDir) + QStringLiteral("/scripts/run"), dir.filePath(QStringLiteral("scripts/run"))));
    const QString ran = dir.filePath(QStringLiteral("ran"));
    auto standIn = [&](const QString& path, const QString& name) {
        QFile f(dir.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\necho %1 \"$@\" >> '%2'\n").arg(name, ran).toUtf8());
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    };
    standIn(QStringLiteral("scripts/deps"), QStringLiteral("deps"));
    standIn(QStringLiteral("scripts/build"), QStringLiteral("build"));
    standIn(QStringLiteral("build/src/app/nuvarel"), QStringLiteral("nuvarel"));

    struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> env;
        bool runs;
        const char* says;  // on standard error, when it refuses
    } cases[] = {
        {"no display at all", {}, false, "DISPLAY (and WAYLAND_DISPLAY) is not set"},
        {"a display whose server is not there", {{QStringLiteral("DISPLAY"), QStringLiteral(":987")}}, false,
         "cannot open the display \":987\""},
        {"a Wayland session", {{QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0")}}, true, ""},
        {"Qt told to draw offscreen", {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(ran);
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        env.insert(QStringLiteral("HOME"), tree.path());
        for (const auto& [name, value] : c.env)
            env.insert(name, value);
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(QStringLiteral("bash"), {dir.filePath(QStringLiteral("scripts/run")), QStringLiteral("0301,病人医嘱,周敏,01,")});
        ASSERT_TRUE(run.waitForFinished(30000));
        const QString err = QString::fromUtf8(run.readAllStandardError());
        QFile noted(ran);
        const QString steps = noted.open(QIODevice::ReadOnly) ? QString::fromUtf8(noted.readAll()) : QString();
        if (c.runs) {
            EXPECT_EQ(run.exitCode(), 0) << err.toStdString();
            EXPECT_EQ(steps, QStringLiteral("deps\nbuild\nnuvarel 0301,病人医嘱,周敏,01,\n"));
        } else {
            EXPECT_NE(run.exitCode(), 0);
            EXPECT_TRUE(steps.isEmpty()) << steps.toStdString();
            EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("xvfb-run"))) << err.toStdString();
        }
    }
}

// 计价单模板 opens the charge-sheet templates with the ward's templates in the
// tree and the first one's header and items shown.
TEST_F(NuvarelProcess, ChargeSheetTemplatesTitleShowsTheWardsTemplates)
{
    const QStringList shown = shownWindow({QStringLiteral("0301,计价单模板,")}, QString());
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 计价单模板设置"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("tvTreeView item: 静脉输液"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("tvTreeView item: 入院常规检查"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtLab2=静脉输液"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtLab0=内科一"))) << errors.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("txtLab1=JMSY"))) << errors.toStdString();
    EXPECT_GE(shown.filter(QStringLiteral("vfgLabItems row ")).size(), 2) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
}

// What cmake --install puts into a ward PC's program folder is all the
// program needs there: started from that folder, far from the build, it
// exports an order sheet (through the workbook writer and the sheet's
// template beside it) without loading anything of the build, and the store
// check there checks the store it made.
TEST_F(NuvarelProcess, InstalledProgramFolderHoldsWhatTheProgramReadsBesideIt)
{
    // Away from the build, where this test's workstation lies.
    const QTemporaryDir wardPc;
    ASSERT_TRUE(wardPc.isValid());
    const QString folder = wardPc.filePath(QStringLiteral("ward pc"));
    QProcess install;
    install.start(QString::fromUtf8(BuildPaths::cmakeProgram),
                  {QStringLiteral("--install"), QString::fromUtf8(BuildPaths::buildDir), QStringLiteral("--prefix"),
                   folder});
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    const QStringList installed = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(installed, (QStringList{QStringLiteral("libnv_workbook.so"), QStringLiteral("nuvarel"),
                                      QStringLiteral("nuvarel-checkstore"), QStringLiteral("临时医嘱单.xlsx"),
                                      QStringLiteral("长期医嘱单.xlsx")}));

    program = folder + QStringLiteral("/nuvarel");
    // The export goes to the desktop's documents folder.
    const QString documents = root.filePath(QStringLiteral("documents"));
    {
        QFile dirs(root.filePath(QStringLiteral("config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(documents) + "\"\n");
    }
    const QStringList shown = shownWindow({QStringLiteral("0301,病人医嘱打印,01,")}, QStringLiteral("cmdDC"));
    EXPECT_TRUE(shown.contains(QStringLiteral("window: 医嘱打印"))) << errors.toStdString();
    EXPECT_TRUE(dialogs().isEmpty()) << errors.toStdString();
    QStringList exported;
    QDirIterator found(documents, {QStringLiteral("*.xlsx")}, QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        exported << found.next();
    EXPECT_EQ(exported.size(), 1) << exported.join(u' ').toStdString();

    QFile maps(QStringLiteral("/proc/%1/maps").arg(process.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString mapped = QString::fromLocal8Bit(maps.readAll());
    EXPECT_TRUE(mapped.contains(folder + QStringLiteral("/libnv_workbook.so"))) << mapped.toStdString();
    const QString build = QDir(QString::fromUtf8(BuildPaths::buildDir)).absolutePath() + QLatin1Char('/');
    EXPECT_FALSE(mapped.contains(build)) << mapped.toStdString();
    process.kill();
    process.waitForFinished(5000);

    QProcess check;
    check.start(folder + QStringLiteral("/nuvarel-checkstore"), {storeFolder()});
    ASSERT_TRUE(check.waitForFinished(120000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

} // namespace
