#pragma once

#include <QList>
#include <QString>

// SQL Server text as tokens. Everything that reads the hospital's SQL (the
// dialect translation, recognising procedure calls, recordset filters) splits
// it here, so they all agree on where a literal, a bracketed name or a comment
// begins and ends.
namespace SqlTokens {

enum class TokenKind {
    Space,       // blanks, tabs, line breaks
    Comment,     // -- to end of line, /* ... */
    String,      // '...' with '' inside; N'...' too
    Identifier,  // bare word (also keywords and @variables)
    Quoted,      // [name] or "name"
    Number,
    Parameter,   // ?
    Operator,    // + - * / % = < > <> != <= >= *= || and the like
    Punct,       // . , ( ) ;
};

struct Token
{
    TokenKind kind;
    QString text;

    bool significant() const { return kind != TokenKind::Space && kind != TokenKind::Comment; }
    bool isName() const { return kind == TokenKind::Identifier || kind == TokenKind::Quoted; }
    // The identifier without brackets or quotes.
    QString name() const;
    // Case-blind keyword test for bare words.
    bool is(QStringView keyword) const;
    bool isPunct(QChar c) const { return kind == TokenKind::Punct && text.size() == 1 && text[0] == c; }
    bool isOp(QStringView op) const { return kind == TokenKind::Operator && text == op; }
};

// Splits SQL text into tokens; joining the texts gives the input back. An
// unterminated literal, bracket or comment runs to the end of the text.
QList<Token> tokenise(const QString& sql);
QString join(const QList<Token>& tokens);

// The text of a string literal token without quotes, '' made one quote.
QString unquote(const Token& stringToken);

} // namespace SqlTokens
