/*
 * Builds one pseudo-random statement per seed from 1 to 3000 with StatementMaker and sends it
 * through four translator entry points. columnsOf and isDateColumn answer the translator's
 * questions about tables and columns. Each statement is stored in current before it is translated,
 * so the sanitizer's death callback can print it. The loop stops at the first failing seed.
 */
#include "db/SqlTranslator.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdio>
#include <initializer_list>
#include <random>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
// Defined only for an AddressSanitizer build that also has the sanitizer interface header; it
// gates the death callback in the test.
#define NV_SANITIZED 1
#endif

// Statements made at random from the dialect's words, whole and broken, run
// through the translator: it may refuse one with the store's error but must
// neither fail otherwise nor read past its tokens (the sanitizer build runs
// this too). Each statement comes from its own seed, so a failure names the
// one statement to look at.
namespace {

class StatementMaker
{
public:
    // The seed alone fixes every choice, so the same seed always rebuilds the same statement.
    explicit StatementMaker(unsigned seed) : rng_(seed) {}

    QString statement()
    {
        // Clears aliases from any earlier call, so qualified columns draw only on this statement's
        // FROM list.
        aliases_.clear();
        QStringList words;
        // Kind of statement: insert in 1 of 5 cases, update in 1 of 5, select in 3 of 5.
        switch (below(5)) {
        case 0: insert(words); break;
        case 1: update(words); break;
        default: select(words); break;
        }
        // A third of the statements broken: words dropped, repeated or swapped
        // in from anywhere in the dialect.
        if (below(3) == 0) {
            // Makes 1 to 4 edits and stops early if every word is gone. The position is drawn from
            // the current size, so words[at] and removeAt stay in range.
            for (int n = 1 + below(4); n > 0 && !words.isEmpty(); --n) {
                const int at = below(int(words.size()));
                switch (below(3)) {
                case 0: words.removeAt(at); break;
                case 1: words.insert(at, words[at]); break;
                default: words.insert(at, anyWord()); break;
                }
            }
        }
        QString sql;
        for (const QString& w : words) {
            sql += w;
            // Mostly blanks between words, sometimes none or several.
            const int gap = below(8);
            sql += gap == 0 ? QString() : gap == 1 ? QStringLiteral("  ") : QStringLiteral(" ");
        }
        return sql;
    }

private:
    // Uniform over 0 to n - 1, so n must be at least 1. Callers check for empty lists before
    // passing a size.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    // True with a chance of 1 in inN, e.g. chance(3) holds one time in three.
    bool chance(int inN) { return below(inN) == 0; }

    QString pick(std::initializer_list<const char*> from)
    {
        // initializer_list has no subscript, so the entry is reached through begin(). A word
        // listed twice is picked twice as often.
        return QString::fromUtf8(from.begin()[below(int(from.size()))]);
    }

    QString anyWord()
    {
        // Mixes whole keywords with fragments that cannot stand alone, such as "..", "=*" and
        // "(nolock)". Used only to break statements.
        return pick({"select", "top",   "from",  "where", "and",  "or",    "between", "*=",   "=*",     "=",
                     "<>",     "+",     ",",     ",",     "(",    ")",     ".",       "..",   "*",      "as",
                     "with",   "(nolock)", "isnull", "getdate", "convert", "left", "case", "when", "then",
                     "else",   "end",   "in",    "not",   "null", "is",    "on",      "join", "inner",
                     "outer",  "group", "by",    "order", "union", "into", "values",  "set",  "insert",
                     "update", "delete", "dbo",  "'2024-3-1'", "N'病房'", "?",  "1",       ";",    "[t]",
                     "x",      "a.id",  "'''A'''", "percent", "distinct", "exists", "like", "\"q\""});
    }

    QString table()
    {
        QString name = pick({"a", "b", "orders", "t"});
        // One table in 4 gets a three-part name, one in 4 a two-part name, and half stay bare.
        switch (below(4)) {
        case 0: name = pick({"ordadm", "exam", "[hiscomm]"}) + pick({".dbo.", "..", ".[dbo]."}) + name; break;
        case 1: name = pick({"ordadm", "db"}) + u'.' + name; break;
        default: break;
        }
        return name;
    }

    QString alias() { return pick({"x", "y", "z", "a", "b", "c", "ord"}); }

    // Columns are mostly of the tables the FROM list has named so far, so
    // that the old outer joins find their tables.
    QString column() { return chance(3) ? columnName() : qualifiedColumn(); }
    QString columnName() { return pick({"id", "start_time", "stop_time", "patient_id", "name", "age"}); }
    QString qualifiedColumn()
    {
        // Takes a random alias when the FROM list has named none yet, or in 1 case of 4. Otherwise
        // it takes an alias already listed, so the old outer join syntax usually points at a real
        // table.
        return (aliases_.isEmpty() || chance(4) ? alias() : aliases_[below(int(aliases_.size()))]) + u'.'
               + columnName();
    }

    QString value()
    {
        return pick({"'2024-3-1'", "'2024-03-05 23:59:59'", "''", "'A'", "N'病房'", "?", "1", "0",
                     "'2024-02-30'", "getdate()", "null", "'x''y'"});
    }

    void expression(QStringList& w, int depth = 0)
    {
        // From depth 2 on, only a column or a value can come out, which ends the recursion. Depths
        // 0 and 1 may nest further.
        switch (depth > 1 ? below(2) : below(9)) {
        case 0: w << column(); break;
        case 1: w << value(); break;
        case 2:
            w << pick({"isnull", "left", "rtrim", "ltrim", "substring"}) << "(";
            expression(w, depth + 1);
            // Leaves out the second argument in 1 case of 4.
            if (!chance(4))
                w << "," << value();
            w << ")";
            break;
        case 3:
            // "x" is not a type name, so some conversions are meant to be refused.
            w << "convert" << "(" << pick({"char", "varchar", "int", "datetime", "numeric", "x"}) << ",";
            expression(w, depth + 1);
            w << ")";
            break;
        case 4:
            w << "cast" << "(";
            expression(w, depth + 1);
            w << "as" << pick({"char", "char(20)", "int", "text"}) << ")";
            break;
        case 5:
            expression(w, depth + 1);
            w << pick({"+", "-", "*", "/"});
            expression(w, depth + 1);
            break;
        case 6:
            w << "(" << "case";
            if (chance(2))
                expression(w, depth + 1);
            w << "when";
            expression(w, depth + 1);
            w << "then";
            expression(w, depth + 1);
            if (chance(2)) {
                w << "else";
                expression(w, depth + 1);
            }
            w << "end" << ")";
            break;
        case 7:
            w << "(";
            expression(w, depth + 1);
            w << ")";
            break;
        default:
            // Reached only for case 8, so a subquery never sits at depth 2 or deeper.
            w << "(" << "select" << column() << "from" << table() << ")";
            break;
        }
    }

    void select(QStringList& w)
    {
        w << pick({"select", "SELECT", "Select"});
        if (chance(4))
            w << "distinct";
        if (chance(3)) {
            w << "top";
            // The row count is written in parentheses in 1 case of 3.
            w << (chance(3) ? QStringLiteral("(3)") : QStringLiteral("5"));
        }
        for (int n = 1 + below(3); n > 0; --n) {
            if (chance(3))
                w << alias() + QStringLiteral(".*");
            else
                expression(w);
            if (chance(3))
                w << "as" << pick({"age", "amount", "[x]"});
            // Commas go only between items, never after the last one.
            if (n > 1)
                w << ",";
        }
        w << pick({"from", "From", "FROM"});
        fromList(w);
        // One select in 5 ends after its FROM list, with no WHERE, GROUP BY or ORDER BY.
        if (chance(5))
            return;
        w << pick({"where", "Where", "WHERE"});
        for (int n = 1 + below(4); n > 0; --n) {
            condition(w);
            if (n > 1)
                w << pick({"and", "And", "and", "and", "and", "or"});
        }
        if (chance(3))
            w << "group" << "by" << column();
        if (chance(3))
            w << "order" << "by" << column();
        if (chance(8))
            w << "union" << "select" << column() << "from" << table();
        if (chance(8))
            w << ";";
    }

    // Entries of a comma list, some of them empty; now and then an ANSI join.
    void fromList(QStringList& w)
    {
        const int entries = 1 + below(4);
        for (int n = 0; n < entries; ++n) {
            // One entry in 6 is left empty, which yields ", ," or a leading comma.
            if (!chance(6)) {
                if (chance(8)) {
                    w << "(" << "select" << column() << "from" << table() << ")";
                } else {
                    w << table();
                }
                if (!chance(4)) {
                    if (chance(4))
                        w << "as";
                    // The alias is recorded before the later conditions are built, so they can
                    // refer to it. The alias of the ANSI join is never recorded.
                    aliases_.append(alias());
                    w << aliases_.last();
                }
                if (chance(6))
                    w << "with" << pick({"(nolock)", "(updlock, holdlock)", "(index(i))"});
                if (chance(8))
                    w << pick({"left outer join", "inner join", "join"}) << table() << alias() << "on"
                      << column() << "=" << column();
            }
            // Always writes a comma between entries, and after the last entry in 1 case of 8.
            if (n + 1 < entries || chance(8))
                w << ",";
        }
    }

    void condition(QStringList& w)
    {
        switch (below(7)) {
        case 0:
        case 1:
        // Old outer join conditions come up in 3 cases of 7, with "*=" in 3 of 5 picks. The
        // right-hand side is always a qualified column.
        case 6: w << column() << pick({"*=", "=*", "*=", "*=", "="}) << qualifiedColumn(); break;
        case 2:
            w << column();
            if (chance(4))
                w << "not";
            w << "between" << value() << pick({"and", "And"}) << value();
            break;
        case 3:
            w << "(";
            condition(w);
            w << pick({"or", "Or", "and"});
            condition(w);
            w << ")";
            break;
        // Operator and operand are drawn independently, so "in" can get a pattern and "like" a
        // list or a subquery.
        case 4: w << column() << pick({"in", "like"}) << pick({"('A','B')", "'%护士%'", "(select id from t)"}); break;
        default:
            expression(w);
            w << pick({"=", "<>", ">=", "<", "!=", "!<"});
            expression(w);
            break;
        }
    }

    void insert(QStringList& w)
    {
        w << pick({"insert", "INSERT"}) << "into" << table();
        if (chance(3)) {
            w << "values" << "(";
        } else {
            // The column list is fixed at three names, but 1 to 4 values follow, so the counts
            // often disagree.
            w << "(" << "patient_id" << "," << "start_time" << "," << "stop_time" << ")" << "values" << "(";
        }
        for (int n = 1 + below(4); n > 0; --n) {
            w << value();
            if (n > 1)
                w << ",";
        }
        w << ")";
        if (chance(4))
            w << "," << "(" << value() << ")";
    }

    void update(QStringList& w)
    {
        w << "update" << table() << "set";
        for (int n = 1 + below(3); n > 0; --n) {
            w << pick({"start_time", "stop_time", "name"}) << "=";
            expression(w);
            if (n > 1)
                w << ",";
        }
        // One update in 4 has no WHERE clause.
        if (chance(4))
            return;
        w << "where";
        condition(w);
    }

    std::mt19937 rng_;
    QStringList aliases_;
};

// Gives the same four columns for every named table, ignores its first argument, and gives none
// for an empty name or a subquery. "datetime" is written in lower case, unlike "DATETIME".
QList<SqlTranslator::Column> columnsOf(const QString&, const QString& table)
{
    if (table.isEmpty() || table.startsWith(u'('))
        return {};
    return {{QStringLiteral("id"), QStringLiteral("INT")},
            {QStringLiteral("patient_id"), QStringLiteral("VARCHAR(20)")},
            {QStringLiteral("start_time"), QStringLiteral("DATETIME")},
            {QStringLiteral("stop_time"), QStringLiteral("datetime")}};
}

// Has three answers: true for the two time columns, false for id, and nullopt for any other
// column, so the unknown case is exercised too.
std::optional<bool> isDateColumn(const QString&, const QString&, const QString& column)
{
    if (column.compare(u"start_time", Qt::CaseInsensitive) == 0
        || column.compare(u"stop_time", Qt::CaseInsensitive) == 0)
        return true;
    return column.compare(u"id", Qt::CaseInsensitive) == 0 ? std::optional<bool>(false) : std::nullopt;
}

// Each translation of the statement: for the store, with the tables'
// columns listed or asked one by one, and for the server.
void translateEveryWay(const QString& sql)
{
    // Only an AppError is caught, and its number must be SqlError. Any other exception escapes to
    // the test framework and fails the test.
    const auto refusedOnly = [&](const auto& run) {
        try {
            run();
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, ErrNo::SqlError) << e.Description.toStdString();
        }
    };
    // Translates with no schema, with the column lists, with both column lists and date lookup,
    // and rewrites joins for the server.
    refusedOnly([&] { SqlTranslator::translate(sql); });
    refusedOnly([&] { SqlTranslator::translate(sql, columnsOf); });
    refusedOnly([&] { SqlTranslator::translate(sql, columnsOf, isDateColumn); });
    refusedOnly([&] { SqlTranslator::rewriteOuterJoins(sql, SqlTranslator::JoinStyle::SqlServer); });
}

// The statement being translated, for the sanitizer's report: a fault stops
// the program before the test can say which statement it was.
QByteArray current;

TEST(TranslatorFuzz, RandomStatementsAreTranslatedOrRefused)
{
#ifdef NV_SANITIZED
    // When the sanitizer stops the process, prints the statement held in current, since the scoped
    // trace is never reported.
    __sanitizer_set_death_callback([] { std::fprintf(stderr, "translating: %s\n", current.constData()); });
#endif
    constexpr unsigned kStatements = 3000;
    for (unsigned seed = 1; seed <= kStatements; ++seed) {
        const QString sql = StatementMaker(seed).statement();
        // Set before translating, so the callback always names the statement that was being
        // translated.
        current = "statement " + QByteArray::number(seed) + ": " + sql.toUtf8();
        SCOPED_TRACE(testing::Message() << "statement " << seed << ": " << sql.toStdString());
        translateEveryWay(sql);
        // Stops at the first failure, so one seed and one statement stand in the report.
        if (HasFailure())
            break;
    }
#ifdef NV_SANITIZED
    // Removes the callback so that no later test reports a stale statement.
    __sanitizer_set_death_callback(nullptr);
#endif
}

} // namespace
