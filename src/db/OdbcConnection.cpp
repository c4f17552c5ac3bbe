/*
 * Runs SQL against a SQL Server source through unixODBC, whose functions are looked up by name
 * from the driver manager the first time a connection needs them. open() sets up the environment
 * and connection handles, and the destructor releases them in reverse order. execute() and
 * serverText() send a recognised parenthesised call as an EXEC with markers, send other recognised
 * calls as given, and rewrite outer joins in all other text. run() executes on a temporary
 * statement handle and reads the first result that has columns into a Recordset, each column kind
 * chosen from its described type. Transactions nest by a depth count: only the outermost begin and
 * commit switch autocommit and end the transaction.
 */
#include "db/OdbcConnection.h"

#include "db/CallText.h"
#include "db/DateText.h"
#include "db/SqlTranslator.h"

#include <QDateTime>
#include <dlfcn.h>
#include <sql.h>
#include <sqlext.h>
#include <type_traits>
#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC wide characters are UTF-16");

namespace {

const QString kOdbcSource = QStringLiteral("ODBC");

// unixODBC's driver manager, loaded when the first ODBC connection opens: a
// workstation on the embedded store never maps it (nor the libraries it
// pulls in) at start, and one without it installed works as long as no
// setting names an ODBC source.
struct DriverManager {
    // Each member has the exact type of the declaration in sql.h, so calls through the table are
    // type-checked as direct calls would be.
    decltype(&::SQLAllocHandle) SQLAllocHandle;
    decltype(&::SQLBindParameter) SQLBindParameter;
    decltype(&::SQLDescribeColW) SQLDescribeColW;
    decltype(&::SQLDisconnect) SQLDisconnect;
    decltype(&::SQLDriverConnectW) SQLDriverConnectW;
    decltype(&::SQLEndTran) SQLEndTran;
    decltype(&::SQLExecDirectW) SQLExecDirectW;
    decltype(&::SQLExecute) SQLExecute;
    decltype(&::SQLFetch) SQLFetch;
    decltype(&::SQLFreeHandle) SQLFreeHandle;
    decltype(&::SQLFreeStmt) SQLFreeStmt;
    decltype(&::SQLGetData) SQLGetData;
    decltype(&::SQLGetDiagRecW) SQLGetDiagRecW;
    decltype(&::SQLMoreResults) SQLMoreResults;
    decltype(&::SQLNumResultCols) SQLNumResultCols;
    decltype(&::SQLPrepareW) SQLPrepareW;
    decltype(&::SQLSetConnectAttr) SQLSetConnectAttr;
    decltype(&::SQLSetEnvAttr) SQLSetEnvAttr;
};

const DriverManager& odbc()
{
    // A failed load raises, and the next opening tries again.
    static const DriverManager manager = [] {
        // The function-local static is set only when this lambda returns; a throw leaves it unset,
        // which is what makes the retry on the next call possible.
        void* library = nullptr;
        QString reason;
        // The versioned library name comes first; the unversioned one is often only present where
        // development files are installed.
        for (const char* name : {"libodbc.so.2", "libodbc.so"}) {
            library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (library)
                break;
            // Only the first failure's message is kept for the error, so it names the versioned
            // library.
            if (reason.isEmpty())
                reason = QString::fromLocal8Bit(::dlerror());
        }
        if (!library)
            throw AppError(ErrNo::SqlError, kOdbcSource, QStringLiteral("无法载入 ODBC 驱动管理器（unixODBC）：%1").arg(reason));
        // Value-initialised, so every entry is null until load() sets it.
        DriverManager m{};
        auto load = [&](auto& entry, const char* symbol) {
            // remove_reference_t turns the deduced reference into the plain function-pointer type,
            // which dlsym's void* is cast to.
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(::dlsym(library, symbol));
            if (!entry)
                throw AppError(ErrNo::SqlError, kOdbcSource,
                               QStringLiteral("ODBC 驱动管理器（unixODBC）缺少函数 %1").arg(QLatin1String(symbol)));
        };
        load(m.SQLAllocHandle, "SQLAllocHandle");
        load(m.SQLBindParameter, "SQLBindParameter");
        load(m.SQLDescribeColW, "SQLDescribeColW");
        load(m.SQLDisconnect, "SQLDisconnect");
        load(m.SQLDriverConnectW, "SQLDriverConnectW");
        load(m.SQLEndTran, "SQLEndTran");
        load(m.SQLExecDirectW, "SQLExecDirectW");
        load(m.SQLExecute, "SQLExecute");
        load(m.SQLFetch, "SQLFetch");
        load(m.SQLFreeHandle, "SQLFreeHandle");
        load(m.SQLFreeStmt, "SQLFreeStmt");
        load(m.SQLGetData, "SQLGetData");
        load(m.SQLGetDiagRecW, "SQLGetDiagRecW");
        load(m.SQLMoreResults, "SQLMoreResults");
        load(m.SQLNumResultCols, "SQLNumResultCols");
        load(m.SQLPrepareW, "SQLPrepareW");
        load(m.SQLSetConnectAttr, "SQLSetConnectAttr");
        load(m.SQLSetEnvAttr, "SQLSetEnvAttr");
        return m;
    }();
    return manager;
}

// A QString's UTF-16 code units copied one for one, which the static_assert above allows.
std::vector<SQLWCHAR> wide(const QString& text)
{
    // One element more than the text, left zero, so the buffer can be passed with SQL_NTS; an
    // empty text gives just the terminator.
    std::vector<SQLWCHAR> out(size_t(text.size()) + 1, 0);
    std::copy(text.utf16(), text.utf16() + text.size(), out.begin());
    return out;
}

QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList messages;
    // Records are numbered from 1, and the loop stops at the first one the driver does not return
    // (SQL_NO_DATA, or any failure).
    for (SQLSMALLINT rec = 1;; ++rec) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[2048] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = odbc().SQLGetDiagRecW(type, handle, rec, state, &native, message,
                                            SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        // length is the message's full length even when the driver cut it to fit, so it is clamped
        // to the buffer less its terminator: a length of 3000 gives 2047 characters.
        const qsizetype n = std::min<qsizetype>(length, qsizetype(std::size(message)) - 1);
        messages.append(QString::fromUtf16(reinterpret_cast<const char16_t*>(message), n));
    }
    // With no record read (for instance on an invalid handle) a generic message stands in for the
    // driver's.
    return messages.isEmpty() ? QStringLiteral("ODBC 驱动程序报告了一个错误。") : messages.join(u'\n');
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    // SQL_SUCCESS_WITH_INFO and SQL_NO_DATA pass; callers that must tell SQL_NO_DATA apart test it
    // themselves.
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE)
        throw AppError(ErrNo::SqlError, kOdbcSource, diagnostics(type, handle));
}

// Frees its statement when it goes out of scope, so a check() that throws in run() still releases
// the handle; SQL_CLOSE first discards any pending results.
struct StatementHandle
{
    SQLHSTMT h = SQL_NULL_HSTMT;
    ~StatementHandle()
    {
        if (h != SQL_NULL_HSTMT) {
            odbc().SQLFreeStmt(h, SQL_CLOSE);
            odbc().SQLFreeHandle(SQL_HANDLE_STMT, h);
        }
    }
};

// Buffers of one bound parameter; they must stay where they are until the
// statement has run.
struct ParameterBuffer
{
    std::vector<SQLWCHAR> text;
    QByteArray bytes;
    SQLINTEGER int32 = 0;
    SQLBIGINT int64 = 0;
    double real = 0;
    unsigned char bit = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    SQLLEN indicator = 0;
};

// Binds v as input parameter number (1-based) with b's members as the driver's buffers; b must not
// move until the statement runs.
void bindParameter(SQLHSTMT st, SQLUSMALLINT number, const QVariant& v, ParameterBuffer& b)
{
    SQLRETURN rc = SQL_SUCCESS;
    // An invalid and a null QVariant both go as SQL NULL; the type given is only a placeholder, as
    // no data pointer is passed.
    if (!v.isValid() || v.isNull()) {
        b.indicator = SQL_NULL_DATA;
        rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                              &b.indicator);
        check(rc, SQL_HANDLE_STMT, st);
        return;
    }
    const int type = v.typeId();
    if (type == QMetaType::Bool) {
        b.bit = v.toBool() ? 1 : 0;
        // A null length pointer tells the driver the value is fixed-length and never null.
        rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0, &b.bit, 0, nullptr);
    } else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
               || type == QMetaType::ULongLong || type == QMetaType::Short
               || type == QMetaType::UShort) {
        const qlonglong value = v.toLongLong();
        // Values within 32 bits go as INTEGER, others as BIGINT: 3000000000 exceeds 2147483647 and
        // is bound as SQLBIGINT.
        if (value >= std::numeric_limits<SQLINTEGER>::min() && value <= std::numeric_limits<SQLINTEGER>::max()) {
            b.int32 = SQLINTEGER(value);
            rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &b.int32,
                                  0, nullptr);
        } else {
            b.int64 = value;
            rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0,
                                  &b.int64, 0, nullptr);
        }
    } else if (type == QMetaType::Double || type == QMetaType::Float) {
        b.real = v.toDouble();
        rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.real, 0,
                              nullptr);
    } else if (type == qMetaTypeId<Currency>()) {
        // Exact decimal text: money never passes through a float.
        b.bytes = v.value<Currency>().toString().toLatin1();
        // The indicator is the text's byte count, as the decimal text carries no terminator.
        b.indicator = SQLLEN(b.bytes.size());
        rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_DECIMAL, 19, 4,
                              b.bytes.data(), SQLLEN(b.bytes.size()), &b.indicator);
    } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
        // A QDate is sent as the start of that day, 00:00:00.000.
        const QDateTime dt = type == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
        b.timestamp.year = SQLSMALLINT(dt.date().year());
        b.timestamp.month = SQLUSMALLINT(dt.date().month());
        b.timestamp.day = SQLUSMALLINT(dt.date().day());
        b.timestamp.hour = SQLUSMALLINT(dt.time().hour());
        b.timestamp.minute = SQLUSMALLINT(dt.time().minute());
        b.timestamp.second = SQLUSMALLINT(dt.time().second());
        // ODBC fractions are nanoseconds, so 250 ms becomes 250000000; size 23 with 3 decimals
        // matches millisecond precision.
        b.timestamp.fraction = SQLUINTEGER(dt.time().msec()) * 1000000u;
        rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23,
                              3, &b.timestamp, 0, nullptr);
    } else if (type == QMetaType::QByteArray) {
        b.bytes = v.toByteArray();
        b.indicator = SQLLEN(b.bytes.size());
        // A column size of zero is not accepted for varbinary, so an empty array declares size 1
        // while its indicator stays 0.
        rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY,
                              SQLULEN(std::max<qsizetype>(b.bytes.size(), 1)), 0, b.bytes.data(),
                              SQLLEN(b.bytes.size()), &b.indicator);
    } else {
        const QString text = v.toString();
        b.text = wide(text);
        // The indicator counts bytes without the terminator: 10 characters give 20.
        b.indicator = SQLLEN(text.size()) * SQLLEN(sizeof(SQLWCHAR));
        // Texts over 4000 code units, the longest SQL Server nvarchar short of max, are declared
        // as long text.
        const SQLSMALLINT sqlType = text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        rc = odbc().SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                              SQLULEN(std::max<qsizetype>(text.size(), 1)), 0, b.text.data(),
                              SQLLEN(b.text.size() * sizeof(SQLWCHAR)), &b.indicator);
    }
    check(rc, SQL_HANDLE_STMT, st);
}

enum class OdbcKind { Text, Integer, Bit, Real, Decimal, Money, DateTime, Binary };

// Chooses how readValue() fetches a column from its described SQL type; types not listed
// (character, GUID, time and others) are read as text.
OdbcKind kindOf(SQLSMALLINT type, SQLSMALLINT decimals)
{
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return OdbcKind::Integer;
    case SQL_BIT:
        return OdbcKind::Bit;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return OdbcKind::Real;
    case SQL_DECIMAL:
        // SQL Server describes money and smallmoney as decimal with four decimals.
        return decimals == 4 ? OdbcKind::Money : OdbcKind::Decimal;
    case SQL_NUMERIC:
        return OdbcKind::Decimal;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_TIMESTAMP:
    case SQL_DATE:
        return OdbcKind::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return OdbcKind::Binary;
    default:
        return OdbcKind::Text;
    }
}

// Reads a column as UTF-16 in chunks: the driver returns SQL_SUCCESS_WITH_INFO while more remains,
// SQL_SUCCESS on the last piece, and SQL_NO_DATA once all has been read.
QVariant readWideText(SQLHSTMT st, SQLUSMALLINT column)
{
    QString text;
    SQLWCHAR buffer[2048];
    while (true) {
        SQLLEN indicator = 0;
        // The buffer length is given in bytes; the driver ends each piece with a zero, which takes
        // one of the 2048 units.
        const SQLRETURN rc = odbc().SQLGetData(st, column, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, st);
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        const qsizetype capacity = qsizetype(std::size(buffer)) - 1;
        qsizetype chars = capacity;
        // indicator is the remaining length in bytes: for a 5000-character value the first call
        // reports 10000 bytes and 2047 characters are taken, the next call reports the rest.
        if (indicator != SQL_NO_TOTAL && indicator / qsizetype(sizeof(SQLWCHAR)) < capacity)
            chars = indicator / qsizetype(sizeof(SQLWCHAR));
        // An empty value reports 0 bytes with SQL_SUCCESS, which gives an empty, not a null,
        // result.
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), chars);
        if (rc == SQL_SUCCESS)
            break;
    }
    return text;
}

// The same chunked reading as readWideText(), but binary pieces have no terminator, so a full
// piece is all 4096 bytes.
QVariant readBinary(SQLHSTMT st, SQLUSMALLINT column)
{
    QByteArray bytes;
    char buffer[4096];
    while (true) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = odbc().SQLGetData(st, column, SQL_C_BINARY, buffer, sizeof(buffer), &indicator);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, st);
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // The driver reports the bytes still to come, which exceed the buffer whenever this piece
        // is not the last.
        const qsizetype n = (indicator == SQL_NO_TOTAL || indicator > SQLLEN(sizeof(buffer)))
                                ? qsizetype(sizeof(buffer))
                                : qsizetype(indicator);
        bytes.append(buffer, n);
        if (rc == SQL_SUCCESS)
            break;
    }
    return bytes;
}

QVariant readValue(SQLHSTMT st, SQLUSMALLINT column, OdbcKind kind)
{
    SQLLEN indicator = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (kind) {
    case OdbcKind::Integer: {
        SQLBIGINT value = 0;
        // For fixed-size C types the buffer length is ignored, hence the zero.
        rc = odbc().SQLGetData(st, column, SQL_C_SBIGINT, &value, 0, &indicator);
        check(rc, SQL_HANDLE_STMT, st);
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(qlonglong(value));
    }
    case OdbcKind::Bit: {
        unsigned char value = 0;
        rc = odbc().SQLGetData(st, column, SQL_C_BIT, &value, 0, &indicator);
        check(rc, SQL_HANDLE_STMT, st);
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(value != 0);
    }
    case OdbcKind::Real: {
        double value = 0;
        rc = odbc().SQLGetData(st, column, SQL_C_DOUBLE, &value, 0, &indicator);
        check(rc, SQL_HANDLE_STMT, st);
        return indicator == SQL_NULL_DATA ? QVariant() : QVariant(value);
    }
    case OdbcKind::Decimal:
    case OdbcKind::Money: {
        const QVariant text = readWideText(st, column);
        if (!text.isValid())
            return text;
        if (kind == OdbcKind::Money)
            return QVariant::fromValue(Currency::fromString(text.toString()));
        bool ok = false;
        const double value = text.toString().toDouble(&ok);
        // A text that does not parse as a number is returned as text rather than lost.
        return ok ? QVariant(value) : text;
    }
    case OdbcKind::DateTime: {
        SQL_TIMESTAMP_STRUCT ts{};
        rc = odbc().SQLGetData(st, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &indicator);
        check(rc, SQL_HANDLE_STMT, st);
        if (indicator == SQL_NULL_DATA)
            return QVariant();
        // Nanoseconds are cut down to milliseconds by integer division, so 123456789 gives 123 ms.
        return QDateTime(QDate(ts.year, ts.month, ts.day),
                         QTime(ts.hour, ts.minute, ts.second, int(ts.fraction / 1000000u)));
    }
    case OdbcKind::Binary:
        return readBinary(st, column);
    case OdbcKind::Text:
        break;
    }
    return readWideText(st, column);
}

// Accepts letters, digits and _ . @ # $ outside brackets, and inside brackets anything but [ ' and
// ;; every bracket must close: "[dbo].[my proc]" passes, "p;x" and "[dbo" do not.
bool isPlainProcedureName(const QString& name)
{
    if (name.isEmpty())
        return false;
    bool inBracket = false;
    for (const QChar c : name) {
        if (inBracket) {
            if (c == u']')
                inBracket = false;
            else if (c == u'[' || c == u'\'' || c == u';')
                return false;
        } else if (c == u'[') {
            inBracket = true;
        } else if (!(c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'@' || c == u'#'
                     || c == u'$')) {
            return false;
        }
    }
    return !inBracket;
}

} // namespace

// Each handle is stored in c as soon as it exists, so a throw at any later step lets c's
// destructor free what was made; connected_ stays false until the connection succeeds, so no
// disconnect is tried before then.
std::shared_ptr<OdbcConnection> OdbcConnection::open(const QString& connectionString)
{
    DateText::readLocalZoneOnce();
    std::shared_ptr<OdbcConnection> c(new OdbcConnection);
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(odbc().SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw AppError(ErrNo::SqlError, kOdbcSource, QStringLiteral("无法分配 ODBC 环境。"));
    c->env_ = env;
    // The ODBC version must be set on the environment before a connection handle is allocated from
    // it.
    check(odbc().SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, env);
    SQLHDBC dbc = SQL_NULL_HDBC;
    check(odbc().SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), SQL_HANDLE_ENV, env);
    c->dbc_ = dbc;
    // Login timeout in seconds, set before connecting, as it applies only to the connection
    // attempt.
    odbc().SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(30), 0);
    std::vector<SQLWCHAR> text = wide(connectionString);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT makes an incomplete string fail instead of opening a dialog.
    const SQLRETURN rc = odbc().SQLDriverConnectW(dbc, nullptr, text.data(), SQL_NTS, out,
                                           SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    // The completed string may hold the password: wipe both copies.
    std::fill(text.begin(), text.end(), 0);
    std::fill(std::begin(out), std::end(out), 0);
    check(rc, SQL_HANDLE_DBC, dbc);
    c->connected_ = true;
    return c;
}

// Handles are released child before parent: an open transaction rolled back, then disconnect, the
// connection handle, and the environment last.
OdbcConnection::~OdbcConnection()
{
    auto dbc = static_cast<SQLHDBC>(dbc_);
    if (dbc) {
        if (connected_) {
            if (depth_ > 0)
                odbc().SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            odbc().SQLDisconnect(dbc);
        }
        odbc().SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env_)
        odbc().SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
}

// Builds "EXEC name" followed by one marker per argument: "dbo.p" with 3 arguments gives "EXEC
// dbo.p ?,?,?".
QString OdbcConnection::procedureCallText(const QString& qualifiedName, int argCount)
{
    const QString name = qualifiedName.trimmed();
    // The name goes into the text as it stands, so only names that pass isPlainProcedureName() are
    // used; the error shows at most 100 characters of it.
    if (!isPlainProcedureName(name))
        throw AppError(ErrNo::InvalidProcedureCall, kOdbcSource,
                       QStringLiteral("无效的存储过程名：") + name.left(100));
    QStringList markers;
    for (int i = 0; i < argCount; ++i)
        markers.append(QStringLiteral("?"));
    return argCount == 0 ? QStringLiteral("EXEC ") + name
                         : QStringLiteral("EXEC ") + name + u' ' + markers.join(u',');
}

// The text that execute() sends for sql, chosen by the same three cases, without running it.
QString OdbcConnection::serverText(const QString& sql)
{
    if (auto call = CallText::recognise(sql)) {
        if (call->form == CallText::Form::Parenthesised)
            return procedureCallText(call->name, int(call->args.size()));
        return sql;
    }
    return SqlTranslator::rewriteOuterJoins(sql, SqlTranslator::JoinStyle::SqlServer);
}

Recordset OdbcConnection::execute(const QString& sql, const QVariantList& params)
{
    if (auto call = CallText::recognise(sql)) {
        if (call->form == CallText::Form::Parenthesised)
            return callProcedure(call->name, call->args);
        // A recognised call in any other form runs as written, without the join rewrite.
        return run(sql, params);
    }
    return run(SqlTranslator::rewriteOuterJoins(sql, SqlTranslator::JoinStyle::SqlServer), params);
}

Recordset OdbcConnection::callProcedure(const QString& qualifiedName, const QVariantList& args)
{
    return run(procedureCallText(qualifiedName, int(args.size())), args);
}

// Without parameters the text runs directly; with them it is prepared, each parameter bound into
// its own buffer, then executed.
Recordset OdbcConnection::run(const QString& sql, const QVariantList& params)
{
    auto dbc = static_cast<SQLHDBC>(dbc_);
    StatementHandle st;
    check(odbc().SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st.h), SQL_HANDLE_DBC, dbc);
    std::vector<SQLWCHAR> text = wide(sql);
    // Sized once before any binding, so the buffers never move while the driver holds their
    // addresses.
    std::vector<ParameterBuffer> buffers(size_t(params.size()));
    SQLRETURN rc = SQL_SUCCESS;
    if (params.isEmpty()) {
        rc = odbc().SQLExecDirectW(st.h, text.data(), SQL_NTS);
    } else {
        check(odbc().SQLPrepareW(st.h, text.data(), SQL_NTS), SQL_HANDLE_STMT, st.h);
        for (qsizetype i = 0; i < params.size(); ++i)
            bindParameter(st.h, SQLUSMALLINT(i + 1), params[i], buffers[size_t(i)]);
        rc = odbc().SQLExecute(st.h);
    }
    // SQL_NO_DATA is a success for a statement that affected no rows, and the result checks below
    // still run.
    if (rc != SQL_NO_DATA)
        check(rc, SQL_HANDLE_STMT, st.h);

    // The first result that has columns is the recordset; row counts and
    // messages before it (procedures without SET NOCOUNT) are passed over.
    SQLSMALLINT columns = 0;
    check(odbc().SQLNumResultCols(st.h, &columns), SQL_HANDLE_STMT, st.h);
    while (columns == 0) {
        rc = odbc().SQLMoreResults(st.h);
        // No result has columns: an empty Recordset.
        if (rc == SQL_NO_DATA)
            return Recordset();
        check(rc, SQL_HANDLE_STMT, st.h);
        check(odbc().SQLNumResultCols(st.h, &columns), SQL_HANDLE_STMT, st.h);
    }

    QStringList names;
    QList<SQLUSMALLINT> kept;
    QList<OdbcKind> kinds;
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
        SQLWCHAR name[256] = {};
        SQLSMALLINT nameLength = 0, dataType = 0, decimals = 0, nullable = 0;
        SQLULEN size = 0;
        check(odbc().SQLDescribeColW(st.h, c, name, SQLSMALLINT(std::size(name)), &nameLength, &dataType, &size,
                              &decimals, &nullable),
              SQL_HANDLE_STMT, st.h);
        // The name is clamped to the buffer, as nameLength is the full length even when the driver
        // cut it.
        const QString columnName = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                                      std::min<qsizetype>(nameLength, 255));
        // a.*, b.* may name a column twice; the first one is the field.
        const bool seen = std::any_of(names.begin(), names.end(), [&](const QString& n) {
            return n.compare(columnName, Qt::CaseInsensitive) == 0;
        });
        if (seen)
            continue;
        names.append(columnName);
        // kept holds the driver's 1-based column numbers of the fields, parallel to names and
        // kinds.
        kept.append(c);
        kinds.append(kindOf(dataType, decimals));
    }
    std::vector<std::vector<QVariant>> rows;
    while (true) {
        rc = odbc().SQLFetch(st.h);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, st.h);
        // SQLGetData reads columns in ascending order; skipped duplicates are
        // simply not read.
        std::vector<QVariant> row;
        row.reserve(size_t(kept.size()));
        for (qsizetype k = 0; k < kept.size(); ++k)
            row.push_back(readValue(st.h, kept[k], kinds[k]));
        rows.push_back(std::move(row));
    }
    // Later results are drained so that an error raised after the rows
    // still reaches the caller.
    while ((rc = odbc().SQLMoreResults(st.h)) != SQL_NO_DATA)
        check(rc, SQL_HANDLE_STMT, st.h);
    // The Recordset takes the rows by move.
    return Recordset(names, std::move(rows));
}

// ODBC passes the attribute value as a pointer-sized integer, hence the casts.
void OdbcConnection::setAutocommit(bool on)
{
    auto dbc = static_cast<SQLHDBC>(dbc_);
    const SQLRETURN rc = odbc().SQLSetConnectAttr(
        dbc, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
    check(rc, SQL_HANDLE_DBC, dbc);
}

// Only the outermost begin switches autocommit off; inner ones only count, with no savepoint of
// their own.
void OdbcConnection::beginTransaction()
{
    if (depth_ == 0)
        setAutocommit(false);
    ++depth_;
}

// An inner commit only lowers the count; the outermost one commits all the work and turns
// autocommit back on.
void OdbcConnection::commit()
{
    if (depth_ == 0)
        throw AppError(ErrNo::SqlError, kOdbcSource, QStringLiteral("COMMIT 没有对应的 BEGIN TRANSACTION。"));
    if (depth_ == 1) {
        auto dbc = static_cast<SQLHDBC>(dbc_);
        check(odbc().SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT), SQL_HANDLE_DBC, dbc);
        setAutocommit(true);
    }
    --depth_;
}

// A rollback at any depth undoes the whole transaction and resets the count to zero; with no
// transaction it does nothing, where commit() throws.
void OdbcConnection::rollback()
{
    if (depth_ == 0)
        return;
    depth_ = 0;
    auto dbc = static_cast<SQLHDBC>(dbc_);
    const SQLRETURN rc = odbc().SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    // Autocommit is restored before the rollback's result is checked, so a failed rollback still
    // leaves the connection in autocommit mode.
    setAutocommit(true);
    check(rc, SQL_HANDLE_DBC, dbc);
}

bool OdbcConnection::inTransaction() const { return depth_ > 0; }
