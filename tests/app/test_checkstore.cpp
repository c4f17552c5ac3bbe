#include "db/Connection.h"
#include "db/SqliteConnection.h"
#include "db/StoreFolder.h"
#include "support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// A store whose two databases have a row each, and a save over both of them
// killed as its commit syncs one of its files: what IT finds on a
// workstation after a crash or a power cut.
class CutShortSave : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A new store in a folder of that name.
    void makeStore(const char* name)
    {
        store = dir.filePath(QString::fromLatin1(name));
        StoreFolder::open(store, [](Connection& c) {
            c.execute(QStringLiteral("CREATE TABLE inpbill.bills (amount TEXT)"));
            c.execute(QStringLiteral("CREATE TABLE hiscomm.names (name TEXT)"));
            c.execute(QStringLiteral("INSERT INTO inpbill.bills VALUES ('before')"));
            c.execute(QStringLiteral("INSERT INTO hiscomm.names VALUES ('before')"));
        });
    }

    QString folder() const { return store; }

    // The save killed at the n-th sync of a file of that kind; the database
    // files whose journal it left hot: begun (its header written and synced),
    // which SQLite must roll back before anyone reads the file. A journal
    // whose header is still blank holds nothing the file needs.
    QStringList killSave(const char* kind, int n)
    {
        QProcess save;
        save.start(QString::fromUtf8(BuildPaths::saveKilledAtSync),
                   {folder(), QString::fromLatin1(kind), QString::number(n)});
        EXPECT_TRUE(save.waitForFinished(60000));
        EXPECT_EQ(save.exitStatus(), QProcess::CrashExit)
            << "ended with " << save.exitCode() << ": " << save.readAllStandardError().toStdString();
        QStringList hot;
        for (const QString& journal : QDir(folder()).entryList({QStringLiteral("*.db-journal")}, QDir::Files)) {
            QFile f(QDir(folder()).filePath(journal));
            if (f.open(QIODevice::ReadOnly) && f.read(1) != QByteArray(1, '\0'))
                hot << QString(journal).remove(QStringLiteral("-journal"));
        }
        return hot;
    }

    QStringList journals() const
    {
        return QDir(folder()).entryList({QStringLiteral("*-journal")}, QDir::Files);
    }

    // What the check printed, a line a file, and its exit status.
    struct Answer
    {
        int status = -1;
        QStringList lines;
    };
    // A sanitizer build names its suppression files in the build, which
    // another user may not be able to read (a checkout in a private
    // folder): that user's run gets copies in the test's folder.
    QProcessEnvironment readableSanitizerOptions() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        static const QRegularExpression named(QStringLiteral("suppressions=([^:]+)"));
        for (const QString& variable : env.keys()) {
            if (!variable.endsWith(QLatin1String("SAN_OPTIONS")))
                continue;
            QString options = env.value(variable);
            const QRegularExpressionMatch found = named.match(options);
            if (!found.hasMatch())
                continue;
            const QString copy = dir.filePath(variable + QStringLiteral(".supp"));
            QFile::remove(copy);
            if (QFile::copy(found.captured(1), copy)) {
                QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
                options.replace(found.capturedStart(1), found.capturedLength(1), copy);
                env.insert(variable, options);
            }
        }
        return env;
    }

    Answer check(const QString& program = QString::fromUtf8(BuildPaths::checkstoreProgram), bool asNobody = false)
    {
        QProcess run;
        if (asNobody) {
            run.setProcessEnvironment(readableSanitizerOptions());
            run.setChildProcessModifier([] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            });
        }
        run.start(program, {folder()});
        Answer answer;
        if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit)
            return answer;
        answer.status = run.exitCode();
        answer.lines = QString::fromLocal8Bit(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        return answer;
    }

    QString line(const QString& file, const QString& answer) const
    {
        return QDir::toNativeSeparators(QDir(folder()).filePath(file)) + QStringLiteral(": ") + answer;
    }

    // The rows of both databases, as a fresh connection reads them.
    QStringList rows() const
    {
        QStringList found;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(QDir(folder()).filePath(QStringLiteral("main.db"))).constData(), &db,
                            SQLITE_OPEN_READONLY, nullptr)
            == SQLITE_OK) {
            for (const char* name : {"inpbill", "hiscomm"}) {
                const QByteArray attach = QByteArrayLiteral("ATTACH '")
                                          + QFile::encodeName(QDir(folder()).filePath(QString::fromLatin1(name)))
                                          + ".db' AS " + name;
                sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
            }
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT amount FROM inpbill.bills UNION ALL SELECT name FROM hiscomm.names",
                                   -1, &st, nullptr)
                == SQLITE_OK)
                while (sqlite3_step(st) == SQLITE_ROW)
                    found << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            else
                found << QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return found;
    }

    QTemporaryDir dir;
    QString store;
};

// Wherever the commit was cut, the check rolls the save back as nuvarel's
// next start would, says so for each file it rolled back and calls the store
// sound; the store then holds what it held before the save, and the next
// check finds nothing to say.
TEST_F(CutShortSave, IsRolledBackAndTheStoreCalledSound)
{
    const struct
    {
        const char* name;
        const char* kind;
        int n;
        bool hot;  // a journal is left hot
    } cases[] = {
        {"before the first journal is whole", "journal", 1, false},
        {"before the first database is written", "journal", 2, true},
        {"the first database written", "database", 1, true},
        {"both databases written", "database", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeStore(c.name);
        const QStringList hot = killSave(c.kind, c.n);
        ASSERT_EQ(!hot.isEmpty(), c.hot) << hot.join(u' ').toStdString();

        Answer answer = check();
        EXPECT_EQ(answer.status, 0) << answer.lines.join(u'\n').toStdString();
        QStringList expected;
        for (const QString& name : QStringList{QStringLiteral("main")} + SqliteConnection::databaseNames()) {
            const QString file = name + QStringLiteral(".db");
            expected << line(file, hot.contains(file) ? QStringLiteral("ok（一次中途中断的保存已回滚）")
                                                      : QStringLiteral("ok"));
        }
        EXPECT_EQ(answer.lines, expected);
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("before"), QStringLiteral("before")}));

        answer = check();
        EXPECT_EQ(answer.status, 0);
        EXPECT_EQ(answer.lines.filter(QRegularExpression(QStringLiteral(": ok$"))).size(), answer.lines.size())
            << answer.lines.join(u'\n').toStdString();
    }
}

// A check that may not write the store (another user than nuvarel's) cannot
// roll the save back: it says what is left and what to do, with an exit
// status of its own, and leaves the journal for nuvarel's next start.
TEST_F(CutShortSave, ThatTheCheckMayNotRollBackIsToldApartFromDamage)
{
    makeStore("store");
    const QStringList hot = killSave("database", 2);
    ASSERT_EQ(hot, (QStringList{QStringLiteral("hiscomm.db"), QStringLiteral("inpbill.db")}));
    const QStringList left = journals();

    // Readable by all, written by nobody but root; root is checked by the
    // nobody account, which cannot write files it does not own.
    const bool root = ::geteuid() == 0;
    QString program = QString::fromUtf8(BuildPaths::checkstoreProgram);
    if (root) {
        const QString copy = dir.filePath(QStringLiteral("nuvarel-checkstore"));
        ASSERT_TRUE(QFile::copy(program, copy));
        program = copy;
    }
    const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const auto searchable = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const QString& file : QDir(folder()).entryList(QDir::Files))
        QFile::setPermissions(QDir(folder()).filePath(file), readOnly);
    QFile::setPermissions(folder(), readOnly | searchable);
    QFile::setPermissions(dir.path(), readOnly | searchable | QFileDevice::WriteOwner);

    const Answer answer = check(program, root);
    EXPECT_EQ(answer.status, 3) << answer.lines.join(u'\n').toStdString();
    for (const QString& printed : answer.lines) {
        const QString file = QFileInfo(printed.section(QStringLiteral(": "), 0, 0)).fileName();
        if (!hot.contains(file)) {
            EXPECT_EQ(printed, line(file, QStringLiteral("ok")));
            continue;
        }
        EXPECT_TRUE(printed.startsWith(line(file, QStringLiteral("有一次保存中途中断（留下了 %1-journal）").arg(file))))
            << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("请以使用此数据库的用户启动一次 nuvarel"))) << printed.toStdString();
    }
    EXPECT_EQ(answer.lines.size(), SqliteConnection::databaseNames().size() + 1);
    EXPECT_EQ(journals(), left);

    // Run as the store's user, the check rolls it back.
    for (const QString& file : QDir(folder()).entryList(QDir::Files))
        QFile::setPermissions(QDir(folder()).filePath(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(check().status, 0);
    EXPECT_EQ(journals(), QStringList());
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("before"), QStringLiteral("before")}));
}

} // namespace
