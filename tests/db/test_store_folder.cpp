#include "db/SqliteConnection.h"
#include "db/StoreFolder.h"
#include "platform/AppError.h"
#include "support/Utf8.h"
#include "support/Utf8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QStringList databaseFiles()
{
    QStringList files{u8("main.db")};
    for (const QString& name : SqliteConnection::databaseNames())
        files << name + u8(".db");
    return files;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

class StoreFolderTest : public ::testing::Test
{
protected:
    QString folder() const { return dir.filePath(u8("store")); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name); }

    // A creator that leaves one row to find, and counts its calls.
    std::function<void(Connection&)> creator()
    {
        return [this](Connection& c) {
            ++created;
            c.execute(u8("CREATE TABLE hiscomm.mark (v TEXT)"));
            c.execute(u8("INSERT INTO hiscomm.mark VALUES ('built')"));
        };
    }

    std::shared_ptr<SqliteConnection> open() { return StoreFolder::open(folder(), creator()); }

    QStringList buildFolders() const
    {
        return QDir(folder()).entryList({u8(".building-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The error an opening raises; empty when it opened.
    QString openingError()
    {
        try {
            open();
        } catch (const AppError& e) {
            return e.Description;
        }
        return QString();
    }

    QTemporaryDir dir;
    int created = 0;
};

TEST_F(StoreFolderTest, NewFolderIsBuiltOnceMarkedAndReadableByItsOwnerOnly)
{
    {
        auto store = open();
        EXPECT_EQ(store->execute(u8("SELECT v FROM hiscomm.dbo.mark")).Fields(0).Text(), u8("built"));
    }
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(QFileInfo::exists(file(u8("store.ready"))));
    EXPECT_FALSE(QFileInfo::exists(file(u8("store.moving"))));
    EXPECT_TRUE(buildFolders().isEmpty());
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    for (const QString& name : databaseFiles()) {
        EXPECT_EQ(modeOf(file(name)), mode_t(0600)) << name.toStdString();
        EXPECT_GT(QFileInfo(file(name)).size(), 0) << name.toStdString();
    }

    auto again = open();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(again->execute(u8("SELECT count(*) FROM hiscomm.mark")).Fields(0).Lng(), 1);
}

TEST_F(StoreFolderTest, FailedBuildLeavesNothingAndTheNextOpeningBuildsAnew)
{
    const auto failing = [this](Connection& c) {
        ++created;
        c.execute(u8("CREATE TABLE hiscomm.mark (v TEXT)"));
        throw AppError(5, u8("test"), u8("demo failed"));
    };
    EXPECT_THROW(StoreFolder::open(folder(), failing), AppError);
    EXPECT_TRUE(buildFolders().isEmpty());
    for (const QString& name : SqliteConnection::storeFileNames())
        EXPECT_FALSE(QFileInfo::exists(file(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file(u8("store.ready"))));

    open();
    EXPECT_EQ(created, 2);
    EXPECT_TRUE(QFileInfo::exists(file(u8("store.ready"))));
}

// Database files without the ready mark are a store this program did not
// finish (or made elsewhere): reported, never used, never touched.
TEST_F(StoreFolderTest, UnmarkedDatabaseFilesAreReportedAndLeftAsTheyAre)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writeBytes(file(u8("hiscomm.db")), "not ours to remove");
    const QString error = openingError();
    EXPECT_TRUE(error.contains(folder())) << error.toStdString();
    EXPECT_TRUE(error.contains(u8("store.ready"))) << error.toStdString();
    EXPECT_TRUE(error.contains(u8("hiscomm.db"))) << error.toStdString();
    EXPECT_EQ(created, 0);
    EXPECT_EQ(bytesOf(file(u8("hiscomm.db"))), QByteArray("not ours to remove"));
    EXPECT_EQ(QDir(folder()).entryList({u8("*.db")}, QDir::Files), QStringList{u8("hiscomm.db")});
}

TEST_F(StoreFolderTest, MarkedStoreWithAnEmptyOrMissingFileIsReportedByName)
{
    open();
    const struct {
        const char* file;
        bool remove;  // else emptied
        const char* says;
    } cases[] = {
        {"inpadm.db", false, "是空的"},
        {"medrec.db", true, "不见了"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = file(u8(c.file));
        const QByteArray kept = bytesOf(path);
        if (c.remove)
            ASSERT_TRUE(QFile::remove(path));
        else
            writeBytes(path, QByteArray());
        const QString error = openingError();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(u8(c.says))) << error.toStdString();
        // Nothing was made in its place.
        EXPECT_EQ(QFileInfo::exists(path), !c.remove);
        writeBytes(path, kept);
    }
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(openingError().isEmpty());
}

// A process that ended while moving its built store into place: the next one
// finishes the move instead of building again or reporting a half store.
TEST_F(StoreFolderTest, MoveCutShortIsFinishedByTheNextOpening)
{
    const QString build = file(u8(".building-cut"));
    {
        auto built = SqliteConnection::open(build);
        creator()(*built);
        built->execute(u8("INSERT INTO hiscomm.mark VALUES ('second')"));
    }
    created = 0;
    // Half of the files had arrived.
    const QStringList files = databaseFiles();
    for (qsizetype i = 0; i < files.size() / 2; ++i)
        ASSERT_TRUE(QFile::rename(QDir(build).filePath(files[i]), file(files[i])));
    writeBytes(file(u8("store.moving")), ".building-cut");

    auto store = open();
    EXPECT_EQ(created, 0);
    EXPECT_EQ(store->execute(u8("SELECT count(*) FROM hiscomm.mark")).Fields(0).Lng(), 2);
    EXPECT_TRUE(QFileInfo::exists(file(u8("store.ready"))));
    EXPECT_FALSE(QFileInfo::exists(file(u8("store.moving"))));
    EXPECT_TRUE(buildFolders().isEmpty());
}

TEST_F(StoreFolderTest, BuildOfAProcessThatEndedIsDiscarded)
{
    const QString abandoned = file(u8(".building-dead"));
    ASSERT_TRUE(QDir().mkpath(abandoned));
    writeBytes(QDir(abandoned).filePath(u8("hiscomm.db")), "half built");
    open();
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(buildFolders().isEmpty());
}

// An existing store's upgrade: asked at every opening, run only when still
// needed once this process holds the lock (another process may have done it
// meanwhile), and a failing one is raised.
TEST_F(StoreFolderTest, UpgradeRunsOnlyWhenStillNeededUnderTheLock)
{
    open();
    const struct {
        const char* name;
        std::vector<bool> answers;  // what needed() says, in turn
        bool fails;
        int applied;
        bool raises;
    } cases[] = {
        {"not needed", {false}, false, 0, false},
        {"needed", {true, true}, false, 1, false},
        {"done by another process meanwhile", {true, false}, false, 0, false},
        {"fails", {true, true}, true, 1, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        size_t asked = 0;
        int applied = 0;
        const StoreFolder::Upgrade upgrade{
            [&](Connection&) { return asked < k.answers.size() && k.answers[asked++]; },
            [&](Connection& c) {
                ++applied;
                EXPECT_EQ(c.execute(u8("SELECT v FROM hiscomm.mark")).Fields(0).Text(), u8("built"));
                if (k.fails)
                    throw AppError(5, u8("test"), u8("upgrade failed"));
            }};
        bool raised = false;
        try {
            StoreFolder::open(folder(), creator(), upgrade);
        } catch (const AppError& e) {
            raised = true;
            EXPECT_EQ(e.Description, u8("upgrade failed"));
        }
        EXPECT_EQ(asked, k.answers.size());
        EXPECT_EQ(applied, k.applied);
        EXPECT_EQ(raised, k.raises);
    }
    EXPECT_EQ(created, 1);
}

// Whom the upgrade is asked of: not a store this process has just built
// (its creator made it current), but a store found in place, and one whose
// move into place this process finishes (another process built that one).
TEST_F(StoreFolderTest, UpgradeIsAskedOfStoresFoundNotOfOneJustBuilt)
{
    int asked = 0;
    const StoreFolder::Upgrade upgrade{[&](Connection&) {
                                           ++asked;
                                           return false;
                                       },
                                       [](Connection&) {}};
    StoreFolder::open(folder(), creator(), upgrade);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(asked, 0);
    StoreFolder::open(folder(), creator(), upgrade);
    EXPECT_EQ(asked, 1);

    const QString other = dir.filePath(u8("other"));
    const QString build = QDir(other).filePath(u8(".building-cut"));
    {
        auto built = SqliteConnection::open(build);
        creator()(*built);
    }
    writeBytes(QDir(other).filePath(u8("store.moving")), ".building-cut");
    asked = 0;
    StoreFolder::open(other, creator(), upgrade);
    EXPECT_TRUE(QFileInfo::exists(QDir(other).filePath(u8("store.ready"))));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(created, 2);  // the one made here by hand; the opening built nothing
}

// A store folder from the settings that cannot be made is named in the error.
TEST_F(StoreFolderTest, FolderThatCannotBeMadeIsNamed)
{
    writeBytes(dir.filePath(u8("plain-file")), "x");
    const QString inside = dir.filePath(u8("plain-file/store"));
    try {
        StoreFolder::open(inside, creator());
        FAIL() << "opened";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Description.contains(inside)) << e.Description.toStdString();
    }
}

} // namespace
