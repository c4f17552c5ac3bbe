/*
 * Tests SqliteConnection::checkFile on a store folder that StoreFolder::open builds, holding a
 * HISTEXT-collated column with an index over it. A new store shows no problems and no cut-short
 * save in main.db or in any named database file. Rows added through a plain SQLite handle that
 * registers HISTEXT with another order make the check name the index. A file of filler bytes is
 * reported once, as not a database.
 */
#include "db/Connection.h"
#include "db/SqliteConnection.h"
#include "db/StoreFolder.h"
#include "support/Utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

namespace {

// Case and trailing blanks do count here, in the opposite order: what an
// index written without the store's own collation holds.
int reversedOrder(void*, int aLength, const void* a, int bLength, const void* b)
{
    // Example: "ab" against "abc" compares two equal bytes and falls back to the lengths, 2-3=-1.
    // The negation then sorts "abc" first.
    const int common = std::min(aLength, bLength);
    const int c = std::memcmp(a, b, size_t(common));
    return -(c != 0 ? c : aLength - bLength);
}

class StoreCheck : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        StoreFolder::open(folder(), [](Connection& c) {
            c.execute(u8("CREATE TABLE hiscomm.names (name TEXT COLLATE HISTEXT)"));
            c.execute(u8("CREATE INDEX hiscomm.names_by_name ON names (name)"));
            // Most of the five names differ only in case or a trailing blank, which is where the
            // two orders disagree.
            for (const char* name : {"abc ", "ABD", "b", "Zed", "aBc"})
                c.execute(u8("INSERT INTO hiscomm.names VALUES (?)"), {u8(name)});
        });
    }
    QString folder() const { return dir.filePath(u8("store")); }
    QString file(const char* name) const { return QDir(folder()).filePath(u8(name)); }

    QTemporaryDir dir;
};

TEST_F(StoreCheck, EveryFileOfANewStoreIsSound)
{
    for (const QString& name : QStringList{u8("main")} + SqliteConnection::databaseNames())
    {
        const SqliteConnection::FileCheck check = SqliteConnection::checkFile(QDir(folder()).filePath(name + u8(".db")));
        EXPECT_EQ(check.problems, QStringList()) << name.toStdString();
        EXPECT_EQ(check.cutShortSave, SqliteConnection::FileCheck::CutShortSave::None) << name.toStdString();
    }
}

TEST_F(StoreCheck, AnIndexOutOfTheStoresOrderAndAFileThatIsNoDatabaseAreNamed)
{
    {
        // Rows added by a program that sorted by another order.
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(file("hiscomm.db").toUtf8().constData(), &raw), SQLITE_OK);
        // The index's collation must exist under the same name on this handle, or SQLite refuses
        // to write the indexed column.
        sqlite3_create_collation(raw, "HISTEXT", SQLITE_UTF8, nullptr, reversedOrder);
        EXPECT_EQ(sqlite3_exec(raw, "INSERT INTO names VALUES ('abd'),('A'),('zz'),('B ')", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    const QStringList problems = SqliteConnection::checkFile(file("hiscomm.db")).problems;
    ASSERT_FALSE(problems.isEmpty());
    EXPECT_TRUE(problems.join(u8("\n")).contains(u8("names_by_name"))) << problems.join(u8("\n")).toStdString();

    QFile other(file("exam.db"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of 'x' cannot begin with SQLite's file header.
    other.write(QByteArray(4096, 'x'));
    other.close();
    const QStringList damaged = SqliteConnection::checkFile(file("exam.db")).problems;
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_TRUE(damaged.first().contains(u8("not a database"))) << damaged.first().toStdString();
}

} // namespace
