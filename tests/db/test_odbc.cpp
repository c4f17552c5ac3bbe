/*
 * Tests OdbcConnection against a real ODBC driver manager and the SQLite ODBC driver. The fixture
 * gives each test a connection to a fresh database file holding one patients table. The tests
 * cover bound parameters and the types that come back, NULLs, long text, driver errors,
 * transactions, and selecting the backend through a stored setting. The last two tests need no
 * database: one checks that a failed open leaks none of the connection string, the other checks
 * how statement text is rewritten before it reaches the server.
 */
#include "db/OdbcConnection.h"
#include "platform/SettingsStore.h"
#include "support/Utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Debian's SQLite ODBC driver stands in for the hospital's server: a real
// driver manager and driver, nothing beyond this machine.
const char* kDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class Odbc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp skips the test body, so a machine without the driver reports skipped
        // tests rather than failures.
        if (!QFile::exists(u8(kDriver)))
            GTEST_SKIP() << "SQLite ODBC driver not installed (package libsqliteodbc)";
        ASSERT_TRUE(dir.isValid());
        // The database file sits in this fixture's own temporary directory, so no table or row
        // carries over from one test to the next.
        db = OdbcConnection::open(connectionString());
        db->execute(u8("CREATE TABLE patients (id INTEGER, name VARCHAR(20), weight DOUBLE, admitted TIMESTAMP)"));
    }

    QString connectionString() const
    {
        // Tests that open a second connection or store the setting reuse this string, so they
        // reach the same database file.
        return u8("Driver=%1;Database=%2").arg(u8(kDriver), QDir(dir.path()).filePath(u8("odbc.db")));
    }

    // Reads the count through its alias n; the query must keep that alias.
    qint64 count() { return db->execute(u8("select count(*) as n from patients")).Fields(u8("n")).Lng(); }

    QTemporaryDir dir;
    std::shared_ptr<OdbcConnection> db;
};

TEST_F(Odbc, BoundTextKeepsChineseAndValuesKeepTheirTypes)
{
    const QDateTime admitted(QDate(2024, 3, 5), QTime(8, 5, 9));
    db->execute(u8("insert into patients values (?, ?, ?, ?)"), {7, u8("张三（男）"), 62.5, admitted});
    // A default QVariant binds as SQL NULL, which the IsNull checks below rely on.
    db->execute(u8("insert into patients values (?, ?, ?, ?)"), {8, QVariant(), QVariant(), QVariant()});
    Recordset rs = db->execute(u8("select * from patients where name = ?"), {u8("张三（男）")});
    ASSERT_EQ(rs.RecordCount(), 1);
    // The column is declared lower case, so looking it up as NAME expects field names to match
    // without regard to case.
    EXPECT_EQ(rs.Fields(u8("NAME")).Value(), QVariant(u8("张三（男）")));
    // An INTEGER column is expected back as qlonglong, not int.
    EXPECT_EQ(rs.Fields(u8("id")).Value(), QVariant(qlonglong(7)));
    EXPECT_EQ(rs.Fields(u8("weight")).Value(), QVariant(62.5));
    EXPECT_EQ(rs.Fields(u8("admitted")).Value(), QVariant(admitted));

    Recordset nulls = db->execute(u8("select * from patients where id = 8"));
    ASSERT_EQ(nulls.RecordCount(), 1);
    for (const char* name : {"name", "weight", "admitted"})
        EXPECT_TRUE(nulls.Fields(u8(name)).IsNull()) << name;
}

TEST_F(Odbc, LongTextComesBackWhole)
{
    QString longText;
    // This makes 6000 characters, far past the declared VARCHAR(20), which SQLite does not
    // enforce; the text must come back uncut by any fixed fetch buffer.
    for (int i = 0; i < 3000; ++i)
        longText += u8("病历");
    db->execute(u8("insert into patients (id, name) values (?, ?)"), {1, longText});
    EXPECT_EQ(db->execute(u8("select name from patients")).Fields(0).Text(), longText);
}

TEST_F(Odbc, StatementWithoutRowsGivesAnOpenEmptySet)
{
    Recordset rs = db->execute(u8("update patients set name = 'x' where id = 99"));
    EXPECT_EQ(rs.State(), 1);
    EXPECT_TRUE(rs.Eof());
}

TEST_F(Odbc, ErrorsAreRaisedWithTheDriversText)
{
    try {
        db->execute(u8("select * from nosuch"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::SqlError);
        EXPECT_EQ(e.Source, u8("ODBC"));
        EXPECT_TRUE(e.Description.contains(u8("nosuch"))) << e.Description.toStdString();
    }
}

TEST_F(Odbc, RollbackLeavesNothingAndCommitStores)
{
    {
        // Leaving this scope without commit must roll back, which the zero count below confirms.
        Transaction t(*db);
        db->execute(u8("insert into patients (id) values (1)"));
        EXPECT_TRUE(db->inTransaction());
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count(), 0);
    {
        Transaction t(*db);
        db->execute(u8("insert into patients (id) values (2)"));
        t.commit();
    }
    EXPECT_EQ(count(), 1);
    // Back in autocommit: a lone statement stays stored.
    db->execute(u8("insert into patients (id) values (3)"));
    // A separate connection sees only committed rows: ids 2 and 3, so two.
    auto other = OdbcConnection::open(connectionString());
    EXPECT_EQ(other->execute(u8("select * from patients")).RecordCount(), 2);
}

TEST_F(Odbc, ConfiguredThroughTheSetting)
{
    QTemporaryDir settings;
    // The setting is written to a temporary folder; install(nullptr) builds the connection from
    // it, and the last two lines reset both for later tests.
    setSettingsFolderForTests(settings.path());
    SaveSetting(u8("Nuvarel"), u8("数据库"), u8("连接"), u8("odbc:") + connectionString());
    Database::install(nullptr);
    EXPECT_EQ(Database::connection().backend(), u8("odbc"));
    EXPECT_EQ(Database::connection().execute(u8("select * from patients")).FieldCount(), 4);
    Database::install(nullptr);
    setSettingsFolderForTests(QString());
}

TEST(OdbcOpen, FailureNamesNoPartOfTheConnectionString)
{
    try {
        // The description must be non-empty yet must not echo the password from the string.
        OdbcConnection::open(u8("Driver=/nonexistent/driver.so;Server=x;UID=nurse;PWD=s3cret-pw"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Source, u8("ODBC"));
        EXPECT_FALSE(e.Description.contains(u8("s3cret-pw")));
        EXPECT_FALSE(e.Description.isEmpty());
    }
}

TEST(OdbcText, WhatGoesToTheServer)
{
    // Each pair is the input and the expected server text: a call with parentheses becomes EXEC
    // with one placeholder per argument, old *= outer joins become ANSI joins, and the other
    // statements pass unchanged.
    const char* cases[][2] = {
        {"inpbill.dbo.up_QueryHZCost ('P001',2,'','2024-3-1','2024-3-5 23:59:59')",
         "EXEC inpbill.dbo.up_QueryHZCost ?,?,?,?,?"},
        {"InpAdm.dbo.Up_GetPatWithId('P001')", "EXEC InpAdm.dbo.Up_GetPatWithId ?"},
        {"Exec inpbill.dbo.Up_RedOrderCostBill 'P001',2,'123','NURSE1'",
         "Exec inpbill.dbo.Up_RedOrderCostBill 'P001',2,'123','NURSE1'"},
        {"phamstorenew..up_QryFindPrescDoctor '123456','2024-05-01','2024-05-09 23:59:59','1'",
         "phamstorenew..up_QryFindPrescDoctor '123456','2024-05-01','2024-05-09 23:59:59','1'"},
        {"select * from a, b, c where a.x=b.x and a.p*=c.p",
         "select * from a cross join b left outer join c on a.p=c.p where a.x=b.x"},
        {"select isnull(max(ItemNO)+1,1) as ItemNO from ordadm.dbo.SSQYFXKJYW",
         "select isnull(max(ItemNO)+1,1) as ItemNO from ordadm.dbo.SSQYFXKJYW"},
        // A writer's check holds its rows on the server to the transaction's end.
        {"select * from ordadm.dbo.orders with (updlock, holdlock) where order_no = ?",
         "select * from ordadm.dbo.orders with (updlock, holdlock) where order_no = ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OdbcConnection::serverText(u8(c[0])), u8(c[1])) << c[0];
    EXPECT_EQ(OdbcConnection::procedureCallText(u8("[ordadm].[dbo].[up_x]"), 0), u8("EXEC [ordadm].[dbo].[up_x]"));
    // Names holding separators, quotes, an unbalanced bracket or a space, and the empty name, must
    // all be refused.
    for (const char* bad : {"up_x; drop table t", "up_x'--", "[up_x", "up x", ""})
        EXPECT_THROW(OdbcConnection::procedureCallText(u8(bad), 1), AppError) << bad;
}

} // namespace
