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

// The texts of one ASCII character, made once: most tokens of a statement
// are such (a blank, a comma, a dot, a bracket), and a copy of one of these
// costs no allocation.
const QString& oneCharacter(char16_t c)
{
    static const auto texts = [] {
        std::array<QString, 128> t;
        for (char16_t k = 0; k < 128; ++k)
            t[k] = QString(QChar(k));
        return t;
    }();
    return texts[c];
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

// Tokens written into a list of empty ones made ready at once: QList's
// append checks for sharing and room on every token, which cost more than
// recognising the token, and a statement has a token every few characters.
class TokenSink
{
public:
    explicit TokenSink(qsizetype capacity)
    {
        out_.resize(capacity);
        at_ = out_.data();
    }

    void push(TokenKind kind, QString&& text)
    {
        if (used_ == out_.size()) {
            // Rare: a statement of more tokens than the estimate.
            out_.resize(2 * used_ + 16);
            at_ = out_.data();
        }
        Token& t = at_[used_++];
        t.kind = kind;
        t.text.swap(text);
    }

    QList<Token> take()
    {
        // The tokens past the last are empty: dropping them frees nothing.
        out_.resize(used_);
        return std::move(out_);
    }

private:
    QList<Token> out_;
    Token* at_ = nullptr;
    qsizetype used_ = 0;
};

QList<Token> tokens(const QString& s, bool borrowed)
{
    const qsizetype n = s.size();
    // A statement's tokens are some two characters long on average (a word
    // and the blank after it): room for them once, not grown as they come.
    TokenSink out(n / 2 + 1);
    qsizetype i = 0;
    auto push = [&](TokenKind kind, qsizetype start) {
        if (borrowed)
            out.push(kind, QString::fromRawData(s.constData() + start, i - start));
        else if (i - start == 1 && s[start].unicode() < 128)
            out.push(kind, QString(oneCharacter(s[start].unicode())));
        else
            out.push(kind, s.mid(start, i - start));
    };
    while (i < n) {
        const qsizetype start = i;
        const QChar c = s[i];
        const QChar next = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            push(TokenKind::Space, start);
        } else if (c == u'-' && next == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            push(TokenKind::Comment, start);
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            push(TokenKind::Comment, start);
        } else if (c == u'\'') {
            i = scanQuoted(s, i, u'\'');
            push(TokenKind::String, start);
        } else if ((c == u'N' || c == u'n') && next == u'\'') {
            i = scanQuoted(s, i + 1, u'\'');
            push(TokenKind::String, start);
        } else if (c == u'[') {
            i = scanQuoted(s, i, u']');
            push(TokenKind::Quoted, start);
        } else if (c == u'"') {
            i = scanQuoted(s, i, u'"');
            push(TokenKind::Quoted, start);
        } else if (isAsciiDigit(c)) {
            while (i < n && isAsciiDigit(s[i]))
                ++i;
            if (i < n && s[i] == u'.' && !(i + 1 < n && s[i + 1] == u'.')) {
                ++i;
                while (i < n && isAsciiDigit(s[i]))
                    ++i;
            }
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
            push(TokenKind::Number, start);
        } else if (c.unicode() < 128 ? asciiWordStart(c.unicode()) : isIdentStart(c)) {
            ++i;
            while (i < n && isIdentPart(s[i]))
                ++i;
            push(TokenKind::Identifier, start);
        } else if (c == u'?') {
            ++i;
            push(TokenKind::Parameter, start);
        } else if (c == u'.' || c == u',' || c == u'(' || c == u')' || c == u';') {
            ++i;
            push(TokenKind::Punct, start);
        } else {
            i += (i + 1 < n && twoCharacterOperator(c, next)) ? 2 : 1;
            push(TokenKind::Operator, start);
        }
    }
    return out.take();
}

} // namespace

QList<Token> tokenise(const QString& sql)
{
    return tokens(sql, false);
}

QList<Token> tokeniseBorrowing(const QString& sql)
{
    return tokens(sql, true);
}

QString join(const QList<Token>& tokens)
{
    qsizetype size = 0;
    for (const Token& t : tokens)
        size += t.text.size();
    QString out(size, Qt::Uninitialized);
    QChar* at = out.data();
    for (const Token& t : tokens) {
        std::copy_n(t.text.constData(), t.text.size(), at);
        at += t.text.size();
    }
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
