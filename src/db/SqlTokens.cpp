/*
 * Splits SQL Server text into typed tokens in one left-to-right pass. Each token's text is the
 * exact slice of input it covers, so join() gives the input back unchanged. tokenise() picks the
 * kind from the first one or two characters. The quoted forms share scanQuoted(), which keeps a
 * doubled closing character inside the literal. Token::name() and unquote() then undo the quoting
 * of bracketed names and of string literals.
 */
#include "db/SqlTokens.h"

#include <QStringList>

namespace SqlTokens {

QString Token::name() const
{
    // Only Quoted tokens have delimiters to strip; a bare identifier is returned as written.
    if (kind != TokenKind::Quoted || text.isEmpty())
        return text;
    const QChar open = text[0];
    // tokenise makes Quoted tokens only from '[' or '"', so an opening '[' pairs with ']' and
    // anything else pairs with '"'.
    const QChar close = open == u'[' ? u']' : u'"';
    QString inner = text.mid(1);
    // A name left unterminated at the end of the text has no closer to chop.
    if (inner.endsWith(close))
        inner.chop(1);
    // A doubled closer inside stands for one: "[a]]b]" gives inner "a]]b" and then "a]b".
    inner.replace(QString(2, close), QString(close));
    return inner;
}

bool Token::is(QStringView keyword) const
{
    return kind == TokenKind::Identifier && text.compare(keyword, Qt::CaseInsensitive) == 0;
}

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool isIdentStart(QChar c)
{
    // '@' and '#' start words, so @variables and #names come out as one Identifier. Surrogates are
    // let in so that a character outside the basic plane is not split in two.
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#' || c.isSurrogate();
}

bool isIdentPart(QChar c)
{
    // '$' may follow the first character of a word but never start one.
    return isIdentStart(c) || c.isLetterOrNumber() || c.isMark() || c == u'$';
}

// Returns the index just past the closing character, or s.size() when there is none. For "'it''s'
// x" from 0, the doubled quote is skipped and the result is 7.
qsizetype scanQuoted(const QString& s, qsizetype i, QChar close)
{
    // i is on the opening character; a doubled close character stays inside.
    ++i;
    while (i < s.size()) {
        if (s[i] == close) {
            if (i + 1 < s.size() && s[i + 1] == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

// The operators of two characters the dialects share.
bool twoCharacterOperator(QChar a, QChar b)
{
    // '*=' is the old outer-join operator that the translator rewrites, and '!<' and '!>' are
    // comparisons. Any other pair gives a one-character operator.
    switch (a.unicode()) {
    case u'*': return b == u'=';
    case u'<': return b == u'>' || b == u'=' || b == u'<';
    case u'!': return b == u'=' || b == u'<' || b == u'>';
    case u'>': return b == u'=' || b == u'>';
    case u'|': return b == u'|';
    case u'=': return b == u'=';
    default: return false;
    }
}

} // namespace

QList<Token> tokenise(const QString& s)
{
    const qsizetype n = s.size();
    QList<Token> out;
    qsizetype i = 0;
    // Every branch advances i by at least one character, so the loop always ends.
    while (i < n) {
        const qsizetype start = i;
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        TokenKind kind = TokenKind::Operator;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            kind = TokenKind::Space;
        } else if (c == u'-' && next == u'-') {
            // The scan stops before the '\n', which then starts the next Space token.
            while (i < n && s[i] != u'\n')
                ++i;
            kind = TokenKind::Comment;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            // An unterminated block comment takes the rest of the text.
            i = end < 0 ? n : end + 2;
            kind = TokenKind::Comment;
        } else if (c == u'\'') {
            i = scanQuoted(s, i, u'\'');
            kind = TokenKind::String;
        } else if (c == u'[') {
            i = scanQuoted(s, i, u']');
            kind = TokenKind::Quoted;
        } else if (c == u'"') {
            i = scanQuoted(s, i, u'"');
            kind = TokenKind::Quoted;
        } else if (isAsciiDigit(c)) {
            while (i < n && isAsciiDigit(s[i]))
                ++i;
            // A dot followed by a second dot is not taken into the number. "1..2" gives the Number
            // "1" and then two Punct dots.
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && isAsciiDigit(s[i]))
                    ++i;
            }
            // The exponent is taken only when a digit follows it. "2e+5" is one Number, while
            // "2ex" is the Number "2" followed by the Identifier "ex".
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                qsizetype k = i + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                if (k < n && isAsciiDigit(s[k])) {
                    i = k;
                    while (i < n && isAsciiDigit(s[i]))
                        ++i;
                }
            }
            kind = TokenKind::Number;
        } else if ((c == u'N' || c == u'n') && next == u'\'') {
            i = scanQuoted(s, i + 1, u'\'');
            kind = TokenKind::String;
        } else if (isIdentStart(c)) {
            ++i;
            while (i < n && isIdentPart(s[i]))
                ++i;
            kind = TokenKind::Identifier;
        } else if (c == u'?') {
            ++i;
            kind = TokenKind::Parameter;
        } else if (c == u'.' || c == u',' || c == u'(' || c == u')' || c == u';') {
            ++i;
            kind = TokenKind::Punct;
        } else {
            i += (i + 1 < n && twoCharacterOperator(c, next)) ? 2 : 1;
            kind = TokenKind::Operator;
        }
        // Slicing from start to i is what lets join() rebuild the input exactly.
        out.append(Token{kind, s.mid(start, i - start)});
    }
    return out;
}

QString join(const QList<Token>& tokens)
{
    QString out;
    for (const Token& t : tokens)
        out += t.text;
    return out;
}

QString unquote(const Token& token)
{
    QString text = token.text;
    // N'it''s' gives it's. The closing quote is chopped only when present, because an unterminated
    // literal runs to the end of the text.
    if (text.startsWith(u'N') || text.startsWith(u'n'))
        text.remove(0, 1);
    if (text.startsWith(u'\''))
        text.remove(0, 1);
    if (text.endsWith(u'\''))
        text.chop(1);
    text.replace(QStringLiteral("''"), QStringLiteral("'"));
    return text;
}

} // namespace SqlTokens
