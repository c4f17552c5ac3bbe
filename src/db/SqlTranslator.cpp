/*
 * Translates one SQL Server statement into SQLite text as a chain of passes over a token list. In
 * order, the passes drop lock hints, shorten db.dbo. names, map isnull/left/convert, strip N
 * prefixes, turn '+' on texts into '||', move TOP n to a trailing LIMIT and rebuild '*=' joins as
 * LEFT OUTER JOIN. Each pass takes and returns the whole list, so a later pass sees the earlier
 * ones' output; the substr and CAST written by rewriteFunctions are, for example, what the
 * concatenation pass then recognises as text. When a columnsOf lookup is given, DateNormaliser
 * finally rewrites string literals compared with or inserted into date columns, and it reports
 * which '?' parameters are dates. rewriteOuterJoins runs the join rewrite alone, with the join
 * style chosen by the caller.
 */
#include "db/SqlTranslator.h"

#include "db/DateText.h"
#include "db/SqlTokens.h"
#include "platform/AppError.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace SqlTranslator {

using SqlTokens::join;
using SqlTokens::tokenise;
using SqlTokens::Token;
using SqlTokens::TokenKind;
using SqlTokens::unquote;

bool isDateType(const QString& declaredType)
{
    // The test is by substring, so DATE, DATETIME, SMALLDATETIME, TIME and also TIMESTAMP all
    // count as date types.
    return declaredType.contains(QStringLiteral("DATE"), Qt::CaseInsensitive)
           || declaredType.contains(QStringLiteral("TIME"), Qt::CaseInsensitive);
}

bool isDateType(QByteArrayView declaredType)
{
    return isDateType(QString::fromUtf8(declaredType));
}

namespace {

using Tokens = QList<Token>;

int nextSig(const Tokens& t, int i)
{
    // When no significant token follows, the result is t.size(); prevSig returns -1 in the same
    // case. Callers test for these two sentinels.
    for (++i; i < t.size(); ++i)
        if (t[i].significant())
            return i;
    return int(t.size());
}

int prevSig(const Tokens& t, int i)
{
    for (--i; i >= 0; --i)
        if (t[i].significant())
            return i;
    return -1;
}

bool at(const Tokens& t, int i, QStringView keyword)
{
    // The bounds check lets callers pass the sentinels of nextSig/prevSig straight in.
    return i >= 0 && i < t.size() && t[i].is(keyword);
}

bool punctAt(const Tokens& t, int i, QChar c)
{
    return i >= 0 && i < t.size() && t[i].isPunct(c);
}

// The token that balances the one at `from`, walking forward (step 1) or
// backward (step -1) and counting nesting; -1 when the text is unbalanced.
template <class Deeper, class Shallower>
int matchNested(const Tokens& t, int from, int step, Deeper deeper, Shallower shallower)
{
    int depth = 0;
    // The starting token itself counts one level deep, so its own partner is the one that brings
    // depth back to zero. For "( a ( b ) )" from 0, the result is the last token.
    for (int i = from; i >= 0 && i < t.size(); i += step) {
        if (deeper(t[i]))
            ++depth;
        else if (shallower(t[i]) && --depth == 0)
            return i;
    }
    return -1;
}

int matchParen(const Tokens& t, int open)
{
    return matchNested(t, open, 1, [](const Token& k) { return k.isPunct(u'('); },
                       [](const Token& k) { return k.isPunct(u')'); });
}

int matchOpenParen(const Tokens& t, int close)
{
    return matchNested(t, close, -1, [](const Token& k) { return k.isPunct(u')'); },
                       [](const Token& k) { return k.isPunct(u'('); });
}

int matchCaseEnd(const Tokens& t, int caseIdx)
{
    return matchNested(t, caseIdx, 1, [](const Token& k) { return k.is(u"case"); },
                       [](const Token& k) { return k.is(u"end"); });
}

int matchCaseStart(const Tokens& t, int endIdx)
{
    return matchNested(t, endIdx, -1, [](const Token& k) { return k.is(u"end"); },
                       [](const Token& k) { return k.is(u"case"); });
}

const QSet<QString>& charTypes()
{
    // The names are stored in lower case, and every lookup lowers its key first.
    static const QSet<QString> s = {QStringLiteral("char"), QStringLiteral("varchar"),
                                    QStringLiteral("nchar"), QStringLiteral("nvarchar"),
                                    QStringLiteral("text"), QStringLiteral("ntext")};
    return s;
}

[[noreturn]] void raiseDateConversion()
{
    // The message is in the server's words for a date string it cannot convert.
    throw AppError(ErrNo::SqlError, storeErrorSource(),
                   QStringLiteral("从字符串转换日期和/或时间时，转换失败。"));
}

// The server's words for a statement it cannot parse, naming the token it
// stopped at: a comma, or the keyword that ends the FROM list.
[[noreturn]] void raiseSyntaxErrorNear(const Token& tok)
{
    // A comma is named alone; any other token gets the server's keyword prefix.
    const QString near = u'\'' + tok.text + u'\'';
    throw AppError(ErrNo::SqlError, storeErrorSource(),
                   (tok.isPunct(u',') ? near : QStringLiteral("关键字 ") + near)
                       + QStringLiteral(" 附近有语法错误。"));
}

// ---- names --------------------------------------------------------------------

bool isOwnerPart(const Tokens& t, int idx)
{
    // -1 is the empty middle part of db..t, so that form is treated like db.dbo.t. A bare word is
    // compared case-blind, and a quoted one by its unquoted name, so [dbo] counts as well.
    if (idx < 0)
        return true;
    const Token& part = t[idx];
    if (part.kind == TokenKind::Identifier)
        return part.is(u"dbo");
    return part.name().compare(u"dbo", Qt::CaseInsensitive) == 0;
}

// db.dbo.t -> db.t, db..t -> db.t, [db].[dbo].[t] -> [db].[t]; in four-part
// column references db.dbo.t.c and db..t.c only t.c stays.
Tokens rewriteNames(Tokens t)
{
    const int n = int(t.size());
    // Tokens are only marked during the scan and removed in one pass at the end, so the indices
    // held in parts stay valid while the scan runs.
    std::vector<bool> dropped(size_t(n), false);
    bool anyDropped = false;
    auto drop = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            dropped[size_t(k)] = true;
        anyDropped = true;
    };
    // Whether the token before the one read is a dot.
    bool afterDot = false;
    for (int i = 0; i < n;) {
        const Token& tok = t[i];
        // A name right after a dot belongs to a chain that did not start with a name (for example
        // after ")."), so it is not taken as the start of a chain.
        if (!tok.isName() || afterDot) {
            afterDot = tok.isPunct(u'.');
            ++i;
            continue;
        }
        // Most names stand alone: nothing of a chain to look at.
        if (i + 1 == n || !t[i + 1].isPunct(u'.')) {
            ++i;
            continue;
        }
        QList<int> parts{i};  // token index of each part, -1 for an empty one
        int j = i + 1;
        // For db..t the parts are {db, -1, t}: a dot followed by a dot records an empty part.
        while (j < n && t[j].isPunct(u'.')) {
            if (j + 1 < n && t[j + 1].isName()) {
                parts.append(j + 1);
                j += 2;
            } else if (j + 1 < n && t[j + 1].isPunct(u'.')) {
                parts.append(-1);
                j += 1;
            } else {
                break;
            }
        }
        // Trailing empty parts, as in "a..", are trimmed so that end points past the last real
        // name. parts[0] is never -1, so this loop stops.
        while (parts.last() < 0)
            parts.removeLast();
        const int end = parts.last() + 1;
        const int np = int(parts.size());
        // db.dbo.t, tokens 0 to 4: drop(2, 4) removes "dbo" and the second dot, leaving db.t. For
        // db..t, drop(2, 3) removes only the second dot.
        if (np == 3 && isOwnerPart(t, parts[1]) && parts[2] >= 0) {
            // The first dot stays, as the one between the database and the table.
            drop(parts[0] + 2, parts[2]);
        } else if (np == 4 && isOwnerPart(t, parts[1]) && parts[2] >= 0 && parts[3] >= 0) {
            // For db.dbo.t.c, everything from db up to t goes, leaving t.c. Two-part chains and
            // chains with another middle part are left as written.
            drop(i, parts[2]);
        }
        afterDot = false;  // a chain ends on a name
        i = end;
    }
    // With nothing marked, the list is returned unchanged.
    if (!anyDropped)
        return t;
    Tokens kept;
    for (int k = 0; k < n; ++k)
        if (!dropped[size_t(k)])
            kept.append(std::move(t[k]));
    return kept;
}

// ---- functions ------------------------------------------------------------------

QString castTypeFor(const QString& sqlServerType)
{
    static const QSet<QString> ints = {QStringLiteral("int"), QStringLiteral("integer"),
                                       QStringLiteral("smallint"), QStringLiteral("tinyint"),
                                       QStringLiteral("bigint"), QStringLiteral("bit")};
    static const QSet<QString> reals = {QStringLiteral("decimal"), QStringLiteral("numeric"),
                                        QStringLiteral("float"), QStringLiteral("real"),
                                        QStringLiteral("money"), QStringLiteral("smallmoney")};
    // Only the bare type name is looked up. Any length, as in varchar(10), is not carried into the
    // CAST, and a type outside these sets (such as datetime) gives an empty result, so the convert
    // is left as written.
    const QString type = sqlServerType.toLower();
    if (charTypes().contains(type))
        return QStringLiteral("TEXT");
    if (ints.contains(type))
        return QStringLiteral("INTEGER");
    if (reals.contains(type))
        return QStringLiteral("REAL");
    return {};
}

// Top-level commas of the argument list between open and close.
QList<int> topLevelCommas(const Tokens& t, int open, int close)
{
    QList<int> commas;
    int depth = 0;
    // depth skips the commas of nested calls, so "f(a, g(b, c))" has one top-level comma.
    for (int i = open + 1; i < close; ++i) {
        if (t[i].isPunct(u'('))
            ++depth;
        else if (t[i].isPunct(u')'))
            --depth;
        else if (depth == 0 && t[i].isPunct(u','))
            commas.append(i);
    }
    return commas;
}

// isnull(a,b) -> ifnull(a,b); left(s,n) -> substr(s,1,n);
// convert(type, v) -> CAST(v AS type'). Right to left, so that edits never
// move the tokens still to be looked at.
Tokens rewriteFunctions(Tokens t)
{
    // Walking right to left also means that a call nested inside another call's arguments is
    // rewritten first.
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        if (t[i].kind != TokenKind::Identifier)
            continue;
        // Blanks or comments may stand between the name and '('.
        const int open = nextSig(t, i);
        if (!punctAt(t, open, u'('))
            continue;
        if (t[i].is(u"isnull")) {
            // isnull is only renamed; its arguments are not counted.
            t[i].text = QStringLiteral("ifnull");
            continue;
        }
        const bool left = t[i].is(u"left");
        if (!left && !t[i].is(u"convert"))
            continue;
        // Both take two arguments; any other call is left as written.
        const int close = matchParen(t, open);
        if (close < 0)
            continue;
        const QList<int> commas = topLevelCommas(t, open, close);
        if (commas.size() != 1)
            continue;
        if (left) {
            t[i].text = QStringLiteral("substr");
            // Both insertions go at the same index, so "," lands after "1". left(s, n) then reads
            // substr(s,1, n).
            t.insert(commas[0] + 1, Token{TokenKind::Punct, QStringLiteral(",")});
            t.insert(commas[0] + 1, Token{TokenKind::Number, QStringLiteral("1")});
        } else {
            const int typeIdx = nextSig(t, open);
            // The type must be a name standing before the comma, as in convert(varchar(10), x).
            if (typeIdx >= commas[0] || !t[typeIdx].isName())
                continue;
            const QString type = castTypeFor(t[typeIdx].name());
            if (type.isEmpty())
                continue;
            Tokens repl;
            repl.append({TokenKind::Identifier, QStringLiteral("CAST")});
            repl.append({TokenKind::Punct, QStringLiteral("(")});
            for (int k = commas[0] + 1; k < close; ++k)
                repl.append(t[k]);
            repl.append({TokenKind::Space, QStringLiteral(" ")});
            repl.append({TokenKind::Identifier, QStringLiteral("AS")});
            repl.append({TokenKind::Space, QStringLiteral(" ")});
            repl.append({TokenKind::Identifier, type});
            repl.append({TokenKind::Punct, QStringLiteral(")")});
            // The name through ')' is replaced, and the replacement is inserted in reverse at i to
            // keep its order. convert(int, x) becomes CAST( x AS INTEGER). Only tokens at i or
            // after move, and the loop has already passed them.
            t.remove(i, close - i + 1);
            for (int k = int(repl.size()) - 1; k >= 0; --k)
                t.insert(i, repl[k]);
        }
    }
    return t;
}

// ---- string concatenation ----------------------------------------------------------

bool textOperandStartsAt(const Tokens& t, int i);
// These three functions call each other, so their declarations come before their uses.
bool caseYieldsText(const Tokens& t, int caseIdx, int endIdx);

bool isTextFunction(const Tokens& t, int nameIdx, int open, int close)
{
    static const QSet<QString> textFunctions = {
        QStringLiteral("ltrim"), QStringLiteral("rtrim"), QStringLiteral("left"),
        QStringLiteral("substr"), QStringLiteral("substring")};
    // The name is compared in lower case. cast counts as text only when its top-level AS names a
    // character type, and convert only when its first argument does: cast(x as varchar(10)) is
    // text, cast(x as int) is not.
    const QString name = t[nameIdx].text.toLower();
    if (textFunctions.contains(name))
        return true;
    if (name == u"cast") {
        int depth = 0;
        for (int k = open + 1; k < close; ++k) {
            if (t[k].isPunct(u'('))
                ++depth;
            else if (t[k].isPunct(u')'))
                --depth;
            else if (depth == 0 && t[k].is(u"as")) {
                const int type = nextSig(t, k);
                return type < close && t[type].isName()
                       && charTypes().contains(t[type].name().toLower());
            }
        }
        return false;
    }
    if (name == u"convert") {
        const int type = nextSig(t, open);
        return type < close && t[type].isName() && charTypes().contains(t[type].name().toLower());
    }
    return false;
}

// A parenthesised group that holds one text expression: a literal, a text
// function call, a CASE yielding text or another such group.
bool isTextGroup(const Tokens& t, int open, int close)
{
    // The checks apply to the first and last significant tokens inside the parentheses; an empty
    // group is not text.
    const int first = nextSig(t, open);
    const int last = prevSig(t, close);
    if (first >= close || last <= open)
        return false;
    if (t[first].is(u"case"))
        return matchCaseEnd(t, first) == last && caseYieldsText(t, first, last);
    // A single token that is not a string literal, such as a column, is not known to be text.
    if (first == last)
        return t[first].kind == TokenKind::String;
    if (t[first].kind == TokenKind::Identifier) {
        const int fOpen = nextSig(t, first);
        if (punctAt(t, fOpen, u'(') && matchParen(t, fOpen) == last)
            return isTextFunction(t, first, fOpen, last);
    }
    if (t[first].isPunct(u'(') && matchParen(t, first) == last)
        return isTextGroup(t, first, last);
    return false;
}

bool caseYieldsText(const Tokens& t, int caseIdx, int endIdx)
{
    int caseDepth = 0;
    int parenDepth = 0;
    // One THEN or ELSE of this CASE that begins a text operand is enough. Branches of nested CASEs
    // and of parenthesised subexpressions are skipped by the two depth counts.
    for (int k = caseIdx + 1; k < endIdx; ++k) {
        const Token& tok = t[k];
        if (tok.isPunct(u'('))
            ++parenDepth;
        else if (tok.isPunct(u')'))
            --parenDepth;
        else if (tok.is(u"case"))
            ++caseDepth;
        else if (tok.is(u"end"))
            --caseDepth;
        else if (caseDepth == 0 && parenDepth == 0 && (tok.is(u"then") || tok.is(u"else"))) {
            if (textOperandStartsAt(t, nextSig(t, k)))
                return true;
        }
    }
    return false;
}

bool textOperandStartsAt(const Tokens& t, int i)
{
    // Used for the right operand of '+'. A bare column gives false, because column types are not
    // known here.
    if (i < 0 || i >= t.size())
        return false;
    const Token& tok = t[i];
    if (tok.kind == TokenKind::String)
        return true;
    if (tok.isPunct(u'(')) {
        const int close = matchParen(t, i);
        // matchParen gives -1 for an unbalanced group, hence the test close > 0.
        return close > 0 && isTextGroup(t, i, close);
    }
    if (tok.is(u"case")) {
        const int end = matchCaseEnd(t, i);
        return end > 0 && caseYieldsText(t, i, end);
    }
    if (tok.kind == TokenKind::Identifier) {
        const int open = nextSig(t, i);
        if (punctAt(t, open, u'(')) {
            const int close = matchParen(t, open);
            return close > 0 && isTextFunction(t, i, open, close);
        }
    }
    return false;
}

// The backward counterpart of textOperandStartsAt, used for the left operand of '+'.
bool textOperandEndsAt(const Tokens& t, int i)
{
    if (i < 0 || i >= t.size())
        return false;
    const Token& tok = t[i];
    if (tok.kind == TokenKind::String)
        return true;
    if (tok.isPunct(u')')) {
        const int open = matchOpenParen(t, i);
        if (open < 0)
            return false;
        const int before = prevSig(t, open);
        // A ')' whose '(' follows IN, EXISTS, SELECT or a logical keyword closes a list or a
        // subquery, not a call, so it is judged as a plain group. Any other word before the '(' is
        // taken as a function name: for "rtrim(a) + b", rtrim is found.
        if (before >= 0 && t[before].kind == TokenKind::Identifier
            && !t[before].is(u"in") && !t[before].is(u"and") && !t[before].is(u"or")
            && !t[before].is(u"then") && !t[before].is(u"else") && !t[before].is(u"when")
            && !t[before].is(u"not") && !t[before].is(u"exists") && !t[before].is(u"select"))
            return isTextFunction(t, before, open, i);
        return isTextGroup(t, open, i);
    }
    if (tok.is(u"end")) {
        const int start = matchCaseStart(t, i);
        return start >= 0 && caseYieldsText(t, start, i);
    }
    return false;
}

// T-SQL joins texts with '+'; SQLite would add them as numbers.
Tokens rewriteConcatenation(Tokens t)
{
    // One text side is enough: "name + ' '" becomes "name || ' '", while "a + b" of two columns
    // keeps '+'. Only operator texts change, so the indices hold for the whole loop.
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].isOp(u"+"))
            continue;
        const int l = prevSig(t, i);
        const int r = nextSig(t, i);
        if (l < 0 || r >= t.size())
            continue;
        if (textOperandEndsAt(t, l) || textOperandStartsAt(t, r))
            t[i].text = QStringLiteral("||");
    }
    return t;
}

// ---- TOP n -------------------------------------------------------------------------

Tokens rewriteTop(Tokens t)
{
    // "select top 5 a from t" becomes "select a from t LIMIT 5". The LIMIT is inserted first, at
    // an index past TOP n, so the later erase is not shifted by it.
    for (int i = 0; i < t.size(); ++i) {
        if (!t[i].is(u"select"))
            continue;
        int k = nextSig(t, i);
        // DISTINCT or ALL may stand between SELECT and TOP.
        if (at(t, k, u"distinct") || at(t, k, u"all"))
            k = nextSig(t, k);
        if (!at(t, k, u"top"))
            continue;
        const int v = nextSig(t, k);
        int last = -1;
        QString limit;
        if (v < t.size() && t[v].kind == TokenKind::Number) {
            last = v;
            limit = t[v].text;
        } else if (punctAt(t, v, u'(')) {
            last = matchParen(t, v);
            if (last < 0)
                continue;
            for (int m = v; m <= last; ++m)
                limit += t[m].text;
        } else {
            continue;
        }
        const int after = nextSig(t, last);
        // TOP n PERCENT and TOP n WITH TIES are left as written.
        if (at(t, after, u"percent") || at(t, after, u"with"))
            continue;
        int depth = 0;
        int end = int(t.size());
        // This select ends at the first unmatched ')' (the end of its subquery), at a top-level
        // ';' or set operator, or at the end of the text.
        for (int j = last + 1; j < t.size(); ++j) {
            if (t[j].isPunct(u'(')) {
                ++depth;
            } else if (t[j].isPunct(u')')) {
                if (depth == 0) {
                    end = j;
                    break;
                }
                --depth;
            } else if (depth == 0
                       && (t[j].isPunct(u';') || t[j].is(u"union") || t[j].is(u"except")
                           || t[j].is(u"intersect"))) {
                end = j;
                break;
            }
        }
        // LIMIT goes after the last significant token, so any trailing blanks or comments stay
        // after it.
        const int insertAt = prevSig(t, end) + 1;
        t.insert(insertAt, Token{TokenKind::Identifier, QStringLiteral(" LIMIT ") + limit});
        // Drop "TOP n" and the blank after it.
        int eraseEnd = last + 1;
        if (eraseEnd < t.size() && t[eraseEnd].kind == TokenKind::Space)
            ++eraseEnd;
        // i is not moved, so a SELECT in a subquery later in the list is still visited.
        t.remove(k, eraseEnd - k);
    }
    return t;
}

// ---- table hints ----------------------------------------------------------------------

// "t with (updlock, holdlock)": SQL Server's locks for a read that a write in
// the same transaction depends on. The embedded store holds the whole store
// for writing from BEGIN, so the hints have nothing left to do there and go.
// Only a WITH list of lock hints is dropped; anything else in it is left for
// SQLite to refuse rather than silently lost.
Tokens dropLockHints(Tokens t)
{
    static const QSet<QString> hints = {
        QStringLiteral("holdlock"),      QStringLiteral("updlock"),       QStringLiteral("rowlock"),
        QStringLiteral("paglock"),       QStringLiteral("tablock"),       QStringLiteral("tablockx"),
        QStringLiteral("xlock"),         QStringLiteral("nolock"),        QStringLiteral("nowait"),
        QStringLiteral("readpast"),      QStringLiteral("readcommitted"), QStringLiteral("readcommittedlock"),
        QStringLiteral("readuncommitted"), QStringLiteral("repeatableread"), QStringLiteral("serializable")};
    // Right to left, so a removal never moves the tokens still to be looked at.
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        if (!t[i].is(u"with"))
            continue;
        const int open = nextSig(t, i);
        // A common table expression, "with name as (...)", has a name after WITH rather than '(',
        // so it is not touched.
        if (!punctAt(t, open, u'('))
            continue;
        const int close = matchParen(t, open);
        if (close < 0)
            continue;
        bool onlyHints = true;
        bool word = false;
        // Every significant token inside the parentheses must be a hint word or a comma. word
        // requires at least one hint, so "with ()" stays.
        for (int k = nextSig(t, open); k < close && onlyHints; k = nextSig(t, k)) {
            if (t[k].kind == TokenKind::Identifier && hints.contains(t[k].text.toLower()))
                word = true;
            else if (!t[k].isPunct(u','))
                onlyHints = false;
        }
        if (!onlyHints || !word)
            continue;
        // The blank before goes too unless the hint alone parted two words.
        int from = i;
        // "from t with (nolock) where" loses the blank before WITH and reads "from t where". When
        // a word or comment follows ')' directly, that blank is kept to part the two words.
        const bool wordAfter = close + 1 < t.size() && t[close + 1].kind != TokenKind::Space
                               && t[close + 1].kind != TokenKind::Punct;
        if (from > 0 && t[from - 1].kind == TokenKind::Space && !wordAfter)
            --from;
        t.remove(from, close + 1 - from);
    }
    return t;
}

// ---- old outer joins -------------------------------------------------------------------

struct Segment
{
    // firstSig and lastSig are -1 when the range holds no significant token.
    int begin;  // first token (after a separator)
    int end;    // one past the last token
    int firstSig;
    int lastSig;
};

Segment makeSegment(const Tokens& t, int begin, int end)
{
    Segment s{begin, end, -1, -1};
    for (int k = begin; k < end; ++k) {
        if (t[k].significant()) {
            if (s.firstSig < 0)
                s.firstSig = k;
            s.lastSig = k;
        }
    }
    return s;
}

QString textOf(const Tokens& t, int begin, int end)
{
    QString s;
    for (int k = begin; k < end; ++k)
        s += t[k].text;
    return s;
}

// Significant tokens of a column reference "name(.name)*" from i; the index
// past it, or -1 when none starts there.
int columnChainEnd(const Tokens& t, int i, QStringList* parts)
{
    // Blanks may not stand inside the chain. For "a.b.c =" the parts are {a, b, c}, and the result
    // is the index just after c.
    if (i >= t.size() || !t[i].isName())
        return -1;
    parts->append(t[i].name());
    int j = i + 1;
    while (j + 1 < t.size() && t[j].isPunct(u'.') && t[j + 1].isName()) {
        parts->append(t[j + 1].name());
        j += 2;
    }
    return j;
}

// The same chain read for its last two parts only (the token of each, -1
// for none): a table's name and its schema, or a column's and its
// qualifier, without a list of every part's name made for them.
int chainLastParts(const Tokens& t, int i, int* last, int* beforeLast)
{
    // For "s.t", last is t and beforeLast is s; for "t" alone, beforeLast stays -1.
    if (i >= t.size() || !t[i].isName())
        return -1;
    *beforeLast = -1;
    *last = i;
    int j = i + 1;
    while (j + 1 < t.size() && t[j].isPunct(u'.') && t[j + 1].isName()) {
        *beforeLast = *last;
        *last = j + 1;
        j += 2;
    }
    return j;
}

// Where FROM and WHERE stand at the top level of a statement, and where the
// WHERE clause ends (at GROUP, ORDER, HAVING, UNION, ';' or the end).
struct FromWhere
{
    int from;
    int where;
    int whereEnd;
};

std::optional<FromWhere> topLevelFromWhere(const Tokens& t)
{
    // Parentheses hide the FROM and WHERE of subqueries. A statement with no top-level FROM, or
    // with no WHERE after it, gets no result and is not rewritten.
    int depth = 0;
    int from = -1, where = -1, whereEnd = int(t.size());
    for (int i = 0; i < t.size(); ++i) {
        if (t[i].isPunct(u'('))
            ++depth;
        else if (t[i].isPunct(u')'))
            --depth;
        else if (depth == 0) {
            if (from < 0 && t[i].is(u"from"))
                from = i;
            else if (from >= 0 && where < 0 && t[i].is(u"where"))
                where = i;
            else if (where >= 0
                     && (t[i].is(u"group") || t[i].is(u"order") || t[i].is(u"having")
                         || t[i].is(u"union") || t[i].isPunct(u';'))) {
                whereEnd = i;
                break;
            }
        }
    }
    if (from < 0 || where < 0)
        return std::nullopt;
    return FromWhere{from, where, whereEnd};
}

struct Conjuncts
{
    QList<Segment> segments;
    QList<int> separators;  // AND token before each conjunct, -1 for the first
};

// The WHERE clause's conjuncts at the top level; the AND of a BETWEEN is not
// one. None under a top-level OR: old outer joins there have no meaning to
// keep.
std::optional<Conjuncts> whereConjuncts(const Tokens& t, const FromWhere& clauses)
{
    // "a.x *= b.y and c between 1 and 2 and d = 1" gives three conjuncts, with separators {-1,
    // first AND, third AND}. Each segment keeps its surrounding blanks.
    Conjuncts c;
    int d = 0;
    bool pendingBetween = false;
    int begin = clauses.where + 1;
    int sep = -1;
    for (int i = clauses.where + 1; i < clauses.whereEnd; ++i) {
        if (t[i].isPunct(u'('))
            ++d;
        else if (t[i].isPunct(u')'))
            --d;
        else if (d == 0 && t[i].is(u"or"))
            return std::nullopt;
        else if (d == 0 && t[i].is(u"between"))
            pendingBetween = true;
        else if (d == 0 && t[i].is(u"and")) {
            if (pendingBetween) {
                pendingBetween = false;
            } else {
                c.segments.append(makeSegment(t, begin, i));
                c.separators.append(sep);
                sep = i;
                begin = i + 1;
            }
        }
    }
    // The last conjunct runs up to whereEnd.
    c.segments.append(makeSegment(t, begin, clauses.whereEnd));
    c.separators.append(sep);
    return c;
}

// The conditions "a.x *= b.y" that outer-join the table named b, in the order
// the conjuncts name them.
struct OuterJoin
{
    QString qualifier;
    QStringList conditions;
};

struct OuterJoins
{
    QList<OuterJoin> joins;
    QList<bool> keep;  // per conjunct: whether it stays in the WHERE clause
};

// The conjuncts' "column *= qualifier.column" conditions, grouped by the
// joined table's qualifier; none when a *= stands in any other form.
std::optional<OuterJoins> outerJoinsOf(const Tokens& t, const Conjuncts& conjuncts)
{
    // keep gets one flag per conjunct, in the order of the segments. Only "column *= q.column" is
    // recognised: "p.id *= v.pid" yields qualifier v and condition "p.id=v.pid". Two conjuncts on
    // the same qualifier join one entry.
    OuterJoins found;
    for (const Segment& c : conjuncts.segments) {
        // An empty conjunct, as in "where and x", stops the rewrite.
        if (c.firstSig < 0)
            return std::nullopt;
        QStringList left, right;
        const int lEnd = columnChainEnd(t, c.firstSig, &left);
        // nextSig from lEnd - 1 is the first significant token at or after lEnd.
        const int op = lEnd < 0 ? -1 : nextSig(t, lEnd - 1);
        if (op < 0 || op > c.lastSig || !t[op].isOp(u"*=")) {
            // Any other *= in the conjunct is a form this rewrite does not know.
            for (int k = c.firstSig; k <= c.lastSig; ++k)
                if (t[k].isOp(u"*="))
                    return std::nullopt;
            found.keep.append(true);
            continue;
        }
        const int rStart = nextSig(t, op);
        const int rEnd = columnChainEnd(t, rStart, &right);
        // The right column must end the conjunct and have a qualifier, so "*= 5" or "*= col" stops
        // the rewrite.
        if (rEnd < 0 || rEnd - 1 != c.lastSig || right.size() < 2)
            return std::nullopt;
        // The qualifier is the second-last part: for db.v.pid it is v.
        const QString qualifier = right[right.size() - 2];
        // The condition is built from the chains' own texts with '=' in place of '*='. Any blanks
        // around the operator are dropped.
        const QString condition =
            textOf(t, c.firstSig, lEnd) + QStringLiteral("=") + textOf(t, rStart, rEnd);
        auto it = std::find_if(found.joins.begin(), found.joins.end(), [&](const OuterJoin& j) {
            return j.qualifier.compare(qualifier, Qt::CaseInsensitive) == 0;
        });
        if (it == found.joins.end())
            found.joins.append({qualifier, {condition}});
        else
            it->conditions.append(condition);
        found.keep.append(false);
    }
    return found;
}

// The FROM list's items at the top level.
QList<Segment> fromItems(const Tokens& t, const FromWhere& clauses)
{
    // Items are split at top-level commas, so a parenthesised item stays whole.
    QList<Segment> items;
    int d = 0;
    int begin = clauses.from + 1;
    for (int i = clauses.from + 1; i < clauses.where; ++i) {
        if (t[i].isPunct(u'('))
            ++d;
        else if (t[i].isPunct(u')'))
            --d;
        else if (d == 0 && t[i].isPunct(u',')) {
            items.append(makeSegment(t, begin, i));
            begin = i + 1;
        }
    }
    // The last item ends at WHERE, so the end of an empty item is always the comma or WHERE that
    // closes it, which is the token the error names.
    items.append(makeSegment(t, begin, clauses.where));
    // "from a, , b", "from , a", "from a, where": the joins would be built
    // round an entry that is not there. The server refuses such a list.
    for (const Segment& s : items)
        if (s.firstSig < 0)
            raiseSyntaxErrorNear(t[s.end]);
    return items;
}

// The name a FROM item is known by: "name [as] alias" or "name"; empty for
// anything more, which is not a plain table.
QString itemAlias(const Tokens& t, const Segment& s)
{
    QList<int> sig;
    // The k >= 0 test covers an item with no significant token.
    for (int k = s.firstSig; k >= 0 && k <= s.lastSig; ++k)
        if (t[k].significant())
            sig.append(k);
    QStringList parts;
    const int chainEnd = sig.isEmpty() ? -1 : columnChainEnd(t, sig[0], &parts);
    if (chainEnd < 0)
        return {};
    QList<int> rest;
    for (int k : sig)
        if (k >= chainEnd)
            rest.append(k);
    if (rest.isEmpty())
        return parts.last();
    // "patients as p" and "patients p" give p, and "dbo.patients" gives patients. "(select ...) x"
    // gives nothing, since no name chain starts it.
    if (rest.size() == 2 && t[rest[0]].is(u"as") && t[rest[1]].isName())
        return t[rest[1]].name();
    if (rest.size() == 1 && t[rest[0]].isName())
        return t[rest[0]].name();
    return {};
}

// The FROM item each join's qualifier names (the last of that name), one item
// per join; none when a qualifier names no item or two joins name the same.
std::optional<QList<int>> joinedItems(const Tokens& t, const QList<Segment>& items, const QList<OuterJoin>& joins)
{
    QList<int> joinItem;
    for (const OuterJoin& j : joins) {
        int found = -1;
        // The comparison is case-blind, and when two items answer to the qualifier the later one
        // wins.
        for (int k = 0; k < items.size(); ++k)
            if (itemAlias(t, items[k]).compare(j.qualifier, Qt::CaseInsensitive) == 0)
                found = k;
        if (found < 0 || joinItem.contains(found))
            return std::nullopt;
        joinItem.append(found);
    }
    return joinItem;
}

// The rewritten statement, built from ranges of the old one's tokens and
// texts of its own.
struct JoinWriter
{
    // out starts empty; t is the statement being rewritten.
    const Tokens& t;
    Tokens out;

    void appendRange(int b, int e)
    {
        for (int k = b; k < e; ++k)
            out.append(t[k]);
    }
    // The inserted text, blanks included, goes in as one Identifier token.
    void appendText(const QString& s) { out.append(Token{TokenKind::Identifier, s}); }

    // The kept FROM items (by comma, or under SQL Server by cross join), then
    // a left outer join per joined item with its conditions.
    void appendFromList(const QList<Segment>& items, const QList<int>& keptItems, const QList<int>& joinItem,
                        const QList<OuterJoin>& joins, JoinStyle style)
    {
        // The first kept item keeps its leading blanks. Later items follow "," with their own
        // blanks, or " cross join " without them. For "from a, b, c where a.x *= b.y" in the
        // SQLite style, the output is "from a, c left outer join b on a.x=b.y".
        for (int n = 0; n < keptItems.size(); ++n) {
            const Segment& s = items[keptItems[n]];
            if (n > 0) {
                if (style == JoinStyle::SqlServer) {
                    appendText(QStringLiteral(" cross join "));
                    appendRange(s.firstSig, s.lastSig + 1);
                    continue;
                }
                appendText(QStringLiteral(","));
            }
            appendRange(s.begin, s.lastSig + 1);
        }
        for (int n = 0; n < joins.size(); ++n) {
            const Segment& s = items[joinItem[n]];
            appendText(QStringLiteral(" left outer join ") + textOf(t, s.firstSig, s.lastSig + 1)
                       + QStringLiteral(" on ") + joins[n].conditions.join(QStringLiteral(" and ")));
        }
        // The blanks that closed the FROM list are put back after the joins. If there were none,
        // one blank is added so the joins do not run into WHERE.
        const Segment& lastItem = items.last();
        appendRange(lastItem.lastSig + 1, lastItem.end);
        if (lastItem.lastSig + 1 >= lastItem.end)
            appendText(QStringLiteral(" "));
    }

    // The WHERE clause of the conjuncts kept, joined by their own ANDs; no
    // WHERE when none is kept.
    void appendWhere(const FromWhere& clauses, const Conjuncts& conjuncts, const QList<bool>& keep)
    {
        // WHERE is written once, with the blanks that stood before the first conjunct. Each later
        // kept conjunct is introduced by the text of its own AND, with single blanks around it.
        bool first = true;
        for (int n = 0; n < conjuncts.segments.size(); ++n) {
            if (!keep[n])
                continue;
            const Segment& c = conjuncts.segments[n];
            if (first) {
                out.append(t[clauses.where]);
                const Segment& firstConjunct = conjuncts.segments[0];
                appendRange(clauses.where + 1,
                            firstConjunct.firstSig >= 0 ? firstConjunct.firstSig : clauses.where + 1);
                if (out.last().kind != TokenKind::Space)
                    appendText(QStringLiteral(" "));
            } else {
                appendText(QStringLiteral(" ") + t[conjuncts.separators[n]].text + QStringLiteral(" "));
            }
            appendRange(c.firstSig, c.lastSig + 1);
            first = false;
        }
        if (first) {
            // Nothing left of the WHERE clause: drop the blank we put before it too.
            if (!out.isEmpty() && out.last().text == u" ")
                out.removeLast();
        }
        // Whatever lay between the last conjunct and the end of the clause is kept.
        appendRange(conjuncts.segments.last().lastSig + 1, clauses.whereEnd);
    }
};

// Each step returns the statement unchanged on anything it does not understand: an OR at the top
// level, a *= in another form, a qualifier naming no item, or a FROM list in which every item is
// joined.
Tokens rewriteOuterJoinTokens(const Tokens& t, JoinStyle style)
{
    bool any = false;
    // A quick scan first, so statements without '*=' skip the analysis.
    for (const Token& tok : t)
        any = any || tok.isOp(u"*=");
    if (!any)
        return t;

    const std::optional<FromWhere> clauses = topLevelFromWhere(t);
    if (!clauses)
        return t;
    const std::optional<Conjuncts> conjuncts = whereConjuncts(t, *clauses);
    if (!conjuncts)
        return t;
    const std::optional<OuterJoins> joins = outerJoinsOf(t, *conjuncts);
    if (!joins)
        return t;
    const QList<Segment> items = fromItems(t, *clauses);
    const std::optional<QList<int>> joinItem = joinedItems(t, items, joins->joins);
    if (!joinItem)
        return t;
    QList<int> keptItems;
    for (int k = 0; k < items.size(); ++k)
        if (!joinItem->contains(k))
            keptItems.append(k);
    if (keptItems.isEmpty())
        return t;

    JoinWriter w{t, {}};
    // The output is built from the text up to FROM, the new FROM list, the kept WHERE, and
    // everything after the WHERE clause, in that order.
    w.appendRange(0, clauses->from + 1);
    w.appendFromList(items, keptItems, *joinItem, joins->joins, style);
    w.appendWhere(*clauses, *conjuncts, joins->keep);
    w.appendRange(clauses->whereEnd, int(t.size()));
    return std::move(w.out);
}

// ---- date literals ------------------------------------------------------------------------

struct TableRef
{
    QString schema;
    QString table;
    QString alias;
};

bool endsTableItem(const Token& t)
{
    // These are words that may follow a table name without being its alias, so "from t where" does
    // not make "where" an alias.
    static constexpr QStringView words[] = {
        u"where",  u"on",     u"left",   u"right",   u"inner",  u"outer",   u"full",      u"cross",
        u"join",   u"group",  u"order",  u"having",  u"union",  u"set",     u"values",    u"limit",
        u"natural", u"using", u"select", u"and",     u"or",     u"except",  u"intersect", u"default"};
    if (t.kind != TokenKind::Identifier)
        return false;
    return std::any_of(std::begin(words), std::end(words), [&](QStringView w) { return t.is(w); });
}

using TableRefs = QList<TableRef>;

TableRefs collectTableRefs(const Tokens& t)
{
    TableRefs refs;
    // Tables after FROM, JOIN, INTO and UPDATE are collected anywhere in the statement, subqueries
    // included. A FROM list is followed across commas until an item does not start with a name.
    // "from a x, dbo.b join c" gives a (alias x), dbo.b and c.
    for (int i = 0; i < t.size(); ++i) {
        const bool list = t[i].is(u"from");
        if (!(list || t[i].is(u"join") || t[i].is(u"into") || t[i].is(u"update")))
            continue;
        int j = nextSig(t, i);
        while (j < t.size()) {
            int table = -1;
            int schema = -1;
            const int end = chainLastParts(t, j, &table, &schema);
            if (end < 0)
                break;
            TableRef ref;
            ref.table = t[table].name();
            if (schema >= 0)
                ref.schema = t[schema].name();
            // nextSig from end - 1 is the first significant token after the name chain.
            int k = nextSig(t, end - 1);
            if (at(t, k, u"as"))
                k = nextSig(t, k);
            if (k < t.size() && t[k].isName() && !endsTableItem(t[k])) {
                ref.alias = t[k].name();
                k = nextSig(t, k);
            }
            refs.append(ref);
            if (list && punctAt(t, k, u','))
                j = nextSig(t, k);
            else
                break;
        }
    }
    return refs;
}

class DateColumns
{
public:
    DateColumns(const Tokens& t, const ColumnsOf& columnsOf, const IsDateColumn& isDateColumn)
        : refs_(collectTableRefs(t)), columnsOf_(columnsOf), isDateColumn_(isDateColumn)
    {
    }

    // An unqualified column is looked for in every referenced table. A qualified one is matched
    // case-blind against each alias or table name. A nullopt answer from isDateColumn counts as
    // "not a date", and the search goes on.
    bool isDate(const QString& qualifier, const QString& column)
    {
        for (const TableRef& ref : refs_) {
            if (!qualifier.isEmpty()) {
                const bool match = ref.alias.compare(qualifier, Qt::CaseInsensitive) == 0
                                   || (ref.table.compare(qualifier, Qt::CaseInsensitive) == 0);
                if (!match)
                    continue;
            }
            if (isDateColumn_) {
                if (isDateColumn_(ref.schema, ref.table, column).value_or(false))
                    return true;
            } else if (dateColumnsOf(ref).contains(column.toLower())) {
                return true;
            }
        }
        return false;
    }

    QList<Column> columns(const TableRef& ref) { return columnsOf_(ref.schema, ref.table); }

private:
    const QSet<QString>& dateColumnsOf(const TableRef& ref)
    {
        // The key is "schema.table" in lower case, or ".table" when no schema was written.
        const QString key = ref.schema.toLower() + u'.' + ref.table.toLower();
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            QSet<QString> dates;
            for (const Column& c : columnsOf_(ref.schema, ref.table))
                if (isDateType(c.declaredType))
                    dates.insert(c.name.toLower());
            it = cache_.insert(key, dates);
        }
        return *it;
    }

    TableRefs refs_;
    // Both lookups are held by reference, so the callables passed to translate must outlive this
    // object.
    const ColumnsOf& columnsOf_;
    const IsDateColumn& isDateColumn_;
    QHash<QString, QSet<QString>> cache_;
};

bool isComparison(const Token& t)
{
    if (t.kind != TokenKind::Operator)
        return false;
    const QString& o = t.text;
    // '!<' and '!>' come from the tokeniser's two-character operators.
    if (o.size() == 1)
        return o[0] == u'=' || o[0] == u'<' || o[0] == u'>';
    return o.size() == 2 && (o == u"<>" || o == u"!=" || o == u"<=" || o == u">=" || o == u"!<" || o == u"!>");
}

bool isValueToken(const Token& t)
{
    // Only a string literal or '?' can be a date value; numbers are never normalised.
    return t.kind == TokenKind::String || t.kind == TokenKind::Parameter;
}

// The column reference that ends at i ("col" or "q.col"), read backwards.
bool columnEndingAt(const Tokens& t, int i, QString* qualifier, QString* column)
{
    if (i < 0 || !t[i].isName())
        return false;
    *column = t[i].name();
    qualifier->clear();
    // For "v.visit_date = ?", the qualifier is v and the column is visit_date.
    if (i >= 2 && t[i - 1].isPunct(u'.') && t[i - 2].isName())
        *qualifier = t[i - 2].name();
    // "x + col = ?" is refused, because an arithmetic operator stands before the column.
    const int before = prevSig(t, i - (qualifier->isEmpty() ? 0 : 2));
    // Part of a longer expression ("x + col"): not a plain comparison.
    if (before >= 0 && t[before].kind == TokenKind::Operator && !isComparison(t[before]))
        return false;
    return true;
}

bool columnStartingAt(const Tokens& t, int i, QString* qualifier, QString* column)
{
    int last = -1;
    int beforeLast = -1;
    const int end = chainLastParts(t, i, &last, &beforeLast);
    if (end < 0)
        return false;
    const int after = nextSig(t, end - 1);
    // A column followed by arithmetic or by '(' is refused, so "? = col + 1" and "? = f(x)" are
    // left alone.
    if (after < t.size()
        && ((t[after].kind == TokenKind::Operator && !isComparison(t[after]))
            || t[after].isPunct(u'(')))
        return false;
    *column = t[last].name();
    *qualifier = beforeLast >= 0 ? t[beforeLast].name() : QString();
    return true;
}

bool loneValueAfter(const Tokens& t, int valueIdx)
{
    const int after = nextSig(t, valueIdx);
    // The value must stand alone: "= ? + 1" is not normalised.
    return !(after < t.size()
             && ((t[after].kind == TokenKind::Operator && !isComparison(t[after]))
                 || t[after].isPunct(u'.') || t[after].isPunct(u'(')));
}

bool loneValueBefore(const Tokens& t, int valueIdx)
{
    const int before = prevSig(t, valueIdx);
    return !(before >= 0 && t[before].kind == TokenKind::Operator && !isComparison(t[before]));
}

class DateNormaliser
{
public:
    // t_ and out_ are the same list. Writes through out_ change only the text of String tokens,
    // never their kind or count, so the scan through t_ is not disturbed.
    DateNormaliser(Tokens& t, const ColumnsOf& columnsOf, const IsDateColumn& isDateColumn)
        : t_(t), out_(t), dates_(t, columnsOf, isDateColumn)
    {
    }

    QList<int> run()
    {
        // Returns the zero-based ordinal of each '?' found to hold a date. For "d = ? and n = ?
        // and e between ? and ?", with d and e date columns, the result is {0, 2, 3}.
        for (int i = 0; i < t_.size(); ++i) {
            if (isComparison(t_[i]))
                comparison(i);
            else if (t_[i].is(u"between"))
                between(i);
            else if (t_[i].is(u"insert"))
                insert(i);
        }
        // An empty list is left as it is: sorting it would make it room first.
        if (dateParams_.size() > 1) {
            std::sort(dateParams_.begin(), dateParams_.end());
            dateParams_.erase(std::unique(dateParams_.begin(), dateParams_.end()), dateParams_.end());
        }
        return dateParams_;
    }

private:
    void normaliseValue(int idx)
    {
        Token& tok = out_[idx];
        if (tok.kind == TokenKind::Parameter) {
            // The ordinal is the count of '?' before this one: the third '?' is 2. The token
            // itself is left as written.
            int number = 0;
            for (int i = 0; i < idx; ++i)
                number += t_[i].kind == TokenKind::Parameter;
            dateParams_.append(number);
            return;
        }
        // The literal's text is replaced by DateText's form between quotes. A text that does not
        // read as a date raises the server's conversion error.
        const auto stored = DateText::normalise(unquote(tok));
        if (!stored)
            raiseDateConversion();
        tok.text = u'\'' + *stored + u'\'';
    }

    void comparison(int op)
    {
        // A value on the right of the operator is tried first, and then a value on the left.
        const int l = prevSig(t_, op);
        const int r = nextSig(t_, op);
        if (l < 0 || r >= t_.size())
            return;
        QString qualifier, column;
        if (isValueToken(t_[r]) && loneValueAfter(t_, r) && columnEndingAt(t_, l, &qualifier, &column)) {
            if (dates_.isDate(qualifier, column))
                normaliseValue(r);
        } else if (isValueToken(t_[l]) && loneValueBefore(t_, l)
                   && columnStartingAt(t_, r, &qualifier, &column)) {
            if (dates_.isDate(qualifier, column))
                normaliseValue(l);
        }
    }

    void between(int b)
    {
        // NOT BETWEEN is read too. Each bound is normalised on its own, and only when it stands
        // alone.
        int l = prevSig(t_, b);
        if (at(t_, l, u"not"))
            l = prevSig(t_, l);
        QString qualifier, column;
        if (!columnEndingAt(t_, l, &qualifier, &column) || !dates_.isDate(qualifier, column))
            return;
        const int lo = nextSig(t_, b);
        const int andIdx = nextSig(t_, lo);
        const int hi = nextSig(t_, andIdx);
        if (lo >= t_.size() || !at(t_, andIdx, u"and") || hi >= t_.size())
            return;
        if (isValueToken(t_[lo]) && loneValueAfter(t_, lo))
            normaliseValue(lo);
        if (isValueToken(t_[hi]) && loneValueAfter(t_, hi))
            normaliseValue(hi);
    }

    void insert(int ins)
    {
        // "insert into t (a, d) values (1, '...'), (2, ?)": values are matched to the named
        // columns by position, row after row.
        int k = nextSig(t_, ins);
        if (at(t_, k, u"into"))
            k = nextSig(t_, k);
        QStringList parts;
        const int end = columnChainEnd(t_, k, &parts);
        if (end < 0)
            return;
        // The schema is the second-last part, as in dbo.t.
        TableRef ref{parts.size() >= 2 ? parts[parts.size() - 2] : QString(), parts.last(), {}};
        QStringList columns;
        k = nextSig(t_, end - 1);
        if (punctAt(t_, k, u'(')) {
            const int close = matchParen(t_, k);
            if (close < 0)
                return;
            for (int m = k + 1; m < close; ++m)
                if (t_[m].isName())
                    columns.append(t_[m].name());
            k = nextSig(t_, close);
        } else {
            // With no column list, the table's columns from columnsOf are used, in the order the
            // lookup gives them.
            for (const Column& c : dates_.columns(ref))
                columns.append(c.name);
        }
        if (!at(t_, k, u"values"))
            return;
        QSet<QString> dateNames;
        for (const Column& c : dates_.columns(ref))
            if (isDateType(c.declaredType))
                dateNames.insert(c.name.toLower());
        int open = nextSig(t_, k);
        while (punctAt(t_, open, u'(')) {
            const int close = matchParen(t_, open);
            if (close < 0)
                return;
            QList<int> bounds{open};
            bounds.append(topLevelCommas(t_, open, close));
            bounds.append(close);
            // Values beyond the number of columns are ignored.
            for (int v = 0; v + 1 < bounds.size() && v < columns.size(); ++v) {
                const int first = nextSig(t_, bounds[v]);
                const int last = prevSig(t_, bounds[v + 1]);
                // first == last means the slot holds one token; an empty slot gives first > last
                // and is skipped.
                if (first == last && isValueToken(t_[first])
                    && dateNames.contains(columns[v].toLower()))
                    normaliseValue(first);
            }
            const int next = nextSig(t_, close);
            if (!punctAt(t_, next, u','))
                break;
            open = nextSig(t_, next);
        }
    }

    // Read through t_: a token of a list that could be shared is looked up
    // with a check for sharing first, and run() looks at every token.
    const Tokens& t_;
    Tokens& out_;
    DateColumns dates_;
    QList<int> dateParams_;
};

} // namespace

Translation translate(const QString& sql, const ColumnsOf& columnsOf, const IsDateColumn& isDateColumn)
{
    // The passes run in a fixed order. Names are shortened before the join rewrite reads its
    // qualifiers, and the date pass runs last, on the finished statement.
    Tokens t = SqlTokens::tokenise(sql);
    t = dropLockHints(std::move(t));
    t = rewriteNames(std::move(t));
    t = rewriteFunctions(std::move(t));
    for (Token& tok : t)
        if (tok.kind == TokenKind::String && !tok.text.startsWith(u'\''))
            tok.text.remove(0, 1);  // N'...': SQLite texts are Unicode already
    t = rewriteConcatenation(std::move(t));
    t = rewriteTop(std::move(t));
    t = rewriteOuterJoinTokens(t, JoinStyle::Sqlite);
    Translation result;
    // Without a columnsOf lookup no date work is done, and dateParameters keeps its default.
    if (columnsOf) {
        DateNormaliser dates(t, columnsOf, isDateColumn);
        result.dateParameters = dates.run();
    }
    result.sql = join(t);
    return result;
}

QString rewriteOuterJoins(const QString& sql, JoinStyle style)
{
    // Only the outer-join rewrite is applied. The SqlServer style separates the kept FROM items
    // with " cross join " instead of commas.
    const Tokens t = tokenise(sql);
    return join(rewriteOuterJoinTokens(t, style));
}

} // namespace SqlTranslator
