/*
 * These tests cover reading the QXLOGIN.ini login file into seven global strings, turning four of
 * those strings into a database connection string, and opening the laboratory connection. The
 * fixture points the program folder and the system file path at two temporary folders and resets
 * the globals before each test. After each test it clears both paths and uninstalls any database.
 * For each file, the tests check how lines split into keys and values, which of the two places is
 * read, how GBK and UTF-8 are told apart, and when a file is refused. They also check what each
 * failure shows in the captured message boxes. Connection tests also use an embedded SQLite store
 * that EmbeddedLab installs with one dictionary row.
 */
#include "core/LoginIni.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/UiServices.h"
#include "support/MessageBoxes.h"
#include "support/OwnersFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class LoginIniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both folders must exist before their paths are handed to the code under test.
        ASSERT_TRUE(programDir.isValid() && etcDir.isValid());
        setProgramFolderForTests(programDir.path());
        setSystemLoginIniPathForTests(etcDir.filePath(QStringLiteral("QXLOGIN.ini")));
        // Clears the globals so values read in an earlier test cannot satisfy this one's
        // expectations.
        resetLoginIni();
    }

    void TearDown() override
    {
        // Empty paths drop the test overrides, and installing nullptr removes any store a test put
        // in place, such as EmbeddedLab's or the in-memory one.
        setProgramFolderForTests(QString());
        setSystemLoginIniPathForTests(QString());
        resetLoginIni();
        Database::install(nullptr);
    }

    // The file as the hospital's tools write it: GBK text, that only its
    // owner can change whatever the umask.
    static void writeIni(const QString& path, const QString& text) { writeBytes(path, toAnsi(text)); }
    // Writes the given bytes unchanged, for tests that need an exact encoding or byte-order mark.
    static void writeBytes(const QString& path, const QByteArray& bytes) { writeOwnersFile(path, bytes); }
    void writeProgramIni(const QString& text) { writeIni(programDir.filePath(QStringLiteral("QXLOGIN.ini")), text); }

    // The order SER, UID, PSW, SQLS, SQLDB, SQLU, SQLP matches LineCase::expected, so whole arrays
    // can be compared at once.
    static std::array<QString, 7> globals()
    {
        return {gIniServer, gIniUser, gIniPassword, gSqlServer, gSqlDatabase, gSqlUser, gSqlPassword};
    }

    UiRecorder ui;
    QTemporaryDir programDir;
    QTemporaryDir etcDir;
};

struct LineCase {
    const char* name;
    const char* file;
    // Empty strings mean the key was never set.
    std::array<const char*, 7> expected;  // SER UID PSW SQLS SQLDB SQLU SQLP
};

class LoginIniLines : public LoginIniTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LoginIniLines, KeyBeforeTheFirstEqualsValueAfterItTrimmedAndUpperCased)
{
    const LineCase& c = GetParam();
    writeProgramIni(QString::fromUtf8(c.file));
    ReadLoginIni();
    std::array<QString, 7> expected;
    // Converts from UTF-8 so the Chinese expectations compare as text.
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = QString::fromUtf8(c.expected[i]);
    EXPECT_EQ(globals(), expected);
    // A well-formed file shows no box, even when it has unknown or malformed lines.
    EXPECT_TRUE(ui.shown.empty());
}

// For example, "SQLP=a=b==" splits at the first "=" into key SQLP and value "a=b==", which is
// upper-cased to "A=B==". In the EmptyValue case, a later empty SQLU replaces "x". The lambda
// names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    LoginIni, LoginIniLines,
    ::testing::Values(
        LineCase{"LowerCaseKeyAndValue", "sqls=db01\n", {"", "", "", "DB01", "", "", ""}},
        // Keys are whole words: SQLS and SQLU do not land in SER.
        LineCase{"ServerKeyIsNotSer", "SQLS=DBSERVER\nSQLU=USER\n", {"", "", "", "DBSERVER", "", "USER", ""}},
        LineCase{"BlanksAroundEquals", "SQLDB = LAB\n\t sqlp\t=  pw \n", {"", "", "", "", "LAB", "", "PW"}},
        LineCase{"LineWithoutEqualsSkipped", "UID\nmy UID line\nSQLS=A\n", {"", "", "", "A", "", "", ""}},
        LineCase{"UnknownKeysSkipped", "SERVER=X\nUSER=Y\n[login]\nSQLSERVER=Z\n", {"", "", "", "", "", "", ""}},
        LineCase{"LaterLineWins", "SQLS=first\nSQLS=second\n", {"", "", "", "SECOND", "", "", ""}},
        LineCase{"ValueAfterFirstEquals", "SQLP=a=b==\n", {"", "", "", "", "", "", "A=B=="}},
        LineCase{"WindowsLineEnds", "SER=his01\r\nUID=nurse\r\nPSW=pass\r\n", {"HIS01", "NURSE", "PASS", "", "", "", ""}},
        LineCase{"ChineseValue", "SQLDB=检验库\nSQLU=护士a\n", {"", "", "", "", "检验库", "护士A", ""}},
        LineCase{"EmptyValue", "SQLU=x\nSQLU=\n", {"", "", "", "", "", "", ""}},
        LineCase{"AllSeven", "SER=s\nUID=u\nPSW=p\nSQLS=h\nSQLDB=d\nSQLU=su\nSQLP=sp",
                 {"S", "U", "P", "H", "D", "SU", "SP"}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(LoginIniTest, GbkBytesAreDecoded)
{
    writeBytes(programDir.filePath(QStringLiteral("QXLOGIN.ini")), "SQLDB=\xBC\xEC\xD1\xE9\r\n");  // 检验 in GBK
    ReadLoginIni();
    EXPECT_EQ(gSqlDatabase, QStringLiteral("检验"));
}

// The file is GBK unless it starts with a UTF-8 byte-order mark; the mark is
// never part of the first key.
TEST_F(LoginIniTest, ByteOrderMarkMeansUtfEight)
{
    // The "mark only" case leaves both values empty with no box, because the file exists even
    // though it has no lines.
    const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    struct Case {
        const char* name;
        QByteArray file;
        const char* server;     // SER
        const char* database;   // SQLDB
    };
    const Case cases[] = {
        {"GBK", toAnsi(QStringLiteral("SER=his01\r\nSQLDB=检验库\r\n")), "HIS01", "检验库"},
        {"UTF-8 with mark", bom + QStringLiteral("SER=his01\r\nSQLDB=检验库\r\n").toUtf8(), "HIS01", "检验库"},
        {"mark, then an empty first line", bom + QStringLiteral("\nSER=his01\nSQLDB=检验库\n").toUtf8(), "HIS01",
         "检验库"},
        {"mark only", bom, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads into the same globals, so they are cleared before every read.
        resetLoginIni();
        writeBytes(programDir.filePath(QStringLiteral("QXLOGIN.ini")), c.file);
        ReadLoginIni();
        EXPECT_EQ(gIniServer, QString::fromUtf8(c.server));
        EXPECT_EQ(gSqlDatabase, QString::fromUtf8(c.database));
        EXPECT_TRUE(ui.shown.empty());
    }
}

// With only the system file present its value is read; once the program folder has a file, that
// file wins on the next read.
TEST_F(LoginIniTest, ProgramFolderFirstThenTheSystemFile)
{
    writeIni(etcDir.filePath(QStringLiteral("QXLOGIN.ini")), QStringLiteral("SQLS=etc\n"));
    ReadLoginIni();
    EXPECT_EQ(gSqlServer, QStringLiteral("ETC"));
    writeProgramIni(QStringLiteral("SQLS=local\n"));
    ReadLoginIni();
    EXPECT_EQ(gSqlServer, QStringLiteral("LOCAL"));
    EXPECT_TRUE(ui.shown.empty());
}

// The sentinel shows a failed read leaves the globals untouched. The one critical box names the
// system path, which was the last place tried.
TEST_F(LoginIniTest, MissingInBothPlacesTellsAndKeepsTheValues)
{
    gSqlServer = QStringLiteral("KEPT");
    ReadLoginIni();
    ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("配置文件错误")));
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("没有找到配置文件\n")));
    EXPECT_TRUE(ui.shown[0].text.contains(etcDir.filePath(QStringLiteral("QXLOGIN.ini"))));
    EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    EXPECT_EQ(gSqlServer, QStringLiteral("KEPT"));
}

// Whoever can write the file chooses the server the laboratory connection
// logs in to: a file another user owns or others can write is refused whole,
// in one box naming it and why, and the place after it is not tried either.
// A file of this user that only its owner can write is read. The program
// folder may be one all users write: a link there is not followed.
TEST_F(LoginIniTest, FileOthersCanChangeIsRefused)
{
    const QString path = programDir.filePath(QStringLiteral("QXLOGIN.ini"));
    // The system file holds SQLS=etc, so if a refusal fell through to it, gSqlServer would change
    // from KEPT; the KEPT check proves the second place was not tried.
    writeIni(etcDir.filePath(QStringLiteral("QXLOGIN.ini")), QStringLiteral("SQLS=etc\n"));
    const struct {
        const char* name;
        mode_t mode;
        // uid_t(-1) is the marker for "leave the owner as it is".
        uid_t owner;  // this user when -1
        const char* refusal;  // nullptr: read
        bool linked = false;  // a link at the name to such a file elsewhere
    } cases[] = {
        {"writable by others", 0646, uid_t(-1), "其他用户可写"},
        {"writable by the group", 0664, uid_t(-1), "其他用户可写"},
        {"owned by another user", 0644, 65534, "属于其他用户"},
        {"a link to this user's file", 0644, uid_t(-1), "符号链接", true},
        {"this user's, written by its owner only", 0644, uid_t(-1), nullptr},
    };
    const QString elsewhere = etcDir.filePath(QStringLiteral("elsewhere.ini"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is skipped silently when not root.
        if (c.owner != uid_t(-1) && ::geteuid() != 0) {
            // Only root can give a file to another user.
            continue;
        }
        ui.clear();
        resetLoginIni();
        // A sentinel that a refused read must not overwrite.
        gSqlServer = QStringLiteral("KEPT");
        // Removes whatever the previous case left at the name, including a link, so the file is
        // written afresh.
        QFile::remove(path);
        writeProgramIni(QStringLiteral("SQLS=attacker.example\nSQLP=x\n"));
        // chmod after writing sets the exact mode under test, whatever the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        // The file moves elsewhere and a symbolic link takes its name; the target is this user's
        // and mode 0644, so the refusal is due to the link itself.
        if (c.linked) {
            QFile::remove(elsewhere);
            ASSERT_TRUE(QFile::rename(path, elsewhere));
            ASSERT_TRUE(QFile::link(elsewhere, path));
        }
        if (c.owner != uid_t(-1)) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), c.owner, c.owner), 0);
        }
        // The accepted case must return true and read the value upper-cased, with no box.
        if (!c.refusal) {
            EXPECT_TRUE(ReadLoginIni());
            EXPECT_EQ(gSqlServer, QStringLiteral("ATTACKER.EXAMPLE"));
            EXPECT_TRUE(ui.shown.empty());
            continue;
        }
        EXPECT_FALSE(ReadLoginIni());
        ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("配置文件错误")));
        EXPECT_TRUE(ui.shown[0].text.contains(QString::fromUtf8(c.refusal))) << ui.shown[0].text.toStdString();
        EXPECT_TRUE(ui.shown[0].text.contains(path)) << ui.shown[0].text.toStdString();
        EXPECT_EQ(gSqlServer, QStringLiteral("KEPT"));
        // SQLP=x was not read either, so nothing of a refused file is applied.
        EXPECT_TRUE(gSqlPassword.isEmpty());

        // Opening the connection tells it once and opens nothing.
        ui.clear();
        // A connection attempt rereads the file and refuses it again.
        EXPECT_FALSE(OpenSqlConnection().isOpen());
        EXPECT_TRUE(oneCriticalBox(ui, QStringLiteral("配置文件错误")));
    }
}

struct ConnectionStringCase {
    const char* name;
    const char* server;
    const char* database;
    const char* user;
    const char* password;
    const char* expected;
};

class ConnectionString : public LoginIniTest, public ::testing::WithParamInterface<ConnectionStringCase> {};

// Each value is put in braces, with every "}" doubled. For example, "U}SER" becomes "{U}}SER}". A
// server written "host,port" splits into Server and Port; otherwise Port=1433 is added, except for
// a name with a backslash, which gets no Port.
TEST_P(ConnectionString, QuotesEveryValueInBraces)
{
    const ConnectionStringCase& c = GetParam();
    gSqlServer = QString::fromUtf8(c.server);
    gSqlDatabase = QString::fromUtf8(c.database);
    gSqlUser = QString::fromUtf8(c.user);
    gSqlPassword = QString::fromUtf8(c.password);
    EXPECT_EQ(sqlConnectionString(), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    LoginIni, ConnectionString,
    ::testing::Values(
        ConnectionStringCase{"Plain", "DBHOST", "LAB", "SA", "PW",
                             "Driver={FreeTDS};Server={DBHOST};Port=1433;Database={LAB};UID={SA};PWD={PW};"
                             "ClientCharset=UTF-8;Timeout=30"},
        // A ";" cannot start another attribute, and "}" cannot end the value early.
        ConnectionStringCase{"SeparatorsInsideValues", "DBHOST", "LAB;X", "U}SER", "P;W}D=1;Driver={X}",
                             "Driver={FreeTDS};Server={DBHOST};Port=1433;Database={LAB;X};UID={U}}SER};"
                             "PWD={P;W}}D=1;Driver={X}}};ClientCharset=UTF-8;Timeout=30"},
        ConnectionStringCase{"HostAndPort", "10.1.2.3,1500", "LAB", "SA", "PW",
                             "Driver={FreeTDS};Server={10.1.2.3};Port=1500;Database={LAB};UID={SA};PWD={PW};"
                             "ClientCharset=UTF-8;Timeout=30"},
        ConnectionStringCase{"NamedInstance", "DBHOST\\LIS", "LAB", "SA", "PW",
                             "Driver={FreeTDS};Server={DBHOST\\LIS};Database={LAB};UID={SA};PWD={PW};"
                             "ClientCharset=UTF-8;Timeout=30"},
        ConnectionStringCase{"EmptyValues", "H", "", "", "",
                             "Driver={FreeTDS};Server={H};Port=1433;Database={};UID={};PWD={};"
                             "ClientCharset=UTF-8;Timeout=30"}),
    [](const ::testing::TestParamInfo<ConnectionStringCase>& info) { return std::string(info.param.name); });

// The connection must fail, and the one box must show a non-empty error after the prefix, with the
// default title and an OK button only.
TEST_F(LoginIniTest, FailedConnectionTellsWithoutThePasswordAndIsNotOpen)
{
    // Port 1 on this machine: refused at once.
    writeProgramIni(QStringLiteral("SQLS=127.0.0.1,1\nSQLDB=lab_db\nSQLU=lab\nSQLP=Top;Secret\n"));
    SqlConnectionHandle handle = OpenSqlConnection();
    EXPECT_FALSE(handle.isOpen());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("不期望的错误: "))) << ui.shown[0].text.toStdString();
    EXPECT_GT(ui.shown[0].text.size(), QStringLiteral("不期望的错误: ").size());
    // The password holds "Secret", so a case-insensitive search finds it if any part of the
    // connection string leaked into the text.
    EXPECT_FALSE(ui.shown[0].text.contains(QStringLiteral("secret"), Qt::CaseInsensitive));
    EXPECT_EQ(ui.shown[0].title, msgBoxTitle(QString()));
    EXPECT_EQ(ui.shown[0].buttons, vbOKOnly);
    // No log file of that name may be written in the program folder on this failure.
    EXPECT_FALSE(QFile::exists(programDir.filePath(QStringLiteral("Nuvarel.log"))));
}

TEST_F(LoginIniTest, NoFileIsToldOnceAndNoConnectionOpens)
{
    // With no file in either place, the attempt shows only the missing-file box and opens nothing.
    SqlConnectionHandle handle = OpenSqlConnection();
    EXPECT_FALSE(handle.isOpen());
    ASSERT_TRUE(oneCriticalBox(ui, QStringLiteral("配置文件错误")));
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("没有找到配置文件")));
}

// Adds a SQLite store in its own temporary folder, with the schema created and one item row
// inserted before the store is installed.
class EmbeddedLab : public LoginIniTest
{
protected:
    void SetUp() override
    {
        LoginIniTest::SetUp();
        ASSERT_TRUE(storeDir.isValid());
        auto store = SqliteConnection::open(storeDir.path());
        Schema::create(*store);
        store->execute(QStringLiteral("insert into lab_db.dbo.UT_DICT_Items (item_code, item_name) values ('K', '钾')"));
        Database::install(store);
    }
    QTemporaryDir storeDir;
};

TEST_F(EmbeddedLab, ReservedServerNameOpensTheStoresLaboratoryDatabase)
{
    // The blanks and lower case still match the reserved server name, because keys and values are
    // trimmed and upper-cased.
    writeProgramIni(QStringLiteral("SQLS = (embedded)\nSQLDB=lab_db\n"));
    SqlConnectionHandle handle = OpenSqlConnection();
    ASSERT_TRUE(handle.isOpen()) << ui.texts().join(u'|').toStdString();
    // The table is named without the lab_db.dbo prefix, so finding the inserted row shows the
    // handle is set to the laboratory database.
    Recordset rs = handle.connection->execute(QStringLiteral("select item_name from UT_DICT_Items"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(0).Value().toString(), QStringLiteral("钾"));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(EmbeddedLab, UnknownEmbeddedDatabaseFails)
{
    writeProgramIni(QStringLiteral("SQLS=(EMBEDDED)\nSQLDB=nolab\n"));
    SqlConnectionHandle handle = OpenSqlConnection();
    EXPECT_FALSE(handle.isOpen());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("不期望的错误: ")));
    // The message names the database as read, upper-cased.
    EXPECT_TRUE(ui.shown[0].text.contains(QStringLiteral("NOLAB")));
}

TEST_F(LoginIniTest, EmbeddedNameWithoutAnEmbeddedStoreFails)
{
    // Installs an in-memory store instead of EmbeddedLab's, and with it the reserved server name
    // must fail with one unexpected-error box.
    Database::install(SqliteConnection::openInMemory());
    writeProgramIni(QStringLiteral("SQLS=(EMBEDDED)\nSQLDB=lab_db\n"));
    EXPECT_FALSE(OpenSqlConnection().isOpen());
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(QStringLiteral("不期望的错误: ")));
}

} // namespace
