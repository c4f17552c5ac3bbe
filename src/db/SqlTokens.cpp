#include "db/SqlTokens.h"

#include "platform/TextCollation.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace SqlTokens {

QString Token::name() const
{
    if (kind != TokenKind::Quoted || text.isEmpty())
        return text;
    const QChar open = text[0];
    const QChar close = open == u'[' ? u']' : u'"';
    QString inner = text.mid(1);
    if (inner.endsWith(close))
        inner.chop(1);
    inner.replace(QString(2, close), QString(close));
    return inner;
}

bool Token::is(QStringView keyword) const
{
    return kind == TokenKind::Identifier && sameIgnoringCase(text, keyword);
}

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// ASCII letters, digits and the marks a bare word may hold: a statement is
// mostly ASCII, and its words are told by these tests without asking Qt
// what kind of character each letter is.
constexpr bool asciiWordPart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'
           || c == u'@' || c == u'#' || c == u'$';
}

constexpr bool asciiWordStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'@' || c == u'#';
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'@' || c == u'#' || c.isSurrogate();
}

bool isIdentPart(QChar c)
{
    if (c.unicode() < 128)
        return asciiWordPart(c.unicode());
    return isIdentStart(c) || c.isLetterOrNumber() || c.isMark();
}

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

namespace {

// What an ASCII character starts, looked up once per token instead of
// tested against each kind in turn.
enum class Starts : unsigned char { Operator, Space, Word, Digit, Punct, Quote, Bracket, DoubleQuote, Minus, Slash, Parameter };

constexpr std::array<Starts, 128> startsTable()
{
    std::array<Starts, 128> t{};
    for (char16_t c = 0; c < 128; ++c) {
        if (c == u' ' || (c >= 9 && c <= 13))
            t[c] = Starts::Space;
        else if (c >= u'0' && c <= u'9')
            t[c] = Starts::Digit;
        else if (asciiWordStart(c))
            t[c] = Starts::Word;
    }
    t[u'.'] = t[u','] = t[u'('] = t[u')'] = t[u';'] = Starts::Punct;
    t[u'\''] = Starts::Quote;
    t[u'['] = Starts::Bracket;
    t[u'"'] = Starts::DoubleQuote;
    t[u'-'] = Starts::Minus;
    t[u'/'] = Starts::Slash;
    t[u'?'] = Starts::Parameter;
    return t;
}

constexpr std::array<Starts, 128> kStarts = startsTable();

constexpr std::array<bool, 128> wordPartTable()
{
    std::array<bool, 128> t{};
    for (char16_t c = 0; c < 128; ++c)
        t[c] = asciiWordPart(c);
    return t;
}

constexpr std::array<bool, 128> kWordPart = wordPartTable();

} // namespace

QList<Token> tokenise(const QString& s)
{
    const qsizetype n = s.size();
    const char16_t* const p = QStringView(s).utf16();
    QList<Token> out;
    qsizetype i = 0;
    auto push = [&](TokenKind kind, qsizetype start) { out.append(Token{kind, s.mid(start, i - start)}); };
    auto isSpace = [](char16_t c) { return c < 128 ? kStarts[c] == Starts::Space : QChar::isSpace(c); };
    auto isPart = [](char16_t c) { return c < 128 ? kWordPart[c] : isIdentPart(QChar(c)); };
    while (i < n) {
        const qsizetype start = i;
        const char16_t c = p[i];
        // The character after: only a few kinds look at it.
        auto next = [&] { return i + 1 < n ? p[i + 1] : char16_t(0); };
        Starts starts;
        if (c < 128)
            starts = kStarts[c];
        else if (QChar::isSpace(c))
            starts = Starts::Space;
        else if (isIdentStart(QChar(c)))
            starts = Starts::Word;
        else
            starts = Starts::Operator;
        TokenKind kind = TokenKind::Operator;
        switch (starts) {
        case Starts::Space:
            while (i < n && isSpace(p[i]))
                ++i;
            kind = TokenKind::Space;
            break;
        case Starts::Minus:
            if (next() != u'-') {
                ++i;
                kind = TokenKind::Operator;
                break;
            }
            while (i < n && p[i] != u'\n')
                ++i;
            kind = TokenKind::Comment;
            break;
        case Starts::Slash:
            if (next() != u'*') {
                ++i;
                kind = TokenKind::Operator;
                break;
            }
            {
                const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
                i = end < 0 ? n : end + 2;
            }
            kind = TokenKind::Comment;
            break;
        case Starts::Quote:
            i = scanQuoted(s, i, u'\'');
            kind = TokenKind::String;
            break;
        case Starts::Bracket:
            i = scanQuoted(s, i, u']');
            kind = TokenKind::Quoted;
            break;
        case Starts::DoubleQuote:
            i = scanQuoted(s, i, u'"');
            kind = TokenKind::Quoted;
            break;
        case Starts::Digit:
            while (i < n && isAsciiDigit(p[i]))
                ++i;
            if (i < n && p[i] == u'.' && !(i + 1 < n && p[i + 1] == u'.')) {
                ++i;
                while (i < n && isAsciiDigit(p[i]))
                    ++i;
            }
            if (i < n && (p[i] == u'e' || p[i] == u'E')) {
                qsizetype k = i + 1;
                if (k < n && (p[k] == u'+' || p[k] == u'-'))
                    ++k;
                if (k < n && isAsciiDigit(p[k])) {
                    i = k;
                    while (i < n && isAsciiDigit(p[i]))
                        ++i;
                }
            }
            kind = TokenKind::Number;
            break;
        case Starts::Word:
            if ((c == u'N' || c == u'n') && next() == u'\'') {
                i = scanQuoted(s, i + 1, u'\'');
                kind = TokenKind::String;
                break;
            }
            ++i;
            while (i < n && isPart(p[i]))
                ++i;
            kind = TokenKind::Identifier;
            break;
        case Starts::Parameter:
            ++i;
            kind = TokenKind::Parameter;
            break;
        case Starts::Punct:
            ++i;
            kind = TokenKind::Punct;
            break;
        case Starts::Operator:
            i += (i + 1 < n && twoCharacterOperator(QChar(c), QChar(next()))) ? 2 : 1;
            kind = TokenKind::Operator;
            break;
        }
        push(kind, start);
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
