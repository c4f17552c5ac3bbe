#include "core/CodeNames.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

// The dictionary's side: every code asked for, in order. The code "坏"
// fails while `failing` is set.
QStringList asked;
bool failing = false;

QString nameFor(const QString& code)
{
    asked << code;
    if (failing && code == QStringLiteral("坏"))
        throw std::runtime_error("dictionary unreadable");
    return QStringLiteral("名") + code;
}

class CodeNamesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        asked.clear();
        failing = false;
    }
};

// How a line hands its code: as a text of its own storage, as the very
// text handed before for that code, or as the UTF-8 bytes of its row.
enum class As { Text, Same, Bytes };

struct Ask
{
    const char* code;
    As as;
};

// Asks each code in turn, checking the name each gives; returns what the
// dictionary was asked.
QStringList askAll(CodeNames& names, std::initializer_list<Ask> asks)
{
    std::map<std::string, QString> first;
    for (const Ask& a : asks) {
        SCOPED_TRACE(a.code);
        const QByteArray utf8(a.code);
        const QString text = QString::fromUtf8(utf8);
        QString name;
        switch (a.as) {
        case As::Text:
            name = names.of(QString(text.constData(), text.size()));
            break;
        case As::Same:
            name = names.of(first.try_emplace(a.code, text).first->second);
            break;
        case As::Bytes:
            name = names.of(QByteArrayView(utf8));
            break;
        }
        EXPECT_EQ(name, QStringLiteral("名") + text);
        first.try_emplace(a.code, text);
    }
    return asked;
}

TEST_F(CodeNamesTest, EachCodeIsAskedOnceHoweverItComes)
{
    struct Case
    {
        const char* name;
        std::initializer_list<Ask> asks;
        QStringList expected;
    } cases[] = {
        {"the same text, another storage, the bytes",
         {{"0101", As::Same}, {"0101", As::Same}, {"0101", As::Text}, {"0101", As::Bytes}, {"0102", As::Bytes},
          {"0102", As::Text}, {"0101", As::Same}},
         {"0101", "0102"}},
        {"an empty code",
         {{"", As::Text}, {"", As::Bytes}, {"", As::Same}, {"0101", As::Bytes}, {"", As::Bytes}},
         {"", "0101"}},
        {"Chinese codes, one the start of another",
         {{"内科", As::Bytes}, {"内科", As::Text}, {"内科一", As::Bytes}, {"内科一", As::Same}, {"内", As::Text},
          {"内", As::Bytes}},
         {QStringLiteral("内科"), QStringLiteral("内科一"), QStringLiteral("内")}},
        // The dictionary decides what letters mean; a code is its exact text.
        {"codes apart only in case", {{"a01", As::Text}, {"A01", As::Bytes}, {"a01", As::Bytes}}, {"a01", "A01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        CodeNames names(nameFor);
        EXPECT_EQ(askAll(names, c.asks), c.expected);
    }
}

// A null text is the empty code, as the dictionary reads it.
TEST_F(CodeNamesTest, NullTextIsTheEmptyCode)
{
    CodeNames names(nameFor);
    EXPECT_EQ(names.of(QString()), QStringLiteral("名"));
    EXPECT_EQ(names.of(QStringLiteral("")), QStringLiteral("名"));
    EXPECT_EQ(names.of(QByteArrayView()), QStringLiteral("名"));
    EXPECT_EQ(asked.size(), 1);
}

// A text over the storage of a longer code met before is a code of its own.
TEST_F(CodeNamesTest, ShorterTextOverTheSameStorageIsAnotherCode)
{
    CodeNames names(nameFor);
    const QString code = QStringLiteral("010203");
    EXPECT_EQ(names.of(code), QStringLiteral("名010203"));
    EXPECT_EQ(names.of(QString::fromRawData(code.constData(), 4)), QStringLiteral("名0102"));
    EXPECT_EQ(asked, (QStringList{"010203", "0102"}));
}

// Codes met after the first ones are still asked once, whichever way they
// come later.
TEST_F(CodeNamesTest, ManyCodesAreAskedOnceEach)
{
    CodeNames names(nameFor);
    QStringList codes;
    for (int i = 0; i < 80; ++i)
        codes << QStringLiteral("科%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < codes.size(); ++i) {
            // Alternately as bytes and as text, starting from either.
            const QString code(codes[i].constData(), codes[i].size());
            const QByteArray utf8 = code.toUtf8();
            const QString& name = (i + round) % 2 ? names.of(QByteArrayView(utf8)) : names.of(code);
            EXPECT_EQ(name, QStringLiteral("名") + code) << round << " " << i;
        }
    EXPECT_EQ(asked, codes);
}

// A lookup that fails leaves nothing behind: the code is asked again next
// time, and its name kept once it is found.
TEST_F(CodeNamesTest, FailedLookupIsAskedAgain)
{
    for (const int before : {0, 40}) {
        SCOPED_TRACE(before);
        asked.clear();
        CodeNames names(nameFor);
        for (int i = 0; i < before; ++i)
            names.of(QString::number(i));
        const QByteArray bad("坏");
        failing = true;
        EXPECT_THROW(names.of(QByteArrayView(bad)), std::runtime_error);
        EXPECT_THROW(names.of(QString::fromUtf8(bad)), std::runtime_error);
        failing = false;
        EXPECT_EQ(names.of(QByteArrayView(bad)), QStringLiteral("名坏"));
        EXPECT_EQ(names.of(QString::fromUtf8(bad)), QStringLiteral("名坏"));
        EXPECT_EQ(asked.mid(before), (QStringList{"坏", "坏", "坏"}));
    }
}

}  // namespace
