#include "db/CallText.h"

#include "db/SqlTokens.h"
#include "platform/AppError.h"

#include <algorithm>
#include <iterator>

namespace CallText {

namespace {

using SqlTokens::Token;
using SqlTokens::TokenKind;
using Tokens = QList<Token>;

// Words that begin an ordinary statement; a batch starting with one of them is
// never a procedure call.
constexpr QStringView kStatementWords[] = {
    u"select",   u"insert",  u"update",  u"delete",  u"create",    u"drop",    u"alter",   u"with",
    u"pragma",   u"begin",   u"commit",  u"rollback", u"end",      u"save",    u"set",     u"declare",
    u"if",       u"while",   u"use",     u"grant",   u"revoke",    u"truncate", u"merge",  u"values",
    u"explain",  u"analyze", u"vacuum",  u"attach",  u"detach",    u"reindex", u"replace", u"print",
    u"return",   u"go",      u"raiserror", u"waitfor"};

bool isStatementWord(const Token& t)
{
    if (t.kind != TokenKind::Identifier)
        return false;
    const QString lower = t.text.toLower();
    return std::find(std::begin(kStatementWords), std::end(kStatementWords), lower) != std::end(kStatementWords);
}

Tokens significantTokens(const QString& text)
{
    Tokens out;
    for (const Token& t : SqlTokens::tokenise(text))
        if (t.significant())
            out.append(t);
    while (!out.isEmpty() && out.last().isPunct(u';'))
        out.removeLast();
    return out;
}

// "db.dbo.name", "db..name", "[db].[dbo].[name]", "name" from i; the index
// past it, or -1.
int readName(const Tokens& t, int i, QString* name)
{
    if (i >= t.size() || !t[i].isName())
        return -1;
    QString out = t[i].name();
    int j = i + 1;
    while (j < t.size() && t[j].isPunct(u'.')) {
        if (j + 1 < t.size() && t[j + 1].isName()) {
            out += u'.' + t[j + 1].name();
            j += 2;
        } else if (j + 1 < t.size() && t[j + 1].isPunct(u'.')) {
            out += u'.';
            j += 1;
        } else {
            return -1;
        }
    }
    *name = out;
    return j;
}

// One argument from i: 'text', N'text', a signed number, NULL or a bare word
// (T-SQL takes a bare word as a text argument). The index past it, or -1.
int readArgument(const Tokens& t, int i, QVariant* value)
{
    if (i >= t.size())
        return -1;
    const Token& tok = t[i];
    if (tok.kind == TokenKind::String) {
        *value = SqlTokens::unquote(tok);
        return i + 1;
    }
    QString sign;
    int k = i;
    if (tok.kind == TokenKind::Operator && (tok.text == u"-" || tok.text == u"+")) {
        sign = tok.text == u"-" ? QStringLiteral("-") : QString();
        ++k;
    }
    if (k < t.size() && t[k].kind == TokenKind::Number) {
        const QString digits = sign + t[k].text;
        bool ok = false;
        const qlonglong whole = digits.toLongLong(&ok);
        if (ok) {
            *value = whole;
        } else {
            const double d = digits.toDouble(&ok);
            if (!ok)
                return -1;
            *value = d;
        }
        return k + 1;
    }
    if (!sign.isEmpty() || k != i)
        return -1;
    if (tok.is(u"null")) {
        *value = QVariant();
        return i + 1;
    }
    if (tok.kind == TokenKind::Identifier && !tok.text.startsWith(u'@')) {
        *value = tok.text;
        return i + 1;
    }
    return -1;
}

// Comma-separated arguments from i up to end; false when malformed. An empty
// range is no arguments.
bool readArguments(const Tokens& t, int i, int end, QVariantList* args)
{
    if (i >= end)
        return true;
    while (true) {
        QVariant v;
        const int next = readArgument(t, i, &v);
        if (next < 0 || next > end)
            return false;
        args->append(v);
        if (next == end)
            return true;
        if (!t[next].isPunct(u','))
            return false;
        i = next + 1;
        if (i >= end)
            return false;  // a trailing comma
    }
}

} // namespace

std::optional<Call> recognise(const QString& text)
{
    const Tokens t = significantTokens(text);
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool exec = false;
    if (t[0].is(u"exec") || t[0].is(u"execute")) {
        exec = true;
        i = 1;
    } else if (isStatementWord(t[0])) {
        return std::nullopt;
    }
    Call call;
    const int afterName = readName(t, i, &call.name);
    if (afterName < 0)
        return std::nullopt;
    const int n = int(t.size());

    // name(args): the whole text is the call.
    if (!exec && afterName < n && t[afterName].isPunct(u'(') && t[n - 1].isPunct(u')')) {
        int depth = 0;
        for (int k = afterName; k < n; ++k) {
            if (t[k].isPunct(u'('))
                ++depth;
            else if (t[k].isPunct(u')') && --depth == 0 && k != n - 1)
                return std::nullopt;
        }
        call.form = Form::Parenthesised;
        if (!readArguments(t, afterName + 1, n - 1, &call.args))
            return std::nullopt;
        return call;
    }

    // [Exec] name args: a one-word batch without Exec is too easily something
    // else, so without Exec the name must be qualified or have arguments.
    if (!exec && afterName == n && !call.name.contains(u'.'))
        return std::nullopt;
    call.form = Form::Batch;
    if (!readArguments(t, afterName, n, &call.args))
        return std::nullopt;
    return call;
}

QString quoted(const QString& text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

Call parse(const QString& text)
{
    if (auto call = recognise(text))
        return *call;
    throw AppError(ErrNo::InvalidProcedureCall, programTitle(),
                   QStringLiteral("无效的存储过程调用：") + text.left(200));
}

} // namespace CallText
