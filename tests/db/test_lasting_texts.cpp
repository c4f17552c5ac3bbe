#include "db/LastingTexts.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

QString of(LastingTexts& texts, const QByteArray& bytes, quint64 hash)
{
    return texts.text(bytes.constData(), int(bytes.size()), hash);
}

// Every text is what QString::fromUtf8 makes of its bytes, also a malformed
// one, whether it is kept or made past the bound; the same bytes give the
// very characters kept before (the first ones, past a bound), other bytes under the same hash their own,
// and a text ends in a zero as a text's own characters do.
TEST(LastingTexts, GiveWhatTheBytesConvertTo)
{
    const QByteArray cases[] = {"a", "abc", "ABC", "abc ", u8("张三").toUtf8(), "\xe5\xbc", "x\xff" "y",
                                QByteArray(64, 'q'), QByteArray(63, 'q') + "r", "a\x01" "b\x7f",
                                "code\xc3\xa9", "\xc3\xa9" "code",
                                // a byte-order mark, a character past 16 bits, and malformed
                                // ones: overlong, a surrogate, past U+10FFFF, a lone
                                // continuation, cut short at the end
                                "\xef\xbb\xbf" "abc", "\xf0\x9f\x98\x80" "\xe5\xbc\xa0", "\xc0\xaf",
                                "\xed\xa0\x80" "x", "\xf4\x90\x80\x80", "\x80" "a", "ab\xf0\x9f\x98",
                                "\xe5\xbc\xa0\xff\xe4", "\xef\xbb\xbf",
                                // the edges of two- and three-byte sequences: the least and
                                // most of each, overlong ones, the surrogates' edges, a mark
                                // or a noncharacter after other characters, a sequence cut
                                // short before more text, a continuation byte not one
                                "\xc2\x80\xdf\xbf", "\xc1\xbf", "\xe0\xa0\x80\xef\xbf\xbf", "\xe0\x9f\xbf",
                                "\xed\x9f\xbf\xee\x80\x80", "\xed\xbf\xbf", "\xe5\xbc\xa0\xef\xbb\xbf",
                                "a\xef\xbf\xbe\xef\xb7\x90", "\xe5\xbc" "a", "\xc3" "a", "\xe5\xbc\xc0",
                                "\xe5\x3c\xa0", "\xc3\xa9\xe5\xbc\xa0" "a\xc3"};
    for (const std::size_t maxTexts : {std::size_t(1000), std::size_t(3)}) {
        SCOPED_TRACE(maxTexts);
        LastingTexts texts(maxTexts, 100000);
        for (int pass = 0; pass < 2; ++pass) {
            for (const QByteArray& bytes : cases) {
                SCOPED_TRACE(bytes.toHex().constData());
                // One hash for all: only the bytes tell them apart.
                const QString got = of(texts, bytes, 42);
                const QString want = QString::fromUtf8(bytes);
                ASSERT_EQ(got, want);
                ASSERT_EQ(got.size(), want.size());
                ASSERT_FALSE(got.isNull());
                EXPECT_EQ(got.constData()[got.size()], QChar(0));
                EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(got.utf16())), want);
            }
        }
        const std::size_t kept = texts.units();
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const QString a = of(texts, cases[i], 42);
            const QString b = of(texts, cases[i], 42);
            EXPECT_EQ(a.constData() == b.constData(), i < maxTexts) << i;
        }
        EXPECT_EQ(texts.units(), kept);
    }
}

// A text is its own bytes and none after them, where the row's bytes go on
// (a cell's are not always followed by a zero): a sequence its end cuts
// short is malformed, whatever the bytes past the end would make of it.
TEST(LastingTexts, ReadNoBytePastTheText)
{
    struct Case
    {
        QByteArray bytes;
        int length;
    };
    const Case cases[] = {{"a\xc3\xa9", 2}, {"\xc3\xa9", 1}, {"a\xe5\xbc\xa0", 3}, {"\xe5\xbc\xa0", 2},
                          {"\xe5\xbc\xa0", 1}, {"ab\xe5\xbc\xa0\xe5\xbc\xa0", 6}};
    LastingTexts texts(1000, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        const QByteArray own = c.bytes.left(c.length);
        EXPECT_EQ(texts.text(c.bytes.constData(), c.length, 9), QString::fromUtf8(own));
    }
}

// The bound holds for the characters too; the empty text is the empty
// (not the null) text and is never kept.
TEST(LastingTexts, KeepNoMoreThanTheBound)
{
    LastingTexts texts(1000, 10);
    EXPECT_EQ(of(texts, "abcd", 1), u8("abcd"));
    EXPECT_EQ(of(texts, "efgh", 2), u8("efgh"));  // 10 units with the zeros
    EXPECT_EQ(texts.units(), 10u);
    EXPECT_EQ(of(texts, "ijklmn", 3), u8("ijklmn"));
    EXPECT_EQ(texts.units(), 10u);
    const QString empty = texts.text("", 0, 0);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(texts.units(), 10u);
}

// A text too long for the memory a text is kept in (a note, not a name) is
// made as usual, ASCII or not, and the texts after it are still kept.
TEST(LastingTexts, MakeALongTextAsUsual)
{
    LastingTexts texts(1000, 1000000);
    const QByteArray longOnes[] = {QByteArray(20000, 'n'), QByteArray(40000, 'n'),
                                   u8("病").toUtf8().repeated(8000)};
    for (const QByteArray& bytes : longOnes) {
        SCOPED_TRACE(bytes.size());
        const QString a = of(texts, bytes, 5);
        const QString b = of(texts, bytes, 5);
        EXPECT_EQ(a, QString::fromUtf8(bytes));
        EXPECT_NE(a.constData(), b.constData());
    }
    EXPECT_EQ(texts.units(), 0u);
    const QString ward = of(texts, "ward", 5);
    EXPECT_EQ(ward.constData(), of(texts, "ward", 5).constData());
}

// A text handed out is written to as any other: the copy written gets its
// own characters; the kept text and every other copy stay as they were.
TEST(LastingTexts, AWriteChangesOnlyTheCopyWritten)
{
    LastingTexts texts(1000, 1000);
    QString first = of(texts, "ward", 7);
    const QString second = of(texts, "ward", 7);
    first[0] = u'W';
    first.append(u'7');
    EXPECT_EQ(first, u8("Ward7"));
    EXPECT_EQ(second, u8("ward"));
    EXPECT_EQ(of(texts, "ward", 7), u8("ward"));
}

}  // namespace
