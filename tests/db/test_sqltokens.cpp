/*
 * Tests SqlTokens, which splits SQL text into typed tokens whose texts, joined, give back the
 * input exactly. Token counts show that blanks and punctuation are tokens of their own and that
 * none is empty. The operator cases fix which character pairs form one token, and Token::is() must
 * agree with Qt's case-insensitive compare, and only for non-quoted kinds.
 */
#include "db/SqlTokens.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlTokens, TokensJoinBackToTheInput)
{
    // Covers a doubled bracket inside a bracketed name, a doubled quote in an N-prefixed literal,
    // an exponent, *= and a block comment with no end.
    const QString sql = QStringLiteral("select [a]]b], \"q\", N'x''y', 1.5e3, ?, a*=b --c\n/* unterminated");
    EXPECT_EQ(SqlTokens::join(SqlTokens::tokenise(sql)), sql);
    EXPECT_EQ(SqlTokens::tokenise(QStringLiteral("[a]]b]"))[0].name(), QStringLiteral("a]b"));
}

// A statement of single characters (a list of short qualified names,
// brackets) loses no token and joins back to itself.
TEST(SqlTokens, StatementsOfManyShortTokens)
{
    QString names;
    for (int i = 0; i < 400; ++i)
        names += QStringLiteral("a.b,");
    // Each "a.b," is four tokens, so 400 of them give 1600. The select case adds select, x, from,
    // t and three blanks for 1607, and nineteen opening brackets with one closing one make 20.
    const struct
    {
        QString sql;
        qsizetype tokens;
    } cases[] = {
        {QStringLiteral("a"), 1},
        {QStringLiteral("a,b"), 3},
        {QStringLiteral("((((((((((((((((((()"), 20},
        {names, 1600},
        {QStringLiteral("select ") + names + QStringLiteral("x from t"), 1607},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters name a failing case.
        SCOPED_TRACE(c.sql.left(20).toStdString());
        const QList<SqlTokens::Token> tokens = SqlTokens::tokenise(c.sql);
        EXPECT_EQ(tokens.size(), c.tokens);
        EXPECT_EQ(SqlTokens::join(tokens), c.sql);
        for (const SqlTokens::Token& t : tokens)
            EXPECT_FALSE(t.text.isEmpty());
    }
    EXPECT_TRUE(SqlTokens::tokenise(QString()).isEmpty());
}

// Two-character operators are one token, any other pair two; a token's text
// changed leaves another statement's tokens as they were.
TEST(SqlTokens, OperatorsOfOneAndTwoCharacters)
{
    const struct
    {
        const char* sql;
        QStringList operators;
    } cases[] = {
        {"a<>b", {"<>"}},   {"a!=b", {"!="}},   {"a<=b", {"<="}},    {"a>=b", {">="}},
        {"a!<b", {"!<"}},   {"a!>b", {"!>"}},   {"a||b", {"||"}},    {"a==b", {"=="}},
        {"a<<b", {"<<"}},   {"a>>b", {">>"}},   {"a*=b", {"*="}},    {"a=<b", {"=", "<"}},
        {"a=*b", {"=", "*"}}, {"a+-b", {"+", "-"}}, {"a<", {"<"}},     {"a!", {"!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        QStringList operators;
        for (const SqlTokens::Token& t : SqlTokens::tokenise(QString::fromLatin1(c.sql)))
            if (t.kind == SqlTokens::TokenKind::Operator)
                operators.append(t.text);
        EXPECT_EQ(operators, c.operators);
    }
    // The tokens of "a , b" are a, blank, comma, blank and b, so indexes 1 and 2 are the blank and
    // the comma.
    QList<SqlTokens::Token> tokens = SqlTokens::tokenise(QStringLiteral("a , b"));
    tokens[2].text += QLatin1Char(';');
    tokens[1].text += QLatin1Char(';');
    const QList<SqlTokens::Token> again = SqlTokens::tokenise(QStringLiteral("x , y"));
    EXPECT_EQ(again[1].text, QStringLiteral(" "));
    EXPECT_EQ(again[2].text, QStringLiteral(","));
}

// A keyword test answers as Qt's comparison without case does, also for
// words with letters beyond ASCII that fold to ASCII ones.
TEST(SqlTokens, KeywordTestAgreesWithQtsFolding)
{
    // Besides plain changes of case, the list holds a shorter word, a longer one, an underscore
    // prefix and three words with one non-ASCII letter.
    const QStringList words = {QStringLiteral("select"), QStringLiteral("SELECT"), QStringLiteral("SeLeCt"),
                               QStringLiteral("selec"),  QStringLiteral("selectx"), QStringLiteral("ſelect"),
                               QStringLiteral("ｓelect"), QStringLiteral("sélect"),  QStringLiteral("_select")};
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        const SqlTokens::Token token{SqlTokens::TokenKind::Identifier, word};
        for (QStringView keyword : {QStringView(u"select"), QStringView(u"SELECT")})
            EXPECT_EQ(token.is(keyword), word.compare(keyword, Qt::CaseInsensitive) == 0);
    }
    // A Quoted token is no keyword even when its text is one.
    EXPECT_FALSE((SqlTokens::Token{SqlTokens::TokenKind::Quoted, QStringLiteral("select")}).is(u"select"));
}

} // namespace
