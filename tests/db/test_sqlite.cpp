#include "db/Connection.h"
#include "db/DateText.h"
#include "db/HisText.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "platform/AppError.h"
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"
#include "platform/VbValue.h"
#include "support/Utf8.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList column(Recordset rs, const char* name)
{
    QStringList out;
    for (; !rs.Eof(); rs.MoveNext())
        out << rs.Fields(u8(name)).Text();
    return out;
}

class Store : public ::testing::Test
{
protected:
    void SetUp() override { db = SqliteConnection::openInMemory(); }
    std::shared_ptr<SqliteConnection> db;

    // Three rows with a column of every kind, one of them all nulls, and the
    // query (parameter 8) that reads them with literal columns besides.
    QString rowsOfEveryKind()
    {
        db->execute(u8("CREATE TABLE ordadm.t (s TEXT COLLATE HISTEXT, i INTEGER, r REAL, m MONEY, d DATETIME)"));
        db->execute(u8("INSERT INTO ordadm.dbo.t VALUES (?, ?, ?, ?, ?), (NULL, NULL, NULL, NULL, NULL), "
                       "('  x ', 'a', '', 1.25, '2024-01-02 03:04:05')"),
                    {u8("张三"), 7, 0.5, QVariant::fromValue(Currency::fromRaw(123456789)),
                     QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9))});
        return u8("select s, i, r, m, d, 'x' as lit, 1.5 as f, null as z from ordadm.dbo.t where i is null or i <> ?");
    }
};

TEST_F(Store, ValuesComeBackByDeclaredType)
{
    db->execute(u8("CREATE TABLE ordadm.t (s TEXT COLLATE HISTEXT, i INTEGER, si SMALLINT, n NUMERIC(12,4), "
                   "r REAL, m MONEY, d DATETIME, e TEXT)"));
    db->execute(u8("INSERT INTO ordadm.dbo.t VALUES (?, ?, ?, ?, ?, ?, ?, NULL)"),
                {u8("张三"), 7, 3, 2, 0.5, QVariant::fromValue(Currency::fromRaw(123456789)),
                 QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9))});
    db->execute(u8("INSERT INTO ordadm.t (m) VALUES (?)"), {0.1 + 0.2});
    Recordset rs = db->execute(u8("select s, i, si, n, r, m, d, e, count(*) over () as c, 'x' as lit, 1.5 as f "
                                  "from ordadm.dbo.t order by m desc"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Fields(u8("s")).Value(), QVariant(u8("张三")));
    EXPECT_EQ(rs.Fields(u8("i")).Value().typeId(), QMetaType::LongLong);
    EXPECT_EQ(rs.Fields(u8("si")).Value(), QVariant(qlonglong(3)));
    EXPECT_EQ(rs.Fields(u8("n")).Value(), QVariant(2.0));  // a whole number in a NUMERIC column
    EXPECT_EQ(rs.Fields(u8("r")).Value(), QVariant(0.5));
    EXPECT_EQ(rs.Fields(u8("m")).Value().value<Currency>(), Currency::fromRaw(123456789));
    EXPECT_EQ(rs.Fields(u8("d")).Value(), QVariant(QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9))));
    EXPECT_FALSE(rs.Fields(u8("e")).Value().isValid());
    EXPECT_EQ(rs.Fields(u8("c")).Value(), QVariant(qlonglong(2)));
    EXPECT_EQ(rs.Fields(u8("lit")).Value(), QVariant(u8("x")));
    EXPECT_EQ(rs.Fields(u8("f")).Value(), QVariant(1.5));
    rs.MoveNext();
    // A float sum stored as money reads back as the exact four-decimal amount.
    EXPECT_EQ(rs.Fields(u8("m")).Cur(), Currency::fromRaw(3000));
}

// Stored dates are local wall time. Reading the zone once must give every
// date exactly the QDateTime that building it from date and time gave when
// the C library looked the zone up per value: around the DST changes (the
// gap, the repeated hour), around midnight, before 1970 and past 2038.
TEST(LocalZone, DatesReadAsTheZoneLookupPerValueGaveThem)
{
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const char* const texts[] = {
        "2024-03-30 23:59:59", "2024-03-31 00:00:00", "2024-03-31 01:59:59", "2024-03-31 02:00:00",
        "2024-03-31 02:30:00", "2024-03-31 03:00:00", "2024-10-27 01:59:59", "2024-10-27 02:30:00",
        "2024-10-27 03:00:00", "2024-03-10 02:30:00", "2024-11-03 01:30:00", "2024-11-03 00:00:00",
        "1965-06-01 12:00:00", "1900-01-01 00:00:00", "2040-07-01 23:59:59", "2040-10-28 02:30:00"};
    // nullptr: TZ unset, the system's /etc/localtime.
    for (const char* zone : {static_cast<const char*>(nullptr), "Europe/Berlin", "America/New_York"}) {
        SCOPED_TRACE(zone ? zone : "TZ unset");
        if (zone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
        QList<QDateTime> before;
        for (const char* text : texts) {
            const QString t = QString::fromLatin1(text);
            before << QDateTime(QDate::fromString(t.left(10), Qt::ISODate),
                                QTime::fromString(t.mid(11), Qt::ISODate));
        }
        auto db = SqliteConnection::openInMemory();
        EXPECT_EQ(qgetenv("TZ"), zone ? QByteArray(zone) : QByteArray(":/etc/localtime"));
        db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, d DATETIME)"));
        for (int i = 0; i < int(std::size(texts)); ++i)
            db->execute(u8("INSERT INTO ordadm.t VALUES (?, '%1')").arg(QString::fromLatin1(texts[i])), {i});
        Recordset rs = db->execute(u8("select d from ordadm.t order by n"));
        const QDateTime probe(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
        for (int i = 0; i < int(std::size(texts)); ++i, rs.MoveNext()) {
            SCOPED_TRACE(texts[i]);
            const QDateTime old = before[i];
            const QVariant value = rs.Fields(u8("d")).Value();
            ASSERT_EQ(value.typeId(), QMetaType::QDateTime);
            const QDateTime now = value.toDateTime();
            EXPECT_EQ(now, old);
            EXPECT_EQ(now.isValid(), old.isValid());
            EXPECT_EQ(now.date(), old.date());
            EXPECT_EQ(now.time(), old.time());
            EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
            EXPECT_EQ(now.offsetFromUtc(), old.offsetFromUtc());
            EXPECT_EQ(now.isDaylightTime(), old.isDaylightTime());
            EXPECT_EQ(now.toMSecsSinceEpoch(), old.toMSecsSinceEpoch());
            EXPECT_EQ(now.toString(Qt::ISODate), old.toString(Qt::ISODate));
            EXPECT_EQ(now.secsTo(probe), old.secsTo(probe));
            EXPECT_EQ(now.addSecs(3600), old.addSecs(3600));
            EXPECT_EQ(now.addDays(1).toString(Qt::ISODate), old.addDays(1).toString(Qt::ISODate));
        }
    }
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
}

// Sets TZ for a test's span and puts it back after.
class ZoneForTest
{
public:
    ZoneForTest() : saved_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {}
    ~ZoneForTest()
    {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    void set(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray saved_;
    bool had_;
};

// What a reader can see of a date-time.
std::string everything(const QDateTime& d)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(d.isValid())
        .arg(d.date().toString(Qt::ISODate), d.time().toString(Qt::ISODate))
        .arg(int(d.timeSpec()))
        .arg(d.offsetFromUtc())
        .arg(d.isDaylightTime())
        .arg(d.toMSecsSinceEpoch())
        .arg(d.toString(Qt::ISODate))
        .toStdString();
}

// A connection keeps the local date-times it read for the next read. What a
// later read gives must still be what building the value from its date and
// time gives, also after TZ changed under the same connection.
TEST(LocalZone, DatesReadAgainAreBuiltAsInTheZoneOfTheRead)
{
    ZoneForTest zone;
    zone.set("Europe/Berlin");
    const char* const texts[] = {"2024-03-30 23:59:59", "2024-03-31 00:00:00", "2024-03-31 01:59:59",
                                 "2024-03-31 02:30:00", "2024-03-31 03:00:00", "2024-10-27 02:30:00",
                                 "2024-10-27 03:00:00", "2024-03-10 02:30:00", "2024-11-03 01:30:00",
                                 "2024-11-03 00:00:00", "1965-06-01 12:00:00", "2040-07-01 23:59:59"};
    auto db = SqliteConnection::openInMemory();
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, d DATETIME)"));
    for (int i = 0; i < int(std::size(texts)); ++i)
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, '%1')").arg(QString::fromLatin1(texts[i])), {i});
    // Each zone twice: the first read builds the values, the second finds them kept.
    for (const char* tz : {"Europe/Berlin", "Europe/Berlin", "America/New_York", "America/New_York",
                           "Europe/Berlin", "Asia/Shanghai"}) {
        SCOPED_TRACE(tz);
        zone.set(tz);
        Recordset rs = db->execute(u8("select d from ordadm.t order by n"));
        for (const char* text : texts) {
            SCOPED_TRACE(text);
            const QString t = QString::fromLatin1(text);
            const QDateTime old(QDate::fromString(t.left(10), Qt::ISODate), QTime::fromString(t.mid(11), Qt::ISODate));
            EXPECT_EQ(everything(rs.Fields(u8("d")).Value().toDateTime()), everything(old));
            rs.MoveNext();
        }
    }
}

// A day's times are made from its first second where the day keeps one
// offset. Every one must still be what Qt builds for its date and time: at
// both ends of a day, on the days beside a change of the clocks and on the
// change itself (its gap, its repeated hour), also a change of a zone's
// standard offset (no daylight saving on either side), in zones whose
// offset or change is in half hours, before 1970 and past 2038. The values are built
// first, in the order they are read, so that a repeated hour meets mktime
// after the same call as in the read (a day's times come in order from its
// first second).
TEST(LocalZone, EveryTimeOfADayIsWhatQtBuildsForIt)
{
    ZoneForTest zone;
    const char* const days[] = {"1965-06-01", "1969-12-31", "1970-01-01", "2024-02-29", "2024-03-09",
                                "2024-03-10", "2024-03-11", "2024-03-30", "2024-03-31", "2024-04-01",
                                "2024-04-06", "2024-04-07", "2024-10-05", "2024-10-06", "2024-10-26",
                                "2024-10-27", "2024-10-28", "2024-11-03", "2038-01-19", "2040-10-28",
                                "2014-10-26", "2016-05-01"};
    const char* const times[] = {"00:00:00", "00:00:01", "01:29:59", "01:30:00", "01:59:59", "02:00:00",
                                 "02:30:00", "03:00:00", "12:34:56", "23:59:58", "23:59:59"};
    for (const char* tz : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata",
                           "Europe/Moscow", "America/Caracas", "UTC"}) {
        SCOPED_TRACE(tz);
        zone.set(tz);
        QStringList texts;
        for (const char* day : days)
            for (const char* time : times)
                texts << QStringLiteral("%1 %2").arg(QLatin1String(day), QLatin1String(time));
        QList<QDateTime> built;
        for (const QString& t : texts)
            built << QDateTime(QDate::fromString(t.left(10), Qt::ISODate), QTime::fromString(t.mid(11), Qt::ISODate));
        auto db = SqliteConnection::openInMemory();
        db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, d DATETIME)"));
        for (int i = 0; i < texts.size(); ++i)
            db->execute(u8("INSERT INTO ordadm.t VALUES (?, '%1')").arg(texts[i]), {i});
        // Twice: the second read finds the days it met in the first.
        for (int read = 0; read < 2; ++read) {
            Recordset rs = db->execute(u8("select d from ordadm.t order by n"));
            QList<QDateTime> got;
            for (; !rs.Eof(); rs.MoveNext())
                got << rs.Fields(u8("d")).Value().toDateTime();
            ASSERT_EQ(got.size(), built.size());
            for (int i = 0; i < texts.size(); ++i) {
                SCOPED_TRACE(texts[i].toStdString());
                EXPECT_EQ(got[i], built[i]);
                EXPECT_EQ(everything(got[i]), everything(built[i]));
                EXPECT_EQ(got[i].addSecs(3600), built[i].addSecs(3600));
                EXPECT_EQ(everything(got[i].addDays(1)), everything(built[i].addDays(1)));
            }
        }
    }
}

// A connection shares the texts it read with later reads of the same bytes.
// Every cell must still read as its own stored text: more distinct texts than
// the connection keeps (so they displace each other), texts that differ only
// in case or trailing blanks, the empty text beside Null, long texts, and
// the same texts read again in the other order and from another column.
TEST_F(Store, TextsReadAgainAreEachTheirOwn)
{
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT COLLATE HISTEXT, e TEXT)"));
    QList<QVariant> expected;
    for (int i = 0; i < 10000; ++i)
        expected << QVariant(u8("项%1").arg(i));
    for (const char* text : {"abc", "ABC", "abc ", "abc", "", "张三", "张三 "})
        expected << QVariant(u8(text));
    expected << QVariant() << QVariant(u8("")) << QVariant(QString(100, u'长')) << QVariant(QString(100, u'长') + u'x')
             << QVariant(QString(100, u'长'));
    Transaction t(*db);
    for (int i = 0; i < expected.size(); ++i)
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?, ?)"), {i, expected[i], expected[i]});
    t.commit();
    auto check = [&](const char* sql, const char* field, bool descending) {
        SCOPED_TRACE(sql);
        Recordset rs = db->execute(u8(sql));
        ASSERT_EQ(rs.RecordCount(), expected.size());
        for (qsizetype r = 0; r < expected.size(); ++r, rs.MoveNext()) {
            const QVariant& want = expected[descending ? expected.size() - 1 - r : r];
            const QVariant got = rs.Fields(u8(field)).Value();
            ASSERT_EQ(got.isValid(), want.isValid()) << r;
            if (!want.isValid())
                continue;
            ASSERT_EQ(got.typeId(), QMetaType::QString) << r;
            ASSERT_EQ(got.toString(), want.toString()) << r;
            const QByteArray stored = want.toString().toUtf8();
            ASSERT_EQ(got.toString().isNull(), QString::fromUtf8(stored.constData(), stored.size()).isNull()) << r;
        }
    };
    check("select s from ordadm.t order by n", "s", false);
    check("select s from ordadm.t order by n desc", "s", true);
    check("select e from ordadm.t order by n", "e", false);
}

// Each row of a text column reads as its stored bytes decode (longer and
// shorter than the row before, Chinese after ASCII, a leading byte-order
// mark, malformed bytes, the empty text, Null between), and a text a reader
// keeps from a row (as a grid keeps its cells; here every third row's) stays
// that row's text while the next rows are read.
TEST_F(Store, EachRowsTextReadsAsStoredAndStaysSoWhileTheNextRowsAreRead)
{
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT)"));
    // SQL literals, written past the connection's own checks.
    const char* const cells[] = {"'长期医嘱二十三号床'", "'X1'", "'检验项目00012'", "''", "NULL", "'C0001'",
                                 "CAST(X'EFBBBF616263' AS TEXT)", "CAST(X'61C328' AS TEXT)", "'abcdefghijklmnopqrstuvwxyz0123'",
                                 "'内'", "CAST(X'EFBBBFE58685' AS TEXT)", "'一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十'"};
    int n = 0;
    // A hundred texts all different (names, codes), then the cells above.
    for (; n < 100; ++n)
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?)"), {n, u8("项%1").arg(n)});
    for (int round = 0; round < 3; ++round)
        for (const char* cell : cells) {
            const QByteArray sql = "INSERT INTO ordadm.t VALUES (" + QByteArray::number(n++) + ", " + cell + ")";
            ASSERT_EQ(sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << cell;
        }
    // What each row's bytes decode to, Null as an invalid value.
    QList<QVariant> expected;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db->handle(), "select s from ordadm.t order by n", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
        expected << (sqlite3_column_type(st, 0) == SQLITE_NULL
                         ? QVariant()
                         : QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                                      sqlite3_column_bytes(st, 0))));
    sqlite3_finalize(st);
    ASSERT_EQ(expected.size(), n);
    Recordset rs = db->execute(u8("select s from ordadm.t order by n"));
    std::map<int, QVariant> kept;
    int r = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++r) {
        const QVariant& got = rs.Fields(u8("s")).Value();
        ASSERT_EQ(got.isValid(), expected[r].isValid()) << r;
        if (got.isValid()) {
            ASSERT_EQ(got.typeId(), QMetaType::QString) << r;
            ASSERT_EQ(got.toString(), expected[r].toString()) << r;
        }
        if (r % 3 == 0)
            kept[r] = got;
    }
    ASSERT_EQ(r, expected.size());
    for (const auto& [row, text] : kept)
        EXPECT_EQ(text.toString(), expected[row].toString()) << row;
}

// A reader that writes to a text it read (as an editable grid does) changes
// its own copy only, not the set's other rows holding the same text nor what
// the next read gives.
TEST_F(Store, TextsWrittenToByTheirReaderStayAsStoredElsewhere)
{
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT)"));
    for (int i = 0; i < 3; ++i)
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?)"), {i, u8("内科")});
    Recordset rs = db->execute(u8("select s from ordadm.t order by n"));
    QString first = rs.Fields(u8("s")).Text();
    first[0] = u'外';
    first += u8("二");
    rs.MoveNext();
    EXPECT_EQ(rs.Fields(u8("s")).Text(), u8("内科"));
    EXPECT_EQ(first, u8("外科二"));
    EXPECT_EQ(column(db->execute(u8("select s from ordadm.t order by n")), "s"),
              QStringList(3, u8("内科")));
}

// Texts of every length that differ in one byte only, at any place (the
// first, the middle, the last of a word, the end), each read as its own, the
// first time and again.
TEST_F(Store, TextsDifferingInOneByteAreEachTheirOwn)
{
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT)"));
    QStringList expected;
    for (int length = 1; length <= 70; ++length) {
        expected << QString(length, u'a');
        for (int at = 0; at < length; ++at) {
            QString text(length, u'a');
            text[at] = u'b';
            expected << text;
        }
    }
    Transaction t(*db);
    for (int i = 0; i < expected.size(); ++i)
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?)"), {i, expected[i]});
    t.commit();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_EQ(column(db->execute(u8("select s from ordadm.t order by n")), "s"), expected);
    }
}

// Rows read a text's stored bytes as UTF-8 where the store keeps UTF-8; a
// store made elsewhere in UTF-16 still reads its texts (sorted, so SQLite
// hands them over from its sorter, and empty beside Null) as they are.
TEST(StoreEncoding, AUtf16StoreReadsItsTexts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QDir(dir.path()).filePath(u8("main.db")).toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA encoding = 'UTF-16le'; CREATE TABLE x (a); DROP TABLE x;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    auto db = SqliteConnection::open(dir.path());
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT, d DATETIME)"));
    const QList<QVariant> texts = {u8("护士站"), u8("abc"), u8(""), QVariant(), u8("长期医嘱 x")};
    for (int i = 0; i < texts.size(); ++i)
        db->execute(u8("INSERT INTO ordadm.t VALUES (?, ?, '2024-03-31 02:30:00')"), {i, texts[i]});
    Recordset rs = db->execute(u8("select s, d from ordadm.t order by n desc"));
    for (qsizetype i = texts.size() - 1; i >= 0; --i, rs.MoveNext()) {
        SCOPED_TRACE(i);
        const QVariant& got = rs.Fields(u8("S")).Value();
        EXPECT_EQ(got.isValid(), texts[i].isValid());
        EXPECT_EQ(got.toString(), texts[i].toString());
        EXPECT_EQ(rs.Fields(u8("d")).Date(), DateText::parse(u8("2024-03-31 02:30:00")).value());
    }
}

TEST_F(Store, TextComparesWithoutCaseAndTrailingBlanks)
{
    db->execute(u8("CREATE TABLE hiscomm.t (k INTEGER, s TEXT COLLATE HISTEXT)"));
    db->execute(u8("INSERT INTO hiscomm.t VALUES (1, 'abc'), (2, 'ABC  '), (3, 'Äpfel'), (4, 'äPFEL '), "
                   "(5, 'b'), (6, '护士'), (7, 'abc x'), (8, ' abc'), (9, '50%'), (10, '5_0')"));
    struct Case
    {
        const char* where;
        QStringList keys;
    } cases[] = {
        {"s = 'Abc'", {"1", "2"}},
        {"s = 'abc   '", {"1", "2"}},
        {"s = 'ÄPFEL'", {"3", "4"}},
        {"s = '护士 '", {"6"}},
        {"s in ('B', 'X')", {"5"}},
        {"s like 'AB%'", {"1", "2", "7"}},
        {"s like 'äp_el'", {"3", "4"}},     // trailing blanks of the value do not count
        {"s like 'abc '", {}},              // those of the pattern do
        {"s like '%士'", {"6"}},
        {"s like 'a%c'", {"1", "2"}},       // a run given back to match the end
        {"s like '%b%c%'", {"1", "2", "7", "8"}},
        {"'ABC' like s", {"1"}},            // a pattern that changes from row to row
        {"s like '5_0'", {"10"}},
        {"s like '50!%' escape '!'", {"9"}},
        {"s like '5!_0' escape '!'", {"10"}},
        {"s like '50！%' escape '！'", {"9"}},   // an escape beyond ASCII
        {"s like '50!%%' escape (case when k < 9 then '#' else '!' end)", {"9"}},  // an escape that changes
        {"s like 'a%' escape null", {}},
        {"s > 'abc' and s < 'b'", {"7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(column(db->execute(u8("select k from hiscomm.t where %1 order by k").arg(u8(c.where))), "k"),
                  c.keys);
    }
    EXPECT_EQ(column(db->execute(u8("select s from hiscomm.t where k in (1, 5, 3) order by s")), "s"),
              (QStringList{u8("abc"), u8("b"), u8("Äpfel")}));
    EXPECT_EQ(db->execute(u8("select s from hiscomm.t group by s")).RecordCount(), 8);
    EXPECT_THROW(db->execute(u8("select k from hiscomm.t where s like 'a%' escape '!!'")), AppError);
}

// The pinyin lookups' matching functions stand for LIKE with a literal
// text: begins with (text%) and holds (%text%), escaped.
TEST_F(Store, TextMatchingFunctionsAnswerAsLikeDoes)
{
    db->execute(u8("CREATE TABLE hiscomm.t (k INTEGER, s TEXT COLLATE HISTEXT)"));
    db->execute(u8("INSERT INTO hiscomm.t VALUES (1, 'abc'), (2, 'ABC  '), (3, 'Äpfel'), (4, 'äPFEL '), "
                   "(5, 'b'), (6, '护士长'), (7, 'abc x'), (8, ' abc'), (9, '50%_[a]'), (10, 'ΣΑΣ'), "
                   "(11, 'ＡＢ'), (12, null), (13, ''), (14, 'a\\b'), (15, '治疗项目Zlxm10'), (16, '\u212Aſx'),"
                   "(17, '治疗zl治疗ZLX')"));
    for (const char* text : {"a", "A", "abc", "ABC", "bc", "c x", "x", "äp", "PFEL", "护士", "士", "长",
                             "%", "_", "[a]", "0%_", "σας", "Σ", "ａｂ", "Ａ", "\\", "a\\b", "abcd", "护士长啊",
                             "zlx", "ZLXM1", "m10", "k", "K", "ks", "sx", "S", "zlx治"}) {
        SCOPED_TRACE(text);
        QString escaped;
        for (const QChar c : u8(text)) {
            if (QStringLiteral("\\%_[").contains(c))
                escaped += QLatin1Char('\\');
            escaped += c;
        }
        for (const auto& [function, pattern] :
             {std::pair{"histext_starts", escaped + '%'}, std::pair{"histext_contains", '%' + escaped + '%'}}) {
            EXPECT_EQ(column(db->execute(u8("select k from hiscomm.t where %1(s, ?) order by k").arg(u8(function)),
                             {u8(text)}), "k"),
                      column(db->execute(u8("select k from hiscomm.t where s like ? escape '\\' order by k"),
                                         {pattern}), "k"))
                << function;
        }
        // The lookups' one call a row: the first two values from the start,
        // the third anywhere.
        EXPECT_EQ(column(db->execute(u8("select k from hiscomm.t where histext_lookup(substr(s, 3), substr(s, 2), s, ?)"
                                        " order by k"),
                                     {u8(text)}),
                         "k"),
                  column(db->execute(u8("select k from hiscomm.t where substr(s, 3) like ? escape '\\'"
                                        " or substr(s, 2) like ? escape '\\' or s like ? escape '\\' order by k"),
                                     {escaped + '%', escaped + '%', '%' + escaped + '%'}),
                         "k"));
        EXPECT_EQ(column(db->execute(u8("select k from hiscomm.t where histext_lookup(s, null, null, ?) order by k"),
                                     {u8(text)}),
                         "k"),
                  column(db->execute(u8("select k from hiscomm.t where s like ? escape '\\' order by k"),
                                     {escaped + '%'}),
                         "k"));
    }
}

// Each storage class in each declared type comes back as that type's
// conversion gives it: numbers in a text column as their text, whole numbers
// in a real column as a double, anything in a money column as an amount.
TEST_F(Store, EveryStoredKindInEveryDeclaredTypeReadsAsItsTypeGivesIt)
{
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT, i INTEGER, r REAL, x NUMERIC(12,4), m MONEY, "
                   "d DATETIME, b BLOB, u)"));
    // The stored values, each put into every column as SQLite keeps it.
    const char* const stored[] = {"7", "2.5", "'2.5'", "'abc'", "NULL", "X'6162'", "-9007199254740993"};
    for (int i = 0; i < int(std::size(stored)); ++i) {
        const QByteArray v = stored[i];
        const QByteArray sql = "INSERT INTO ordadm.t VALUES (" + QByteArray::number(i) + ", " + v + ", " + v + ", " + v
                               + ", " + v + ", " + v + ", " + v + ", " + v + ", " + v + ")";
        ASSERT_EQ(sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << stored[i];
    }
    const QVariant amount25 = QVariant::fromValue(Currency::fromRaw(25000));
    // Column by column: s i r x m d b u.
    const std::vector<std::vector<QVariant>> expected = {
        {u8("7"), qlonglong(7), 7.0, 7.0, QVariant::fromValue(Currency(7)), qlonglong(7), qlonglong(7), qlonglong(7)},
        {u8("2.5"), 2.5, 2.5, 2.5, amount25, 2.5, 2.5, 2.5},
        // A numeric text becomes a number where the column's affinity is numeric.
        {u8("2.5"), 2.5, 2.5, 2.5, amount25, 2.5, u8("2.5"), u8("2.5")},
        {u8("abc"), u8("abc"), u8("abc"), u8("abc"), u8("abc"), u8("abc"), u8("abc"), u8("abc")},
        {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
        {u8("ab"), QByteArray("ab"), QByteArray("ab"), QByteArray("ab"), QByteArray("ab"), QByteArray("ab"),
         QByteArray("ab"), QByteArray("ab")},
        {u8("-9007199254740993"), qlonglong(-9007199254740993LL), -9007199254740992.0, -9007199254740992.0,
         QVariant(qlonglong(-9007199254740993LL)), qlonglong(-9007199254740993LL), qlonglong(-9007199254740993LL),
         qlonglong(-9007199254740993LL)},
    };
    Recordset rs = db->execute(u8("select s, i, r, x, m, d, b, u from ordadm.t order by n"));
    ASSERT_EQ(rs.RecordCount(), qint64(std::size(stored)));
    for (size_t r = 0; r < expected.size(); ++r, rs.MoveNext()) {
        for (int c = 0; c < 8; ++c) {
            SCOPED_TRACE(std::string(stored[r]) + " in " + rs.FieldName(c).toStdString());
            const QVariant got = rs.Fields(c).Value();
            const QVariant& want = expected[r][size_t(c)];
            ASSERT_EQ(got.typeId(), want.typeId());
            if (want.typeId() == qMetaTypeId<Currency>())
                EXPECT_EQ(got.value<Currency>(), want.value<Currency>());
            else
                EXPECT_EQ(got, want);
        }
    }
}

// Rows read as texts give what the recordset's values give as texts (an
// amount as its decimals, also where a union leaves the column's type to its
// first part), a null as none; from the store's own reader and from the
// general one other connections use.
TEST_F(Store, RowsReadAsTextsAreTheTextsOfTheValues)
{
    const struct {
        QString sql;
        QVariantList params;
        int columns;
    } cases[] = {
        {rowsOfEveryKind(), {8}, 8},
        {u8("select m from ordadm.t where i = 7 union all select m from ordadm.t where s = '  x '"), {}, 1},
    };
    using Row = QList<std::pair<QString, bool>>;  // the text, and whether it was none
    const auto readTexts = [&](const auto& c) {
        std::vector<Row> read;
        eachTextRow(*db, c.sql, c.params, c.columns, [&](RowTexts texts) {
            Row row;
            for (int k = 0; k < c.columns; ++k)
                row << std::pair(texts[size_t(k)].value_or(QString()), !texts[size_t(k)].has_value());
            read.push_back(row);
        });
        return read;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        // A statement's first run is read as a set, the next from the
        // statement the store keeps.
        const std::vector<Row> first = readTexts(c);
        std::vector<Row> expected;
        const Recordset rs = db->execute(c.sql, c.params);
        for (qint64 i = 0; i < rs.rowCountUnfiltered(); ++i) {
            Row row;
            for (int k = 0; k < c.columns; ++k) {
                const QVariant& v = rs.rowValues(i)[size_t(k)];
                row << std::pair(v.isNull() ? QString() : valueText(v), v.isNull());
            }
            expected.push_back(row);
        }
        EXPECT_EQ(first, expected);
        EXPECT_EQ(readTexts(c), expected);
    }
    ASSERT_EQ(db->execute(cases[1].sql).RecordCount(), 2);
    const Recordset amounts = db->execute(cases[1].sql);
    EXPECT_EQ(valueText(amounts.rowValues(0)[0]), "12345.6789");
    EXPECT_EQ(valueText(amounts.rowValues(1)[0]), "1.25");
    EXPECT_TRUE(db->execute(cases[0].sql, {8}).rowValues(1)[0].isNull());
}

// Rows handed over cell by cell give what the recordset gives, value and
// type, read by the general reader (as a set) and by the store's own on a
// text's first run and on the next (both from the statement it keeps):
// every stored kind in every declared type, and
// dates at midnight and around the changes to and from summer time, texts
// and dates repeating the row above or its day, or the day of a row before
// that, with times valid and not. A typed reader answers only with that
// value, and a reader that takes the typed one, else converts the value,
// gives what converting the value gives, or fails as converting it fails.
TEST_F(Store, RowsReadCellByCellAreTheRecordsetsValues)
{
    ZoneForTest zone;
    zone.set("Europe/Berlin");
    db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, s TEXT, i INTEGER, r REAL, m MONEY, d DATETIME, u)"));
    const char* const stored[] = {"7", "2.5", "'2.5'", "'abc'", "NULL", "X'6162'", "-9007199254740993",
                                  "9223372036854775807", "'12.5'", "'2024-03-31 01:59:59'",
                                  "'2024-03-31 02:30:00'", "'2024-10-27 02:30:00'", "'2024-03-04 23:59:59'",
                                  "'2024-03-05 00:00:00'", "'2024-03-05 00:00:00'", "'2024-03-05 08:05:09'",
                                  "'2024-03-05 08:65:00'", "'2024-03-05 18:30:00'", "'2024-3-5 8:05'",
                                  "'2024-3-5 8:05'", "'2024-02-30 10:00:00'",
                                  // days taking turns (an order's stop and the zero date of one not
                                  // stopped), a day with a change of the clocks and a third day between
                                  "'1899-12-30 00:00:00'", "'2024-03-05 09:00:00'", "'1899-12-30 00:00:00'",
                                  "'2024-03-05 09:30:00'", "'2024-03-31 02:30:00'", "'2024-03-05 09:30:00'",
                                  "'1899-12-30 12:00:00'", "'2024-03-06 09:30:00'", "'2024-03-05 10:00:00'",
                                  "'1899-12-30 13:00:00'", "'2024-03-05 10:61:00'", "'2024-03-05 10:00:00'",
                                  // a kept day's times, each byte just off a digit or a colon
                                  "'2024-03-05 09:3/:00'", "'2024-03-05 09:3::00'", "'2024-03-05 24:00:00'",
                                  "'2024-03-05 23:59:60'", "'2024-03-05 23:59:59'", "'2024-03-05 09.30:00'",
                                  "'2024-03-05 09:30;00'", "'2024-03-05 /9:30:00'", "'2024-03-05 1é:00:0'",
                                  "'2024-03-05 00:00:00'", "'2024-03-05 19:09:0:'",
                                  "'张三'", "'张三'", "'abc'",
                                  // long texts, shorter and longer in turn
                                  "'药药药药药药药药药药药药药药药药药药药药药药药药药药药药药药'", "'护理护理护理护理护理护理护理护理护理护理护理护理'", "'长期医嘱长期医嘱长期医嘱长期医嘱长期医嘱长期医嘱长期医嘱长期医嘱长期医嘱长期医嘱'", "''",
                                  // malformed UTF-8, a number past the amounts' range, texts of amounts
                                  "CAST(X'41E5BC' AS TEXT)", "1e300", "'-3'", "' 12.5 '", "'1e300'"};
    for (int i = 0; i < int(std::size(stored)); ++i) {
        const QByteArray v = stored[i];
        const QByteArray sql = "INSERT INTO ordadm.t VALUES (" + QByteArray::number(i) + ", " + v + ", " + v + ", " + v
                               + ", " + v + ", " + v + ", " + v + ")";
        ASSERT_EQ(sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << stored[i];
    }
    const QString sql = u8("select s, i, r, m, d, u as U, n from ordadm.dbo.t where n >= ? order by n");
    auto same = [](const QVariant& got, const QVariant& want) {
        if (got.typeId() != want.typeId())
            return false;
        if (want.typeId() == qMetaTypeId<Currency>())
            return got.value<Currency>() == want.value<Currency>();
        if (want.typeId() == QMetaType::QDateTime)
            return got == want && got.toDateTime().offsetFromUtc() == want.toDateTime().offsetFromUtc();
        return got == want;
    };
    // What each typed reader answers, as the value it would stand for.
    auto typed = [](RowCells& cells, int c) {
        std::vector<QVariant> answers;
        QString text;
        Currency amount;
        qlonglong n = 0;
        if (cells.text(c, text))
            answers.push_back(text);
        if (cells.money(c, amount))
            answers.push_back(QVariant::fromValue(amount));
        if (cells.integer(c, n))
            answers.push_back(n);
        if (double d = 0; cells.real(c, d))
            answers.push_back(d);
        return answers;
    };
    // A reader's answer beside the conversion's: the same value or the same
    // failure.
    auto alike = [](auto read, auto converted) {
        std::optional<decltype(read())> got, want;
        std::optional<qint32> gotError, wantError;
        try {
            got = read();
        } catch (const AppError& e) {
            gotError = e.Number;
        }
        try {
            want = converted();
        } catch (const AppError& e) {
            wantError = e.Number;
        }
        EXPECT_EQ(gotError, wantError);
        EXPECT_TRUE(got == want);
    };
    {
        const Recordset rs = db->execute(sql, {0});
        // The same query in a text the store has not met: its first run too is
        // read from the statement the store keeps.
        const QString fresh = sql + u8(" ");
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run == 0 ? "read as a set" : run == 1 ? "first run, kept statement" : "kept statement");
            QStringList names;
            qint64 r = 0;
            const std::function<void(const FieldNames&)> fields = [&](const FieldNames& given) { names = given.names(); };
            const std::function<void(RowCells&)> row =
                [&](RowCells& cells) {
                    ASSERT_LT(r, rs.rowCountUnfiltered());
                    const std::vector<QVariant>& want = rs.rowValues(r);
                    for (int c = 0; c < int(want.size()); ++c) {
                        SCOPED_TRACE(std::string(stored[r]) + " in " + rs.FieldName(c).toStdString());
                        // The typed readers before and after the value, which
                        // must not change what the cell gives.
                        const std::vector<QVariant> before = typed(cells, c);
                        EXPECT_TRUE(same(cells.value(c), want[size_t(c)]));
                        EXPECT_TRUE(same(cells.value(c), want[size_t(c)]));
                        const std::vector<QVariant> after = typed(cells, c);
                        // One reader answers, with the value, exactly when
                        // the value is of its type.
                        const int wantType = want[size_t(c)].typeId();
                        const size_t answering = wantType == QMetaType::QString || wantType == QMetaType::LongLong
                                                         || wantType == QMetaType::Double
                                                         || wantType == qMetaTypeId<Currency>()
                                                     ? 1
                                                     : 0;
                        for (const auto* answers : {&before, &after}) {
                            ASSERT_EQ(answers->size(), answering);
                            if (!answers->empty()) {
                                EXPECT_TRUE(same(answers->front(), want[size_t(c)]));
                            }
                        }
                        const QVariant& v = want[size_t(c)];
                        const bool none = v.isNull() || !v.isValid();
                        alike([&] { return cells.textOrEmpty(c); }, [&] { return textOrEmpty(v); });
                        alike([&] { return cells.number(c); },
                              [&] { return none ? std::optional<double>() : std::optional<double>(CDbl(v)); });
                        alike([&] { return cells.leadingNumber(c); }, [&] {
                            return none ? std::optional<double>() : std::optional<double>(Val(textOrEmpty(v)));
                        });
                        alike([&] { return cells.moneyOrZero(c); }, [&] { return none ? Currency() : CCur(v); });
                    }
                    ++r;
                };
            // The general reader other connections use, then the store's own.
            if (run == 0)
                db->Connection::eachRow(sql, {0}, fields, row);
            else
                db->eachRow(fresh, {0}, fields, row);
            EXPECT_EQ(names, rs.columnNames());
            EXPECT_EQ(r, rs.rowCountUnfiltered());
        }
    }
}

// The collation reads ASCII runs byte by byte; it must order as the code
// point comparison does, wherever the ASCII run ends.
TEST(HisTextCompare, Utf8OrdersAsTheCodePointComparison)
{
    const QString texts[] = {
        u8(""), u8(" "), u8("a"), u8("A"), u8("a  "), u8("ab"), u8("AB "), u8("b"), u8("Z"), u8("["), u8("_"),
        u8("a1"), u8("P0001"), u8("p0001 "), u8("P0002"), u8("治疗"), u8("治疗项目"), u8("a治"), u8("A治 "), u8("a疗"),
        u8("Ä"), u8("ä"), u8("aÄ"), u8("AäX"), u8("ß"), u8("ss"), u8("0300"), u8("03001"), u8("0300 1"),
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const QString& x : texts)
        for (const QString& y : texts) {
            const QByteArray a = x.toUtf8(), b = y.toUtf8();
            EXPECT_EQ(sign(HisText::compareUtf8(a.constData(), a.size(), b.constData(), b.size())),
                      sign(HisText::compare(x, y)))
                << x.toStdString() << " / " << y.toStdString();
        }
}

// The pinyin lookups trust a trigram index of names only for typed texts
// whose every letter the index folds as the store's comparison does: it
// must find every name the comparison says holds the text. Checked for
// every case form of every letter such a text may hold.
TEST(HisTextTrigrams, TheIndexFindsEveryCaseFormOfTheLettersItIsTrustedWith)
{
    const struct {
        const char* text;
        bool trusted;
    } texts[] = {
        {"abc", true},  {"ab", false},  {"a\"*", true},     {"治疗项", true}, {"治疗", false}, {"ＡＢＣ", true},
        {"a b", true},  {"a\tb", false}, {"σας", false},  {"abÄ", false},  {"ab😀", false}, {"中　文", true},
    };
    for (const auto& t : texts)
        EXPECT_EQ(HisText::foldsAsTrigramIndex(u8(t.text)), t.trusted) << t.text;

    // Every code point with the ones that fold to it (its other case forms).
    std::map<char32_t, std::vector<char32_t>> forms;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const char32_t folded = QChar::toCaseFolded(c);
        if (folded != c)
            forms[folded].push_back(c);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    const auto run = [db](const QString& sql) { return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr); };
    ASSERT_EQ(run("CREATE VIRTUAL TABLE names USING fts5(name, tokenize='trigram')"), SQLITE_OK);
    const auto thrice = [](char32_t c) { return QString::fromUcs4(&c, 1).repeated(3); };
    const auto quoted = [](QString s) { return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\''; };
    const auto phrase = [](QString s) { return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
    int checked = 0;
    for (auto& [folded, others] : forms) {
        others.push_back(folded);
        for (const char32_t typed : others) {
            if (!HisText::foldsAsTrigramIndex(thrice(typed)))
                continue;
            for (const char32_t value : others) {
                ASSERT_EQ(HisText::compare(thrice(value), thrice(typed)), 0);
                ASSERT_EQ(run("DELETE FROM names; INSERT INTO names (rowid, name) VALUES (1, " + quoted(thrice(value)) + ")"),
                          SQLITE_OK);
                sqlite3_stmt* st = nullptr;
                const QByteArray sql = ("SELECT count(*) FROM names WHERE names MATCH " + quoted(phrase(thrice(typed)))).toUtf8();
                ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK);
                ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
                EXPECT_EQ(sqlite3_column_int(st, 0), 1) << std::hex << "typed U+" << unsigned(typed) << ", name U+"
                                                        << unsigned(value);
                sqlite3_finalize(st);
                ++checked;
            }
        }
    }
    sqlite3_close(db);
    EXPECT_GT(checked, 2 * 2 * 26 * 2);  // the ASCII and the full-width letters at least
}

// Han characters have no case and compare by code point; letters beyond
// ASCII and beyond the Han blocks (fullwidth Latin, Greek) still fold.
// A character beyond the basic plane is one character to LIKE's _ and runs.
TEST(HisTextLike, ReadsCodePointsAndEscapes)
{
    const struct
    {
        const char* value;
        const char* pattern;
        char16_t escape;
        bool matches;
    } cases[] = {
        {"𠀀x", "_x", 0, true},       {"𠀀x", "__x", 0, false},    {"𠀀𠀁", "%𠀁", 0, true},
        {"a𠀁b𠀁c", "%𠀁c", 0, true}, {"50%", "50!%", u'!', true}, {"500", "50!%", u'!', false},
        {"50%x", "50!%_", u'!', true}, {"a_b", "a!_b", u'!', true}, {"axb", "a!_b", u'!', false},
        {"", "%", 0, true},            {"", "_", 0, false},         {"ab", "ab!", u'!', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " like " + c.pattern);
        const QChar escape = c.escape ? QChar(c.escape) : QChar();
        EXPECT_EQ(HisText::like(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern), escape), c.matches);
        const HisText::LikePattern pattern(QString::fromUtf8(c.pattern), escape);
        EXPECT_EQ(pattern.matches(QString::fromUtf8(c.value)), c.matches);
        EXPECT_EQ(pattern.matches(QString::fromUtf8(c.value)), c.matches);  // used again, same answer
    }
}

// A pattern that is a start and then % is answered on the value's bytes
// exactly as on its decoded text; bytes the decoding would change, and
// patterns where trailing blanks or runs decide, are left to the text.
TEST(HisTextLike, StartPatternOnBytesAnswersAsOnText)
{
    const struct
    {
        const char* value;
        int valueLength;  // -1: up to the terminating zero
        const char* pattern;
        char16_t escape;
        bool onBytes;  // answered without the decoded text
    } cases[] = {
        {"护士工作站(计价单)", -1, "护士工作站%", 0, true},
        {"护士工作", -1, "护士工作站%", 0, true},
        {"医嘱打印显示病案号", -1, "护士工作站%", 0, true},
        {"ΣΑ治x", -1, "σα治%", 0, true},
        {"ＡＢc", -1, "ａｂ%", 0, true},
        {"𠀀x", -1, "𠀀%", 0, true},
        {"𠀀x", -1, "_x%", 0, true},
        {"50%x", -1, "50!%%", u'!', true},
        {"500", -1, "50!%%", u'!', true},
        {"ab  ", -1, "ab%", 0, true},
        {"", -1, "a%", 0, true},
        // Trailing blanks of the value do not count: a start ending in a
        // blank, or in any character, is for the text to decide.
        {"ab ", -1, "ab %", 0, false},
        {"ab ", -1, "ab_%", 0, false},
        {"abc", -1, "a%c", 0, false},
        {"abc", -1, "ab", 0, false},
        {"abc", -1, "%", 0, false},
        // Bytes the decoding reads otherwise.
        {"\xEF\xBB\xBF" "ab", -1, "ab%", 0, false},
        {"\xC1\x81" "b", -1, "Ab%", 0, false},
        {"\xED\xA0\x80" "b", -1, "_b%", 0, false},
        {"\xE6\x8A" "b", -1, "_b%", 0, false},
        {"\xF4\x90\x80\x80" "b", -1, "_b%", 0, false},
        {"a\0b", 3, "a_b%", 0, true},
        // Spelled as the pattern spells the start, or in another case.
        {"ab%%", -1, "ab!%%", u'!', true},
        {"ab%c", -1, "ab!%%%", u'!', true},
        {"aB", -1, "Ab%", 0, true},
        {"σα治𠀀x", -1, "σα治𠀀%", 0, true},
        {"σβ治𠀀x", -1, "σα治𠀀%", 0, true},
        {"\xEF\xBB\xBF" "ab", -1, "\xEF\xBB\xBF" "ab%", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " like " + c.pattern);
        const qsizetype length = c.valueLength < 0 ? qsizetype(std::strlen(c.value)) : c.valueLength;
        const HisText::LikePattern pattern(QString::fromUtf8(c.pattern), c.escape ? QChar(c.escape) : QChar());
        const std::optional<bool> onBytes = pattern.matchesUtf8(c.value, length);
        EXPECT_EQ(onBytes.has_value(), c.onBytes);
        if (onBytes) {
            EXPECT_EQ(*onBytes, pattern.matches(QString::fromUtf8(c.value, length)));
        }
    }
}

TEST(HisTextCompare, FoldsEveryCasedLetterAndNoHanCharacter)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"ＡＢ", "ａｂ", 0}, {"ΣΑ", "σα", 0}, {"Ä治", "ä治 ", 0}, {"治疗", "治疗", 0},
        {"疗", "治", u'疗' < u'治' ? -1 : 1}, {"㐀", "治", -1}, {"鿿", "ＡＢ", -1},
        // One text the other's start: the longer is the greater, whatever follows.
        {"ab", "abc", -1}, {"AbC", "ab", 1}, {"P01", "p01  ", 0}, {"ab", "AB治", -1}, {"ab治", "AB", 1},
        {"", "a", -1}, {" ", "", 0},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const auto& c : cases) {
        const QString x = u8(c.a), y = u8(c.b);
        const QByteArray a = x.toUtf8(), b = y.toUtf8();
        EXPECT_EQ(sign(HisText::compare(x, y)), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ(sign(HisText::compareUtf8(a.constData(), a.size(), b.constData(), b.size())), c.sign)
            << c.a << " / " << c.b;
    }
    // A shared start that ends inside a surrogate pair: the pair's code point
    // decides, not its low half.
    EXPECT_GT(HisText::compare(QString::fromUtf16(u"\U00020000"), QString::fromUtf16(u"\xD840\xE000")), 0);
    EXPECT_LT(HisText::compare(QString::fromUtf16(u"\U00020000x"), QString::fromUtf16(u"\U00020001a")), 0);
}

// An index range stands in for "begins with": for every text with a range,
// a value lies in it exactly when it begins with the text; texts whose bound
// would fold elsewhere or lose a trailing blank have none.
TEST(HisTextPrefixRange, HoldsExactlyTheValuesThatBeginWithTheText)
{
    const QString values[] = {
        u8(""), u8("z"), u8("Z"), u8("z "), u8("Z{"), u8("{"), u8("zl"), u8("ZL  "), u8("zk~"), u8("zm"), u8("zl\t"),
        u8("a`"), u8("A`B"), u8("AAB"), u8("ab"), u8("a@"), u8("A@1"), u8("aa"), u8("治"), u8("治疗"), u8("治疗X"),
        u8("沼"), u8("σας"), u8("ΣΑΣ"), u8("Στ"), u8("ß"), u8("ss"), u8("Ä1"), u8("ä2"), u8("å"), u8("0300"), u8("03001"),
    };
    const QString texts[] = {u8("z"), u8("Z"), u8("zl"), u8("a`"), u8("A"), u8("治"), u8("治疗"), u8("Σ"), u8("σα"),
                             u8("Ä"), u8("0300"), u8("z l"), u8("~")};
    for (const QString& text : texts) {
        const std::optional<HisText::PrefixRange> range = HisText::prefixRange(text);
        ASSERT_TRUE(range) << text.toStdString();
        const QByteArray t = text.toUtf8();
        for (const QString& value : values) {
            const QByteArray v = value.toUtf8();
            const bool inRange = HisText::compare(value, range->from) >= 0 && HisText::compare(value, range->below) < 0;
            EXPECT_EQ(inRange, HisText::startsWithUtf8(v.constData(), v.size(), t.constData(), t.size()))
                << text.toStdString() << " / " << value.toStdString();
        }
    }
    // '@' + 1 is 'A', which compares as 'a'; a blank bound would not count.
    for (const QString& text : {u8(""), u8("a "), u8("a@"), u8("@"), u8("a\x1f")})
        EXPECT_FALSE(HisText::prefixRange(text)) << text.toStdString();
}

// The stored form of a date-time: four-digit years, milliseconds dropped;
// the invalid values a failed conversion leaves keep their odd parts.
TEST(DateTextFormat, WritesTheStoredForm)
{
    const struct
    {
        QDateTime value;
        const char* text;
    } cases[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(8, 5, 9)), "2024-03-05 08:05:09"},
        {QDateTime(QDate(1753, 1, 1), QTime(0, 0)), "1753-01-01 00:00:00"},
        {QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), "9999-12-31 23:59:59"},
        {QDateTime(QDate(12, 6, 7), QTime(1, 2, 3)), "0012-06-07 01:02:03"},
        {QDateTime(QDate(-44, 3, 15), QTime(12, 0)), "-044-03-15 12:00:00"},
        {QDateTime(QDate(10000, 1, 1), QTime(0, 0)), "10000-01-01 00:00:00"},
        {QDateTime(QDate(2024, 3, 5), QTime()), "2024-03-05 00:00:00"},
        {QDateTime(), "0000-00-00 -1:-1:-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateText::format(c.value), QString::fromLatin1(c.text)) << c.text;
}

// A date cell's text is taken for the stored form only when every byte is
// what that form has there: each byte of valid texts replaced in turn by
// bytes next to a digit or a separator (and ones with the high bit set), and
// texts one byte short or long; the text read as parseStored reads it.
TEST(DateTextStored, ReadsOnlyTheStoredForm)
{
    const char replacements[] = {'/', ':', '0', '9', '-', ' ', 'a', '\0', char(0xB0), char(0xB9), char(0xAD)};
    for (const char* valid : {"2024-03-05 08:05:09", "1999-12-31 23:59:59"}) {
        std::vector<QByteArray> texts = {QByteArray(valid), QByteArray(valid).left(18), QByteArray(valid) + "0"};
        for (int at = 0; at < 19; ++at)
            for (char c : replacements) {
                QByteArray text(valid);
                text[at] = c;
                texts.push_back(text);
            }
        for (const QByteArray& text : texts) {
            SCOPED_TRACE(text.toHex().constData());
            // The form on its own terms: a digit wherever the valid text has
            // one, its very separators elsewhere, and a real day and time.
            bool inForm = text.size() == 19;
            for (int i = 0; inForm && i < 19; ++i)
                inForm = std::isdigit(uchar(valid[i])) ? std::isdigit(uchar(text[i])) != 0 : text[i] == valid[i];
            const auto part = [&](int at, int bytes) { return text.mid(at, bytes).toInt(); };
            const bool real = inForm && QDate::isValid(part(0, 4), part(5, 2), part(8, 2))
                              && QTime::isValid(part(11, 2), part(14, 2), part(17, 2));
            const auto want = DateText::parseStored(QString::fromLatin1(text));
            const auto got = DateText::parseStored(text.constData(), int(text.size()));
            ASSERT_EQ(got.has_value(), real);
            ASSERT_EQ(want.has_value(), real);
            if (real) {
                const QDateTime plain(QDate(part(0, 4), part(5, 2), part(8, 2)),
                                      QTime(part(11, 2), part(14, 2), part(17, 2)));
                EXPECT_EQ(*got, plain);
                EXPECT_EQ(*want, plain);
            }
        }
    }
}

TEST_F(Store, DateTextsAreStoredInOneForm)
{
    db->execute(u8("CREATE TABLE ordadm.v (k INTEGER, d DATETIME, t TEXT COLLATE HISTEXT)"));
    struct Case
    {
        QVariant value;
        QDateTime stored;
    } cases[] = {
        {u8("2024-3-1"), QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {u8("2024-03-05 8:05"), QDateTime(QDate(2024, 3, 5), QTime(8, 5))},
        {u8("2024/03/05 23:59:59"), QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59))},
        {u8(""), QDateTime(QDate(1900, 1, 1), QTime(0, 0))},
        {QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        ++k;
        db->execute(u8("insert into ordadm.dbo.v (k, d, t) values (?, ?, ?)"), {k, c.value, c.value});
        Recordset rs = db->execute(u8("select d, t from ordadm.v where k = ?"), {k});
        EXPECT_EQ(rs.Fields(u8("d")).Value(), QVariant(c.stored));
        if (c.value.typeId() == QMetaType::QString) {
            EXPECT_EQ(rs.Fields(u8("t")).Value(), c.value) << "a text column keeps the text as given";
        }
    }
    // The stored text itself has the one form, so text comparisons order it right.
    Recordset raw = db->execute(u8("select cast(d as text) as raw from ordadm.v where k = 2"));
    EXPECT_EQ(raw.Fields(u8("raw")).Text(), u8("2024-03-05 08:05:00"));

    EXPECT_EQ(db->execute(u8("select k from ordadm.v where d between ? and ?"), {u8("2024-3-1"), u8("2024-3-5")})
                  .RecordCount(),
              1);
    EXPECT_EQ(db->execute(u8("select k from ordadm.v where d >= '2024-3-5' and d < '2024-3-6'")).RecordCount(), 2);
    // A table named without its database (as the laboratory statement does) is found too.
    EXPECT_EQ(db->execute(u8("select k from v where d >= '2024-3-5' and d < '2024-3-6'")).RecordCount(), 2);
    EXPECT_EQ(db->execute(u8("update ordadm.v set d = '2024-3-7' where k = 1")).RecordCount(), 0);
    EXPECT_EQ(db->execute(u8("select d from ordadm.v where k = 1")).Fields(0).Value(),
              QVariant(QDateTime(QDate(2024, 3, 7), QTime(0, 0))));

    for (const char* bad : {"2024-13-01", "2024-02-30", "yesterday", "2024-3-1 25:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(db->execute(u8("insert into ordadm.v (k, d) values (99, ?)"), {u8(bad)}), AppError);
        EXPECT_THROW(db->execute(u8("insert into ordadm.v (k, d) values (99, '%1')").arg(u8(bad))), AppError);
    }
    EXPECT_EQ(db->execute(u8("select * from ordadm.v where k = 99")).RecordCount(), 0);
}

// Reading a set converts each stored text once and shares the value with the
// rows below that store the same text. Every value must still be what the
// conversion of its own text gave: texts as stored (also ones that were
// never written through the connection: out of range, malformed, not the
// stored form, not ASCII), Null and other storage types between repeats,
// texts that differ only in trailing blanks, dates around midnight and the
// DST changes of a zone with them.
TEST(StoredTexts, EveryCellReadsAsItsOwnTextConverts)
{
    const QByteArray savedTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    {
        auto db = SqliteConnection::openInMemory();
        db->execute(u8("CREATE TABLE ordadm.t (n INTEGER, d DATETIME, s TEXT COLLATE HISTEXT)"));
        // SQL literals, written past the connection's own checks.
        const char* const cells[] = {
            "'2024-03-31 00:00:00'", "'2024-03-31 00:00:00'", "NULL", "'2024-03-31 00:00:00'",
            "'2024-03-30 23:59:59'", "'2024-03-31 02:30:00'", "'2024-03-31 02:30:00'", "'2024-10-27 02:30:00'",
            "'2024-10-27 02:30:00'", "'1900-01-01 00:00:00'", "'1900-01-01 00:00:00'", "'1700-01-01 00:00:00'",
            "'2024-13-01 00:00:00'", "'2024-02-30 10:00:00'", "'2024-02-30 10:00:00'", "'2024-03-05 8:05'",
            "'2024-03-05 8:05'", "'2024-03-05 24:00:00'", "'2024-03-05T08:05:00'", "'二〇二四年三月五日 '",
            "'2024-03-05 08:05:0x'", "'2024-03-05 08:05é0'",
            "CAST(X'323032342D30332D30352030383A30353AFF30' AS TEXT)", "''", "''", "' '", "'yesterday'", "'yesterday'", "20240305",
            "20240305", "'20240305'", "X'323032342D30332D30352030383A30353A3030'", "'2024-03-05 08:05:00'",
            "'abc'", "'abc '", "'abc '", "'abc'", "'张三'", "'张三'", "NULL", "'张三'", "5", "'5'", "'5'",
            "X'616263'", "'abc'"};
        int n = 0;
        for (const char* cell : cells) {
            const QByteArray sql = "INSERT INTO ordadm.t VALUES (" + QByteArray::number(n++) + ", " + cell + ", "
                                   + cell + ")";
            ASSERT_EQ(sqlite3_exec(db->handle(), sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << cell;
        }
        // What the stored text of each column converted to, one cell at a time.
        auto convertedDate = [](const QString& text) -> QVariant {
            if (auto d = DateText::parseStored(text))
                return *d;
            if (auto d = DateText::parse(text))
                return *d;
            return text;
        };
        Recordset rs = db->execute(u8("select d, s, typeof(d) as dt, cast(d as text) as dx, typeof(s) as st, "
                                      "cast(s as text) as sx from ordadm.t order by n"));
        ASSERT_EQ(rs.RecordCount(), qint64(std::size(cells)));
        for (const char* cell : cells) {
            SCOPED_TRACE(cell);
            const QVariant d = rs.Fields(u8("d")).Value();
            const QVariant s = rs.Fields(u8("s")).Value();
            const QString dt = rs.Fields(u8("dt")).Text();
            if (dt == u8("null")) {
                EXPECT_FALSE(d.isValid());
                EXPECT_FALSE(s.isValid());
            } else if (dt == u8("text")) {
                const QVariant expected = convertedDate(rs.Fields(u8("dx")).Text());
                EXPECT_EQ(d.typeId(), expected.typeId());
                EXPECT_EQ(d, expected);
                if (d.typeId() == QMetaType::QDateTime) {
                    EXPECT_EQ(d.toDateTime().offsetFromUtc(), expected.toDateTime().offsetFromUtc());
                    EXPECT_EQ(d.toDateTime().toString(Qt::ISODate), expected.toDateTime().toString(Qt::ISODate));
                }
            }
            if (s.isValid()) {
                EXPECT_EQ(s.typeId(), QMetaType::QString);
                EXPECT_EQ(s.toString(), rs.Fields(u8("sx")).Text());
                EXPECT_EQ(s.toString().size(), rs.Fields(u8("sx")).Text().size());
            }
            rs.MoveNext();
        }
    }
    if (hadTz)
        qputenv("TZ", savedTz);
    else
        qunsetenv("TZ");
    tzset();
}

TEST_F(Store, StatementsWithoutRowsGiveAnOpenEmptySet)
{
    db->execute(u8("CREATE TABLE hiscomm.e (a INTEGER)"));
    Recordset rs = db->execute(u8("insert into hiscomm.dbo.e values (1)"));
    EXPECT_EQ(rs.State(), 1);
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(rs.RecordCount(), 0);
    EXPECT_EQ(db->execute(u8("select * from hiscomm.e where a = 2")).FieldCount(), 1);
}

TEST_F(Store, ErrorsCarryTheEnginesMessage)
{
    try {
        db->execute(u8("select * from hiscomm.dbo.nosuch"));
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, ErrNo::SqlError);
        // Told in Chinese as the store's failure; SQLite's text after it.
        EXPECT_EQ(e.Source, u8("数据库"));
        EXPECT_TRUE(e.Description.startsWith(u8("数据库操作失败。\nSQLite: ")) && e.Description.contains(u8("nosuch")))
            << e.Description.toStdString();
    }
    EXPECT_THROW(db->execute(u8("select ?"), {}), AppError);
    EXPECT_THROW(db->execute(u8("select 1"), {1}), AppError);
}

// A NUL anywhere in a statement's text is refused with an error: SQLite
// reads no further than it, and the statements after it would be lost or
// wait for ever. Each text runs in a child process that the alarm ends, so
// a hang fails the case instead of the whole run.
TEST_F(Store, TextWithANulIsAnErrorNotAHang)
{
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"after the last statement", u8("select 1;") + QChar(0)},
        {"at the end of a statement", u8("select 1") + QChar(0)},
        {"before the first statement", QChar(0) + u8("select 1")},
        {"between two statements", u8("select 1;") + QChar(0) + u8("select 2")},
        {"after blanks", u8("select 1;  ") + QChar(0) + u8("  ")},
        {"inside a literal", u8("select 'a") + QChar(0) + u8("b'")},
        {"alone", QString(QChar(0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            int code = 1;
            try {
                db->execute(c.text);
            } catch (const AppError& e) {
                code = e.Number == ErrNo::SqlError ? 0 : 2;
            } catch (...) {
                code = 3;
            }
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the statement did not return";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: another error, 3: not an AppError";
    }
    // The connection goes on.
    EXPECT_EQ(db->execute(u8("select 7 as n")).Fields(0).Text(), u8("7"));
}

TEST_F(Store, ParametersAreNeverSplicedIntoTheText)
{
    db->execute(u8("CREATE TABLE hiscomm.p (s TEXT COLLATE HISTEXT)"));
    const QString hostile = u8("x'); drop table hiscomm.p; --");
    db->execute(u8("insert into hiscomm.p values (?)"), {hostile});
    EXPECT_EQ(db->execute(u8("select s from hiscomm.p where s = ?"), {hostile}).Fields(0).Text(), hostile);
}

// ---- procedures -------------------------------------------------------------------------------------

Recordset echo(Connection&, const QVariantList& args)
{
    std::vector<std::vector<QVariant>> rows;
    for (const QVariant& a : args)
        rows.push_back({a});
    return Recordset({u8("arg")}, std::move(rows));
}

TEST(Procedures, NamesAreNormalisedWithoutOwnerAndCase)
{
    const char* cases[][2] = {
        {"ordadm.dbo.up_order_PFinds", "ordadm.up_order_pfinds"},
        {"phamstorenew..up_QryFindPrescDoctor", "phamstorenew.up_qryfindprescdoctor"},
        {"[InpAdm].[dbo].[Up_GetPatWithId]", "inpadm.up_getpatwithid"},
        {"inpbill.Up_RedOrderCostBill", "inpbill.up_redordercostbill"},
        {" up_local ", "up_local"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normaliseProcedureName(u8(c[0])), u8(c[1])) << c[0];
}

TEST_F(Store, ProcedureCallsReachTheRegisteredFunction)
{
    registerProcedure(u8("ordadm.dbo.up_test_echo"), echo);
    struct Case
    {
        const char* text;
        QStringList args;
    } cases[] = {
        {"ordadm.dbo.up_test_echo  'P001',3,0,9", {"P001", "3", "0", "9"}},
        {"Exec ordadm.dbo.UP_TEST_ECHO 'P001',2,'123',''", {"P001", "2", "123", ""}},
        {"ordadm..up_test_echo '123456','2024-05-01'", {"123456", "2024-05-01"}},
        {"ordAdm.dbo.up_test_echo ('a''b',1)", {"a'b", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(column(db->execute(u8(c.text)), "arg"), c.args);
    }
    Recordset direct = db->callProcedure(u8("[ordadm].[dbo].[up_test_echo]"), {u8("x"), QVariant()});
    ASSERT_EQ(direct.RecordCount(), 2);
    direct.MoveNext();
    EXPECT_TRUE(direct.Fields(0).IsNull());
}

TEST_F(Store, UnknownProcedureIsAClearError)
{
    for (const char* text : {"Exec inpbill.dbo.up_not_there 'a'", "inpbill.dbo.up_not_there('a')"}) {
        SCOPED_TRACE(text);
        try {
            db->execute(u8(text));
            FAIL() << "no error";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, ErrNo::SqlError);
            EXPECT_TRUE(e.Description.contains(u8("inpbill.dbo.up_not_there"))) << e.Description.toStdString();
        }
    }
}

// ---- transactions ------------------------------------------------------------------------------------

class FileStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db = SqliteConnection::open(dir.path());
        db->execute(u8("CREATE TABLE IF NOT EXISTS hiscomm.a (x INTEGER)"));
        db->execute(u8("CREATE TABLE IF NOT EXISTS ordadm.b (y INTEGER)"));
    }

    qint64 count(const char* table)
    {
        return db->execute(u8("select count(*) as n from %1").arg(u8(table))).Fields(u8("n")).Lng();
    }

    QTemporaryDir dir;
    std::shared_ptr<SqliteConnection> db;
};

TEST_F(FileStore, OneFilePerDatabaseWithARollbackJournal)
{
    for (const QString& name : SqliteConnection::databaseNames())
        EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(name + u8(".db")))) << name.toStdString();
    EXPECT_EQ(db->execute(u8("PRAGMA ordadm.journal_mode")).Fields(0).Text(), u8("delete"));
    EXPECT_EQ(db->execute(u8("PRAGMA foreign_keys")).Fields(0).Lng(), 0);
    EXPECT_EQ(db->backend(), u8("sqlite"));
}

TEST_F(FileStore, FailureRollsBackBothDatabases)
{
    try {
        Transaction t(*db);
        db->execute(u8("insert into hiscomm.dbo.a values (1)"));
        db->execute(u8("insert into ordadm.dbo.b values (1)"));
        db->execute(u8("insert into ordadm.dbo.nosuch values (1)"));
        t.commit();
    } catch (const AppError&) {
    }
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count("hiscomm.a"), 0);
    EXPECT_EQ(count("ordadm.b"), 0);
}

TEST_F(FileStore, CommitStoresBothAndSurvivesReopening)
{
    {
        Transaction t(*db);
        db->execute(u8("insert into hiscomm.a values (1)"));
        db->execute(u8("insert into ordadm.b values (2)"));
        t.commit();
    }
    db.reset();
    db = SqliteConnection::open(dir.path());
    EXPECT_EQ(count("hiscomm.a"), 1);
    EXPECT_EQ(count("ordadm.b"), 1);
}

TEST_F(FileStore, NestedGuardsJoinTheOuterTransaction)
{
    registerProcedure(u8("ordadm.dbo.up_test_write"), [](Connection& c, const QVariantList& args) {
        Transaction inner(c);
        c.execute(u8("insert into ordadm.b values (?)"), args);
        inner.commit();
        return Recordset();
    });
    {
        Transaction outer(*db);
        db->execute(u8("insert into hiscomm.a values (1)"));
        db->execute(u8("Exec ordadm.dbo.up_test_write 5"));
        EXPECT_TRUE(db->inTransaction()) << "the inner commit must not end the outer transaction";
        // outer goes out of scope without commit
    }
    EXPECT_EQ(count("hiscomm.a"), 0);
    EXPECT_EQ(count("ordadm.b"), 0);
    {
        Transaction outer(*db);
        db->execute(u8("Exec ordadm.dbo.up_test_write 6"));
        outer.commit();
    }
    EXPECT_EQ(count("ordadm.b"), 1);
}

TEST_F(FileStore, SecondConnectionSeesOnlyCommittedRows)
{
    auto other = SqliteConnection::open(dir.path());
    db->beginTransaction();
    db->execute(u8("insert into hiscomm.a values (1)"));
    EXPECT_EQ(other->execute(u8("select * from hiscomm.a")).RecordCount(), 0);
    db->commit();
    EXPECT_EQ(other->execute(u8("select * from hiscomm.a")).RecordCount(), 1);
}

// ---- statements kept prepared between runs ---------------------------------------------------------

TEST_F(Store, KeptStatementRunsAgainWithOtherParameters)
{
    db->execute(u8("CREATE TABLE ordadm.t (k TEXT COLLATE HISTEXT, d DATETIME, m MONEY)"));
    const QString insert = u8("insert into ordadm.dbo.t values (?, ?, ?)");
    db->execute(insert, {u8("a"), u8("2024-3-5"), 1});
    db->execute(insert, {u8("b"), QVariant(), QVariant()});
    const QString select = u8("select k, d, m from ordadm.dbo.t where k = ?");
    struct Case { const char* key; int rows; bool nullDate; };
    for (const Case& c : {Case{"a", 1, false}, Case{"b", 1, true}, Case{"zz", 0, false}, Case{"A", 1, false}}) {
        Recordset rs = db->execute(select, {u8(c.key)});
        ASSERT_EQ(rs.RecordCount(), c.rows) << c.key;
        EXPECT_EQ(rs.columnNames(), QStringList({u8("k"), u8("d"), u8("m")})) << c.key;
        if (c.rows && !c.nullDate) {
            EXPECT_EQ(rs.Fields(u8("d")).Value(), QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
        }
        if (c.rows && c.nullDate) {
            EXPECT_TRUE(rs.Fields(u8("d")).IsNull());
        }
    }
    // A failed run (too few parameters, a bad date) leaves the statement usable.
    EXPECT_THROW(db->execute(select), AppError);
    EXPECT_THROW(db->execute(insert, {u8("c"), u8("not a date"), 1}), AppError);
    EXPECT_EQ(db->execute(select, {u8("a")}).RecordCount(), 1);
    EXPECT_EQ(db->execute(u8("select count(*) as n from ordadm.t")).Fields(u8("n")).Lng(), 2);
}

TEST_F(Store, KeptStatementFollowsSchemaChanges)
{
    db->execute(u8("CREATE TABLE ordadm.t (k TEXT)"));
    db->execute(u8("insert into ordadm.t values ('a')"));
    const QString select = u8("select * from ordadm.t");
    EXPECT_EQ(db->execute(select).FieldCount(), 1);
    db->execute(u8("ALTER TABLE ordadm.t ADD COLUMN d DATETIME"));
    db->execute(u8("update ordadm.t set d = '2024-01-02 03:04:05'"));
    Recordset rs = db->execute(select);
    ASSERT_EQ(rs.FieldCount(), 2);
    EXPECT_EQ(rs.Fields(u8("d")).Value(), QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))));
    // A table made anew under the same name, its column now text.
    db->execute(u8("DROP TABLE ordadm.t"));
    db->execute(u8("CREATE TABLE ordadm.t (d TEXT)"));
    db->execute(u8("insert into ordadm.t values ('2024-01-02 03:04:05')"));
    EXPECT_EQ(db->execute(select).Fields(u8("d")).Value(), QVariant(u8("2024-01-02 03:04:05")));
}

// However a schema change is written, the statements translated before it
// are translated anew: here a column became a date column behind the
// connection's back, and the change through it, to another table, is what
// has the literal brought to the stored form.
TEST_F(Store, SchemaChangesHoweverWrittenRenewTranslations)
{
    const char* changes[] = {
        "CREATE TABLE ordadm.u (x)",
        " \n\t alter table ordadm.u add column y",
        "\r\nDrop Table ordadm.u",
    };
    const QString count = u8("select count(*) as n from ordadm.dbo.t where d = '2024-3-5'");
    auto behindItsBack = [&](const char* sql) {
        ASSERT_EQ(sqlite3_exec(db->handle(), sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    };
    for (const char* change : changes) {
        SCOPED_TRACE(change);
        db->execute(u8("CREATE TABLE ordadm.t (d TEXT)"));
        db->execute(u8("INSERT INTO ordadm.t VALUES ('2024-03-05 00:00:00')"));
        EXPECT_EQ(db->execute(count).Fields(u8("n")).Lng(), 0);
        behindItsBack("DROP TABLE ordadm.t; CREATE TABLE ordadm.t (d DATETIME);"
                      " INSERT INTO ordadm.t VALUES ('2024-03-05 00:00:00')");
        db->execute(u8(change));
        EXPECT_EQ(db->execute(count).Fields(u8("n")).Lng(), 1);
        behindItsBack("DROP TABLE ordadm.t");
    }
}

TEST_F(Store, DateLiteralsAreTranslatedOnceTheirTableExists)
{
    // The first translation meets no table: its date literal stays as
    // written; once the table is there the literal meets a date column.
    const QString select = u8("select count(*) as n from ordadm.dbo.t where d = '2024-3-5'");
    EXPECT_THROW(db->execute(select), AppError);
    db->execute(u8("CREATE TABLE ordadm.t (d DATETIME)"));
    db->execute(u8("insert into ordadm.t values (?)"), {QDateTime(QDate(2024, 3, 5), QTime(0, 0))});
    EXPECT_EQ(db->execute(select).Fields(u8("n")).Lng(), 1);
}

TEST_F(FileStore, KeptStatementsHoldNoLockAndSeeOtherConnectionsChanges)
{
    auto other = SqliteConnection::open(dir.path());
    const QString select = u8("select * from hiscomm.a");
    EXPECT_EQ(db->execute(select).RecordCount(), 0);
    // The kept statement is reset: the other connection writes at once.
    other->beginTransaction();
    other->execute(u8("insert into hiscomm.a values (1)"));
    other->commit();
    EXPECT_EQ(db->execute(select).RecordCount(), 1);
    // Its shape follows a column another connection added.
    other->execute(u8("ALTER TABLE hiscomm.a ADD COLUMN note TEXT"));
    Recordset rs = db->execute(select);
    EXPECT_EQ(rs.columnNames(), QStringList({u8("x"), u8("note")}));
    EXPECT_TRUE(rs.Fields(u8("NOTE")).IsNull());
}

TEST_F(FileStore, KeptStatementsRunInsideTransactions)
{
    const QString insert = u8("insert into hiscomm.a values (?)");
    db->execute(insert, {1});
    {
        Transaction t(*db);
        db->execute(insert, {2});
        db->execute(insert, {3});
        EXPECT_EQ(count("hiscomm.a"), 3);
    }
    EXPECT_EQ(count("hiscomm.a"), 1);
    {
        Transaction t(*db);
        db->execute(insert, {4});
        t.commit();
    }
    EXPECT_EQ(count("hiscomm.a"), 2);
}

// ---- the process-wide connection -------------------------------------------------------------------

class ConfiguredStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        ASSERT_TRUE(stores.isValid());
        setSettingsFolderForTests(settings.path());
        Database::install(nullptr);
    }
    void TearDown() override
    {
        Database::install(nullptr);
        Database::setStoreCreator({});
        setSettingsFolderForTests(QString());
    }

    QTemporaryDir settings;
    QTemporaryDir stores;
};

TEST_F(ConfiguredStore, NewStoreIsCreatedOnceThroughTheHook)
{
    const QString folder = QDir(stores.path()).filePath(u8("医院"));
    SaveSetting(u8("Nuvarel"), u8("数据库"), u8("连接"), folder);
    int created = 0;
    Database::setStoreCreator([&](Connection& c) {
        ++created;
        c.execute(u8("CREATE TABLE hiscomm.demo (x INTEGER)"));
        c.execute(u8("INSERT INTO hiscomm.demo VALUES (1)"));
    });
    EXPECT_FALSE(Database::isOpen());
    EXPECT_EQ(Database::connection().execute(u8("select * from hiscomm.dbo.demo")).RecordCount(), 1);
    EXPECT_TRUE(Database::isOpen());
    EXPECT_EQ(Database::connection().backend(), u8("sqlite"));
    Database::install(nullptr);
    Database::connection();
    EXPECT_EQ(created, 1);
}

// A store an older build made and marked gets what later builds added (the
// pinyin lookups' indexes, a column and its index) the next time the program
// opens it, and its version says so; its rows stay.
TEST_F(ConfiguredStore, StoreOfAnOlderBuildIsUpgradedWhenOpened)
{
    const QString folder = QDir(stores.path()).filePath(u8("store"));
    const char* const dropped[] = {"hiscomm.ix_price_list_pinyin", "phamstorenew.ix_pham_name_dict_pinyin",
                                   "hiscomm.ix_staff_dict_login"};
    auto present = [](Connection& c, const char* index) {
        const QString name = QString::fromLatin1(index);
        return c.execute(QStringLiteral("SELECT COUNT(*) FROM %1.sqlite_master WHERE type = 'index' AND name = ?")
                             .arg(name.section(u'.', 0, 0)),
                         {name.section(u'.', 1)})
                   .Fields(0)
                   .Lng()
               == 1;
    };
    {
        // As an older program left it: complete and marked, without them,
        // and with the version it knew.
        auto older = SqliteConnection::open(folder);
        Schema::create(*older);
        older->execute(u8("INSERT INTO hiscomm.price_list (item_class, item_code, item_spec, units, item_name, input_code) "
                          "VALUES ('E', 'E0001', '/', '次', '治疗项目0001', 'ZLXM0001')"));
        for (const char* index : dropped)
            older->execute(u8("DROP INDEX ") + QString::fromLatin1(index));
        older->execute(u8("ALTER TABLE hiscomm.staff_dict DROP COLUMN login_name"));
        older->execute(u8("UPDATE hiscomm.nv_schema_version SET version = 1"));
        for (const char* index : dropped)
            ASSERT_FALSE(present(*older, index)) << index;
    }
    QFile ready(QDir(folder).filePath(u8("store.ready")));
    ASSERT_TRUE(ready.open(QIODevice::WriteOnly));
    ready.close();
    SaveSetting(u8("Nuvarel"), u8("数据库"), u8("连接"), folder);
    int created = 0;
    Database::setStoreCreator([&](Connection&) { ++created; });

    Connection& store = Database::connection();

    for (const char* index : dropped)
        EXPECT_TRUE(present(store, index)) << index;
    EXPECT_NO_THROW(store.execute(u8("SELECT login_name FROM hiscomm.staff_dict")));
    EXPECT_EQ(Schema::version(store), Schema::CurrentVersion);
    EXPECT_EQ(store.execute(u8("SELECT item_name FROM hiscomm.price_list WHERE input_code = 'ZLXM0001'")).Fields(0).Text(),
              u8("治疗项目0001"));
    EXPECT_EQ(created, 0);
}

TEST_F(ConfiguredStore, FailedCreationLeavesNoHalfMadeStore)
{
    const QString folder = QDir(stores.path()).filePath(u8("store"));
    SaveSetting(u8("Nuvarel"), u8("数据库"), u8("连接"), folder);
    Database::setStoreCreator([](Connection& c) {
        c.execute(u8("CREATE TABLE hiscomm.demo (x INTEGER)"));
        throw AppError(1, u8("test"), u8("demo data failed"));
    });
    EXPECT_THROW(Database::connection(), AppError);
    EXPECT_FALSE(Database::isOpen());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(u8("hiscomm.db"))));
    int created = 0;
    Database::setStoreCreator([&](Connection&) { ++created; });
    Database::connection();
    EXPECT_EQ(created, 1);
}

// Opening ahead is the same opening on another thread: the store it opens,
// the failure it raises (at the next connection(), and tried anew after
// that), and nothing at all over a connection already installed.
TEST_F(ConfiguredStore, OpeningAheadGivesWhatAnOpeningHereWould)
{
    const QString folder = QDir(stores.path()).filePath(u8("store"));
    SaveSetting(u8("Nuvarel"), u8("数据库"), u8("连接"), folder);
    int created = 0;
    bool failing = true;
    Database::setStoreCreator([&](Connection& c) {
        ++created;
        if (failing)
            throw AppError(7, u8("test"), u8("demo data failed"));
        c.execute(u8("CREATE TABLE hiscomm.demo (x INTEGER)"));
    });

    Database::openAhead();
    try {
        Database::connection();
        ADD_FAILURE() << "opened";
    } catch (const AppError& e) {
        EXPECT_EQ(e.Number, 7);
        EXPECT_EQ(e.Description, u8("demo data failed"));
    }
    EXPECT_FALSE(Database::isOpen());
    EXPECT_EQ(created, 1);

    failing = false;
    Database::openAhead();
    EXPECT_EQ(Database::connection().execute(u8("SELECT COUNT(*) FROM hiscomm.demo")).Fields(0).Lng(), 0);
    EXPECT_EQ(created, 2);

    auto installed = SqliteConnection::openInMemory();
    Database::install(installed);
    Database::openAhead();
    EXPECT_EQ(&Database::connection(), installed.get());
    EXPECT_EQ(created, 2);
}

// Settings copied from the hospital's other files are GBK: the store they name
// is the one opened. A file that is not text in either code page stops the
// opening; the per-user demo store is never taken in its place.
TEST_F(ConfiguredStore, SettingsFileInGbkOrUndecodable)
{
    const QString folder = QDir(stores.path()).filePath(u8("病区库"));
    const QByteArray line = toAnsi(u8("[数据库]\r\n连接=") + folder + u8("\r\n"));
    struct Case {
        const char* name;
        QByteArray file;
        bool opens;
    };
    const Case cases[] = {
        {"GBK", line, true},
        {"neither UTF-8 nor GBK", line + "; \xFF\r\n", false},
    };
    // Where the demo store would go, kept inside the test's own folder.
    const QString dataHome = QDir(stores.path()).filePath(u8("data"));
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    const QString settingsFile = QDir(settings.path()).filePath(u8("Nuvarel.ini"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database::install(nullptr);
        QFile file(settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
        file.close();
        if (c.opens) {
            Database::connection();
        } else {
            try {
                Database::connection();
                ADD_FAILURE() << "opened";
            } catch (const AppError& e) {
                EXPECT_EQ(e.Number, 75);
                EXPECT_TRUE(e.Description.contains(settingsFile)) << e.Description.toStdString();
            }
            EXPECT_FALSE(Database::isOpen());
        }
        EXPECT_EQ(QFile::exists(QDir(folder).filePath(u8("hiscomm.db"))), c.opens);
        EXPECT_FALSE(QFile::exists(QDir(dataHome).filePath(u8("Nuvarel/store/hiscomm.db"))));
        QDir(folder).removeRecursively();
    }
    Database::install(nullptr);
    if (savedDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", savedDataHome);
}

TEST_F(ConfiguredStore, InstalledConnectionIsUsed)
{
    auto mine = SqliteConnection::openInMemory();
    Database::install(mine);
    EXPECT_EQ(&Database::connection(), mine.get());
}

// Every stored value of a table, storage class and SQL literal, in the order
// the rows were written.
QStringList storedValues(SqliteConnection& db, const char* table)
{
    QStringList rows;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("SELECT typeof(n), quote(n), typeof(d), quote(d), typeof(s), quote(s), "
                                      "typeof(r), quote(r) FROM ")
                           + table + " ORDER BY rowid";
    EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList cells;
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            cells << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
        rows << cells.join(u'|');
    }
    sqlite3_finalize(st);
    return rows;
}

// The bulk writer stores each value as an INSERT through execute() stores
// it: date texts in the forms workstations write, also texts in a zone's
// skipped and repeated hour, the empty and the null text, Null; a date
// column named in another case than declared is still one (the writer finds
// its date columns in the schema, not through the statement's
// translation); ASCII and other texts, numbers. A text that is no date is
// refused, as execute() refuses it.
TEST(BulkRows, StoreWhatTheInsertStores)
{
    ZoneForTest zone;
    zone.set("Europe/Berlin");
    auto db = SqliteConnection::openInMemory();
    for (const char* table : {"a", "b"})
        db->executeOwn(u8("CREATE TABLE ordadm.%1 (n INTEGER, d DATETIME, s TEXT COLLATE HISTEXT, r REAL)")
                           .arg(QLatin1String(table)));
    const QVariant values[] = {
        u8("2024-03-31 02:30:00"), u8("2024-3-5 8:05"),       u8("2024-03-31 02:30:00"), u8("2024/03/05"),
        u8(""),                    u8("2024-10-27 02:30:00"), u8("20240305"),            u8("2024-3-5 8:05"),
        QVariant(),                QString(),                 u8("2024-03-05T08:05:07.250"), u8("  2024-03-05 "),
        u8("2024-03-05 10:00:00"), u8("2024-03-05 10:00:00"), u8("12:30"),               u8("2024-10-27 02:30:00"),
    };
    {
        SqliteConnection::RowWriter writer(*db, u8("ordadm.a"), {u8("n"), u8("D"), u8("s"), u8("r")});
        int n = 0;
        for (const QVariant& v : values) {
            SCOPED_TRACE(v.toString().toStdString());
            writer.add({n, v, v, 0.5 * n});
            db->execute(u8("INSERT INTO ordadm.b (n, D, s, r) VALUES (?, ?, ?, ?)"), {n, v, v, 0.5 * n});
            ++n;
        }
        // Texts of every kind in the text column, the date column left Null.
        for (const QVariant& v : {QVariant(u8("张三")), QVariant(u8("  x ")), QVariant(u8("a\u00e9b")), QVariant(QString()),
                                  QVariant(u8("")), QVariant(u8("P0001")), QVariant(u8("张三")), QVariant(u8("𠀀"))}) {
            writer.add({n, QVariant(), v, -1.25 * n});
            db->execute(u8("INSERT INTO ordadm.b (n, D, s, r) VALUES (?, ?, ?, ?)"), {n, QVariant(), v, -1.25 * n});
            ++n;
        }
        for (const QString& wrong : {u8("2024-02-30"), u8("x"), u8("2024-02-30")}) {
            EXPECT_THROW(writer.add({n, wrong, wrong, 1.0}), AppError) << wrong.toStdString();
            EXPECT_THROW(db->execute(u8("INSERT INTO ordadm.b (n, D, s, r) VALUES (?, ?, ?, ?)"),
                                     {n, wrong, wrong, 1.0}),
                         AppError);
        }
    }
    const QStringList written = storedValues(*db, "ordadm.a");
    EXPECT_EQ(written.size(), qsizetype(std::size(values)) + 8);
    EXPECT_EQ(written, storedValues(*db, "ordadm.b"));
}

} // namespace
