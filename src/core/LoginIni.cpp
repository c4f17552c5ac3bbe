#include "core/LoginIni.h"

#include "core/ErrorReporter.h"
#include "db/Connection.h"
#include "db/OdbcConnection.h"
#include "db/SqliteConnection.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/FileTrust.h"
#include "platform/ScopedFd.h"
#include "platform/UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString gIniServer;
QString gIniUser;
QString gIniPassword;
QString gSqlServer;
QString gSqlDatabase;
QString gSqlUser;
QString gSqlPassword;

namespace {

const QString kFileName = QStringLiteral("QXLOGIN.ini");
const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
// Command time-out of the direct connection, in seconds.
constexpr int kCommandTimeout = 30;
// SQL Server's port when the server name gives none (and no instance).
constexpr int kDefaultPort = 1433;

QString& systemPathOverride()
{
    static QString path;
    return path;
}

QString* globalOf(const QString& key)
{
    static const std::pair<const char*, QString*> keys[] = {
        {"SER", &gIniServer},    {"UID", &gIniUser},  {"PSW", &gIniPassword}, {"SQLS", &gSqlServer},
        {"SQLDB", &gSqlDatabase}, {"SQLU", &gSqlUser}, {"SQLP", &gSqlPassword},
    };
    for (const auto& [name, global] : keys)
        if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return global;
    return nullptr;
}

QString loginIniInProgramFolder()
{
    const QString folder = programFolder();
    if (folder.trimmed().endsWith(QLatin1Char('/')))
        return folder.trimmed() + kFileName;
    return folder + QLatin1Char('/') + kFileName;
}

// ODBC connection-string value in braces: only "}" needs escaping inside.
QString braced(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

bool allDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The embedded store's database of the given name. The laboratory statement
// names its tables without a database; in the embedded store they live only
// in the attached lab_db, so a connection to the store reaches them.
std::shared_ptr<Connection> openEmbeddedDatabase(const QString& database)
{
    auto* store = dynamic_cast<SqliteConnection*>(&Database::connection());
    if (!store || store->folder().isEmpty())
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                       QStringLiteral("没有可用的嵌入数据库(程序未使用嵌入库)"));
    bool known = false;
    for (const QString& name : SqliteConnection::databaseNames())
        known = known || name.compare(database, Qt::CaseInsensitive) == 0;
    if (!known)
        throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                       QStringLiteral("嵌入数据库中没有数据库 ") + database);
    return SqliteConnection::open(store->folder());
}

QString withoutSecrets(QString text)
{
    for (const QString* secret : {&gSqlPassword, &gIniPassword})
        if (!secret->isEmpty())
            text.replace(*secret, QStringLiteral("******"), Qt::CaseInsensitive);
    return text;
}

} // namespace

namespace {

// Where the laboratory connection is set and what to write there: the one
// box a missing or wrong file gives tells IT staff all they need.
QString loginIniHowTo()
{
    return QStringLiteral("检验数据库的连接写在 %1 或 %2 中，每行一项：\n"
                          "SQLS=数据库服务器（本机演示库写 %3）\n"
                          "SQLDB=数据库（演示库写 LAB_DB）\n"
                          "SQLU=登录名\n"
                          "SQLP=密码")
        .arg(loginIniInProgramFolder(), systemLoginIniPath(), embeddedSqlServerName());
}

} // namespace

QString systemLoginIniPath()
{
    return systemPathOverride().isEmpty() ? QStringLiteral("/etc/QXLOGIN.ini") : systemPathOverride();
}

QString loginIniPath()
{
    const QString inProgramFolder = loginIniInProgramFolder();
    return QFileInfo(inProgramFolder).isFile() ? inProgramFolder : systemLoginIniPath();
}

void setSystemLoginIniPathForTests(const QString& path)
{
    systemPathOverride() = path;
}

void resetLoginIni()
{
    for (QString* global : {&gIniServer, &gIniUser, &gIniPassword, &gSqlServer, &gSqlDatabase, &gSqlUser,
                            &gSqlPassword})
        global->clear();
}

bool ReadLoginIni()
{
    try {
        QString path = loginIniInProgramFolder();
        if (!QFileInfo(path).isFile()) {
            path = systemLoginIniPath();
            if (!QFileInfo(path).isFile()) {
                MsgBox(QStringLiteral("没有找到配置文件") + QStringLiteral("\n\n") + loginIniHowTo(),
                       vbOKOnly | vbCritical, QStringLiteral("配置文件错误"));
                return false;
            }
        }
        // Whoever can change the file chooses the server the laboratory
        // connection logs in to, with this user's trust: checked and read
        // through one descriptor, so what is read is what was checked. The
        // program folder may be one all users write: a link there is not
        // followed either.
        ScopedFd opened;
        QString reason;
        if (path == loginIniInProgramFolder()) {
            OwnFile own = openOwnFile(path, O_RDONLY);
            opened = std::move(own.fd);
            reason = own.refusal;
        } else {
            opened.reset(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
            struct stat properties {};
            if (opened.get() >= 0 && ::fstat(opened.get(), &properties) == 0)
                reason = untrustedFileReason(properties);
        }
        if (!reason.isEmpty()) {
            MsgBox(QStringLiteral("配置文件%1，不予使用: %2\n\n").arg(reason, QDir::toNativeSeparators(path))
                       + QStringLiteral("只读取属于本用户或 root、且只有其所有者可写的配置文件。"),
                   vbOKOnly | vbCritical, QStringLiteral("配置文件错误"));
            return false;
        }
        if (opened.get() < 0)
            return true;
        QFile file;
        if (!file.open(opened.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return true;
        opened.release(); // the file closes it from here on
        // A file saved by an editor that marks UTF-8 (Notepad does) is UTF-8;
        // read as GBK, its mark would glue onto the first key.
        const bool utf8 = file.peek(kUtf8Bom.size()) == kUtf8Bom;
        if (utf8)
            file.skip(kUtf8Bom.size());
        // Line by line: a read error part-way keeps what was read before it.
        // Neither GBK's nor UTF-8's later bytes are ever a line feed, so
        // splitting the bytes at line feeds cuts no character.
        while (!file.atEnd()) {
            const QByteArray bytes = file.readLine();
            if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
                return true;
            const QString line = utf8 ? QString::fromUtf8(bytes) : fromAnsi(bytes);
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals < 0)
                continue;
            if (QString* global = globalOf(line.left(equals).trimmed()))
                *global = line.mid(equals + 1).trimmed().toUpper();
        }
    } catch (...) {
        // A file the program cannot read leaves the values read so far.
    }
    return true;
}

QString sqlConnectionString()
{
    QString server = gSqlServer;
    QString port;
    const qsizetype comma = server.lastIndexOf(QLatin1Char(','));
    if (comma >= 0 && allDigits(server.mid(comma + 1).trimmed())) {
        port = server.mid(comma + 1).trimmed();
        server = server.left(comma).trimmed();
    } else if (!server.contains(QLatin1Char('\\'))) {
        // A named instance finds its own port; a plain host gets the default.
        port = QString::number(kDefaultPort);
    }
    QString text = QStringLiteral("Driver={FreeTDS};Server=") + braced(server);
    if (!port.isEmpty())
        text += QStringLiteral(";Port=") + port;
    text += QStringLiteral(";Database=") + braced(gSqlDatabase) + QStringLiteral(";UID=") + braced(gSqlUser)
        + QStringLiteral(";PWD=") + braced(gSqlPassword)
        + QStringLiteral(";ClientCharset=UTF-8;Timeout=") + QString::number(kCommandTimeout);
    return text;
}

SqlConnectionHandle OpenSqlConnection()
{
    SqlConnectionHandle handle;
    try {
        // A missing file was told with what to write in it; a second box
        // for the connection it leaves unset would only repeat it.
        if (!ReadLoginIni())
            return handle;
        if (gSqlServer.isEmpty())
            // FreeTDS would fall back to a default server of its own; the
            // file simply names none.
            throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                           QStringLiteral("登录配置文件没有指定数据库服务器(SQLS)"));
        if (gSqlServer == embeddedSqlServerName())
            handle.connection = openEmbeddedDatabase(gSqlDatabase);
        else
            handle.connection = OdbcConnection::open(sqlConnectionString());
    } catch (...) {
        handle.connection.reset();
        const QString description = withoutSecrets(currentError().Description);
        try {
            MsgBox(QStringLiteral("不期望的错误: ") + description + QStringLiteral("\n\n")
                       + QStringLiteral("请检查配置文件 %1（服务器: %2，数据库: %3）。")
                             .arg(loginIniPath(), gSqlServer.isEmpty() ? QStringLiteral("未设置") : gSqlServer,
                                  gSqlDatabase)
                       + QLatin1Char('\n') + loginIniHowTo(),
                   vbOKOnly, QString());
        } catch (...) {
        }
    }
    return handle;
}
