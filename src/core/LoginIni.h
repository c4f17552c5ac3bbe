#pragma once

#include <QString>
#include <memory>

class Connection;

// The hospital system's shared login settings file QXLOGIN.ini (GBK text; a
// file that starts with a UTF-8 byte-order mark is UTF-8 and the mark is no
// part of it), looked for in the program folder, then as /etc/QXLOGIN.ini.
// Nuvarel only reads it. Each line is key=value; the key (text before the
// first "=", trimmed, any letter case) is one of SER, UID, PSW, SQLS, SQLDB,
// SQLU, SQLP; the value (after the first "=") is trimmed and upper-cased, as
// the file's other readers expect. Lines without "=" or with another key are
// skipped; a later line replaces an earlier one.
//
// The seven values, empty at start and kept for the rest of the run.
// gSqlPassword (and gIniPassword) are never written to the log or shown.
extern QString gIniServer;    // SER
extern QString gIniUser;      // UID
extern QString gIniPassword;  // PSW
extern QString gSqlServer;    // SQLS: server of the direct laboratory connection
extern QString gSqlDatabase;  // SQLDB: its database
extern QString gSqlUser;      // SQLU: its login
extern QString gSqlPassword;  // SQLP: its password

// Fills the globals from the file. Found in neither place: a critical message
// box "没有找到配置文件" (title "配置文件错误") that names both places and
// the keys to write, nothing changes and the answer is false. A file that
// users other than its owner and root can write, or that belongs to another
// user than this one or root, is refused the same way (a critical box with
// that title, naming the file and why): nothing is read, not even the second
// place. An unreadable file leaves the globals as they were.
bool ReadLoginIni();

// SQLS value that names the embedded store instead of a SQL Server: the
// direct connection then opens the embedded store's database named by SQLDB
// (LAB_DB is its laboratory database), so the laboratory query works without
// a SQL Server.
inline QString embeddedSqlServerName() { return QStringLiteral("(EMBEDDED)"); }

// The direct connection OpenSqlConnection returns; not open after a failure.
// The caller owns it and closes it by dropping it.
class SqlConnectionHandle
{
public:
    bool isOpen() const { return connection != nullptr; }
    void close() { connection.reset(); }

    std::shared_ptr<Connection> connection;
};

// Reads the file again, then opens the connection it names: ODBC through
// FreeTDS to gSqlServer (host, "host,port" or "host\instance"), or the
// embedded store for the reserved server name; statements time out after
// 30 seconds. Every failure is told in one box, and the handle is not open:
// a missing file by ReadLoginIni's box; any other failure by "不期望的错误: ",
// the error's description (never the password) and where the connection is
// set, in an OK-only box with the program title.
SqlConnectionHandle OpenSqlConnection();

// The ODBC connection string of the current globals. Every value is
// brace-quoted ("}" doubled), so a ";" in a value cannot add attributes.
QString sqlConnectionString();

// The file ReadLoginIni reads: the program folder's when there is one, else
// the second place (named even when it is missing, for messages).
QString loginIniPath();

// The second place of the file; tests point it at a file of their own (empty
// goes back to /etc/QXLOGIN.ini).
QString systemLoginIniPath();
void setSystemLoginIniPathForTests(const QString& path);

// Empties the seven globals (tests).
void resetLoginIni();
