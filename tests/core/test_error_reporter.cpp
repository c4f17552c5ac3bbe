#include "core/ErrorReporter.h"
#include "db/SqliteConnection.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"
#include "support/MessageBoxes.h"
#include "support/SecondUser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ErrorReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(dataDir.isValid());
        qputenv("XDG_DATA_HOME", dataDir.path().toLocal8Bit());
        setProgramFolderForTests(programDir.path());
        setErrorClockForTests([] { return QDateTime(QDate(2009, 3, 5), QTime(14, 7, 9)); });
    }
    void TearDown() override
    {
        setErrorClockForTests({});
        setProgramFolderForTests(QString());
    }

    QByteArray logBytes(const QString& folder) const
    {
        QFile f(folder + QStringLiteral("/Nuvarel.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }

    QTemporaryDir programDir;
    QTemporaryDir dataDir;
    UiRecorder ui;
};

TEST_F(ErrorReporterTest, WritesTheExactLineAndShowsTheDescription)
{
    struct Case {
        AppError error;
        std::optional<QVariant> caption;
        QString expectedTail;
    };
    const std::vector<Case> cases = {
        {AppError(91, QStringLiteral("Nuvarel"), QStringLiteral("对象变量未设置")), std::nullopt,
         QStringLiteral("91 错误描述:对象变量未设置")},
        // A caption replaces the description in the log only; an empty one leaves nothing.
        {AppError(-1, QStringLiteral("Common"), QStringLiteral("不能创建对象")), QVariant(QStringLiteral("GetCoeff")),
         QStringLiteral("-1 错误描述:GetCoeff")},
        {AppError(5, QStringLiteral("Common"), QStringLiteral("说明")), QVariant(QString()),
         QStringLiteral("5 错误描述:")},
        // Quotation marks inside are written unchanged.
        {AppError(3265, QStringLiteral("ADODB.Recordset"), QStringLiteral("字段 \"Name\" 不存在")), std::nullopt,
         QStringLiteral("3265 错误描述:字段 \"Name\" 不存在")},
    };

    QString expectedFile;
    for (const Case& c : cases) {
        ui.clear();
        if (c.caption)
            ShowError(c.error, *c.caption);
        else
            ShowError(c.error);
        expectedFile += QStringLiteral("\"错误Source:") + c.error.Source
            + QStringLiteral(" 时间:2009-03-05 14:07:09错误号:") + c.expectedTail + QStringLiteral("\"\r\n");

        ASSERT_TRUE(oneCriticalBox(ui, programTitle(), c.error.Description));
        EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    }
    // The file is in the ANSI code page, one quoted line per error, CRLF.
    EXPECT_EQ(logBytes(programDir.path()), toAnsi(expectedFile));
}

// The nurse reads the box: a window's caption titles it, a server's or a
// procedure's name does not (it stays in the log line for IT staff).
TEST_F(ErrorReporterTest, TitlesTheBoxWithAWindowsCaptionNeverAnInternalName)
{
    const struct {
        const char* source;
        const char* title;
    } cases[] = {
        {"Wyncote.TempleRules", "Nuvarel"},
        {"Up_RedOrderCostBill", "Nuvarel"},
        {"Quillan.OrdersRule", "Nuvarel"},
        {"inpbill.dbo.Up_RedOrderCostBill", "Nuvarel"},
        {"ODBC", "Nuvarel"},
        {"Common", "Nuvarel"},
        {"", "Nuvarel"},
        {"计价单", "计价单"},
        {"病人明细费用查询", "病人明细费用查询"},
        {"医瞩模板编辑 cbSave_Click", "医瞩模板编辑 cbSave_Click"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        ui.clear();
        const AppError error(-1, QString::fromUtf8(c.source), QStringLiteral("说明"));
        ShowError(error);
        ASSERT_TRUE(oneCriticalBox(ui, QString::fromUtf8(c.title), QStringLiteral("说明")));
        EXPECT_EQ(errorBoxTitle(error), QString::fromUtf8(c.title));
        EXPECT_TRUE(fromAnsi(logBytes(programDir.path()))
                        .endsWith(QStringLiteral("错误Source:") + QString::fromUtf8(c.source)
                                  + QStringLiteral(" 时间:2009-03-05 14:07:09错误号:-1 错误描述:说明\"\r\n")));
    }
}

// A store that can grow no further fails as a full disk does: the box tells
// the disk is full under the program's title, the store's part stays in the
// log line.
TEST_F(ErrorReporterTest, FullStoreIsToldUnderTheProgramTitle)
{
    auto db = SqliteConnection::openInMemory();
    db->executeOwn(QStringLiteral("CREATE TABLE hiscomm.filler (t TEXT)"));
    db->executeOwn(QStringLiteral("PRAGMA hiscomm.max_page_count = 8"));
    std::optional<AppError> failed;
    try {
        for (int i = 0; i < 1000; ++i)
            db->execute(QStringLiteral("insert into hiscomm.dbo.filler values (?)"), {QString(500, u'x')});
    } catch (const AppError& e) {
        failed = e;
    }
    ASSERT_TRUE(failed.has_value());
    ShowError(*failed);
    ASSERT_TRUE(oneCriticalBox(ui, programTitle()));
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("磁盘已满"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(fromAnsi(logBytes(programDir.path())).contains(QStringLiteral("错误Source:数据库 ")));
}

TEST_F(ErrorReporterTest, UnwritableProgramFolderLogsInTheUserDataFolder)
{
    // Nothing can create files in /proc, whatever the user's rights.
    setProgramFolderForTests(QStringLiteral("/proc/self"));
    ASSERT_FALSE(isFolderWritable(QStringLiteral("/proc/self")));

    ShowError(AppError(6, QStringLiteral("Nuvarel"), QStringLiteral("溢出")));

    EXPECT_TRUE(logBytes(userDataFolder()).contains(toAnsi(QStringLiteral("错误号:6 错误描述:溢出"))));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, QStringLiteral("溢出"));
}

TEST_F(ErrorReporterTest, LogThatCannotBeOpenedStillShowsTheMessage)
{
    // A folder where the log file should be: opening it for append fails.
    ASSERT_TRUE(QDir(programDir.path()).mkdir(QStringLiteral("Nuvarel.log")));

    ShowError(AppError(13, QStringLiteral("Nuvarel"), QStringLiteral("类型不匹配")));
    ASSERT_TRUE(oneCriticalBox(ui, QString(), QStringLiteral("类型不匹配")));
}

// The log tells of patients: a link or a FIFO another user planted at its
// name is neither written through nor waited on, and a log an earlier build
// left readable by others is its owner's alone after the next line.
TEST_F(ErrorReporterTest, LogIsWrittenOnlyAsThePlainFileOfItsOwner)
{
    const QString log = programDir.filePath(QStringLiteral("Nuvarel.log"));
    const QString target = programDir.filePath(QStringLiteral("elsewhere"));
    const QByteArray native = QFile::encodeName(log);
    enum class There { Link, Fifo, WiderLog };
    for (const There there : {There::Link, There::Fifo, There::WiderLog}) {
        SCOPED_TRACE(int(there));
        QFile::remove(log);
        {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }
        if (there == There::Link) {
            ASSERT_TRUE(QFile::link(target, log));
        }
        // With a reader at the FIFO, a log that wrote into it would not
        // wait: what it wrote is found there.
        int reader = -1;
        if (there == There::Fifo) {
            ASSERT_EQ(::mkfifo(native.constData(), 0666), 0);
            reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            ASSERT_GE(reader, 0);
        }
        if (there == There::WiderLog) {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(::chmod(native.constData(), 0644), 0);
        }
        ui.clear();
        ShowError(AppError(13, QStringLiteral("Nuvarel"), QStringLiteral("类型不匹配")));
        ASSERT_TRUE(oneCriticalBox(ui, QString(), QStringLiteral("类型不匹配")));
        QFile written(target);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll().isEmpty());
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(::read(reader, &byte, 1), 0);
            ::close(reader);
        }
        struct stat st {};
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        if (there == There::WiderLog) {
            EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
            EXPECT_TRUE(logBytes(programDir.path()).contains("13"));
        }
    }
}

// The program folder of a ward PC may be one every user writes (1777): a
// log another user made there before the nurse (the first nurse of several
// included), or one others may write, takes none of her lines. They go to
// her own log, which says once why.
TEST_F(ErrorReporterTest, LogAnotherUserMayChangeTakesNoLineOfOurs)
{
    if (!SecondUser::available())
        GTEST_SKIP() << "acting as a second user needs root";
    const struct {
        const char* name;
        bool his;
        mode_t mode;
        const char* reason;
    } cases[] = {
        {"his, that only he writes", true, 0600, "属于其他用户"},
        {"his, that others may read", true, 0644, "属于其他用户"},
        {"ours, that all may write", false, 0666, "其他用户可写"},
    };
    const QString ownLog = QDir(userDataFolder()).filePath(QStringLiteral("Nuvarel.log"));
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A program folder of its own each: the reason is told once a run
        // for each log refused.
        const QString folder = programDir.filePath(QString::number(++i));
        ASSERT_TRUE(QDir().mkdir(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(programDir.path()).constData(), 0755), 0);
        setProgramFolderForTests(folder);
        const QString log = folder + QStringLiteral("/Nuvarel.log");
        const QByteArray native = QFile::encodeName(log);
        if (c.his) {
            ASSERT_TRUE(SecondUser::writeFile(native, "his\n", c.mode));
        } else {
            QFile f(log);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("his\n");
            f.close();
            ASSERT_EQ(::chmod(native.constData(), c.mode), 0);
        }
        QFile::remove(ownLog);

        ShowError(AppError(6, QStringLiteral("Nuvarel"), QStringLiteral("溢出")));
        ShowError(AppError(13, QStringLiteral("Nuvarel"), QStringLiteral("类型不匹配")));

        EXPECT_EQ(logBytes(folder), QByteArray("his\n"));
        struct stat st {};
        ASSERT_EQ(::lstat(native.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        EXPECT_EQ(logFilePath(), ownLog);
        const QString own = fromAnsi(logBytes(userDataFolder()));
        EXPECT_TRUE(own.contains(QStringLiteral("错误号:6 错误描述:溢出"))) << own.toStdString();
        EXPECT_TRUE(own.contains(QStringLiteral("错误号:13 错误描述:类型不匹配"))) << own.toStdString();
        EXPECT_EQ(own.count(log), 1) << own.toStdString();
        EXPECT_TRUE(own.contains(QString::fromUtf8(c.reason))) << own.toStdString();
        ASSERT_EQ(::stat(QFile::encodeName(ownLog).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    }
}

TEST(CurrentError, ConvertsWhatWasThrown)
{
    auto convert = [](auto thrower) {
        try {
            thrower();
        } catch (...) {
            return currentError();
        }
        return AppError();
    };
    AppError own = convert([] { throw AppError(94, QStringLiteral("Common"), QStringLiteral("无效使用 Null")); });
    EXPECT_EQ(own.Number, 94);
    EXPECT_EQ(own.Source, QStringLiteral("Common"));
    AppError other = convert([] { throw std::runtime_error("disk full"); });
    EXPECT_EQ(other.Source, programTitle());
    EXPECT_EQ(other.Description, QStringLiteral("disk full"));
}

} // namespace
