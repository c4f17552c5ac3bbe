#include "platform/BmpUtf8.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

TEST(CodePage, ChineseTextRoundTripsThroughGbk)
{
    const std::vector<QString> texts = {
        QStringLiteral("住院病人费用清单 abc 123"),
        QStringLiteral("错误Source:Nuvarel 时间:2009-03-05 14:07:09错误号:6 错误描述:溢出"),
        QStringLiteral("“引号”、（括号）《书名》—…·"),
        QStringLiteral("ASCII only, with \"quotes\" and \r\n line ends"),
        QString(),
    };
    for (const QString& t : texts)
        EXPECT_EQ(fromAnsi(toAnsi(t)), t) << t.toStdString();

    // Byte values fixed by the code page, which files of other programs contain.
    EXPECT_EQ(toAnsi(QStringLiteral("中文a")), QByteArray("\xD6\xD0\xCE\xC4" "a"));
    EXPECT_EQ(fromAnsi(QByteArray("\xB2\xA1\xC8\xCB")), QStringLiteral("病人"));
}

TEST(CodePage, WhatGbkCannotHoldOrRead)
{
    struct Encode { QString text; QByteArray expected; };
    const std::vector<Encode> encodes = {
        // Characters outside GBK become one '?' each, however many UTF-16 units they take.
        {QStringLiteral("a😀b"), "a?b"},
        {QStringLiteral("中\u0E01文"), "\xD6\xD0?\xCE\xC4"},
        {QStringLiteral("😀😀"), "??"},
    };
    for (const Encode& e : encodes)
        EXPECT_EQ(toAnsi(e.text), e.expected) << e.text.toStdString();

    struct Decode { QByteArray bytes; QString expected; };
    const std::vector<Decode> decodes = {
        // One replacement character per bad byte; good bytes after it still decode.
        {QByteArray("a\xFF" "b"), QStringLiteral("a\uFFFDb")},
        {QByteArray("\xD6\xD0\x81"), QStringLiteral("中\uFFFD")},  // cut off after a lead byte
        {QByteArray("\x81 x"), QStringLiteral("\uFFFD x")},       // lead byte without a trail byte
    };
    for (const Decode& d : decodes)
        EXPECT_EQ(fromAnsi(d.bytes), d.expected) << d.bytes.toHex().toStdString();
}

// Files that are rewritten take the lossless forms: where the lossy ones would
// put a replacement, these give nothing.
TEST(CodePage, ExactFormsRefuseWhatWouldBeLost)
{
    struct Decode { QByteArray bytes; std::optional<QString> expected; };
    const std::vector<Decode> decodes = {
        {QByteArray("\xB2\xA1\xC8\xCB" "a\r\n"), QStringLiteral("病人a\r\n")},
        {QByteArray(), QString()},
        {QByteArray("a\xFF" "b"), std::nullopt},
        {QByteArray("\xD6\xD0\x81"), std::nullopt},   // cut off after a lead byte
    };
    for (const Decode& d : decodes)
        EXPECT_EQ(fromAnsiExact(d.bytes), d.expected) << d.bytes.toHex().toStdString();

    struct Encode { QString text; std::optional<QByteArray> expected; };
    const std::vector<Encode> encodes = {
        {QStringLiteral("中文a"), QByteArray("\xD6\xD0\xCE\xC4" "a")},
        {QStringLiteral("a😀b"), std::nullopt},
        {QStringLiteral("中\u0E01文"), std::nullopt},
        {QString(QChar(0xD800)), std::nullopt},        // half of a UTF-16 pair
    };
    for (const Encode& e : encodes)
        EXPECT_EQ(toAnsiExact(e.text), e.expected) << e.text.toStdString();
}

TEST(CodePage, LengthsAndCutsCountBytes)
{
    EXPECT_EQ(ansiLength(QStringLiteral("中文ab")), 6);
    EXPECT_EQ(ansiLength(QStringLiteral("a😀")), 2);
    EXPECT_EQ(ansiLength(QString()), 0);

    struct Case { QString text; qint64 bytes; QString expected; };
    const std::vector<Case> cases = {
        {QStringLiteral("中文ab"), 3, QStringLiteral("中")},  // never half a character
        {QStringLiteral("中文ab"), 4, QStringLiteral("中文")},
        {QStringLiteral("中文ab"), 5, QStringLiteral("中文a")},
        {QStringLiteral("a中"), 2, QStringLiteral("a")},
        {QStringLiteral("a中"), 1, QStringLiteral("a")},
        {QStringLiteral("中"), 1, QString()},
        {QStringLiteral("abc"), 0, QString()},
        {QStringLiteral("abc"), -1, QString()},
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
        // A character outside GBK is written as one '?' byte, and is never split
        // into its UTF-16 halves.
        {QStringLiteral("a😀b"), 2, QStringLiteral("a😀")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ansiLeft(c.text, c.bytes), c.expected) << c.text.toStdString() << " " << c.bytes;
}


// The quick UTF-8 reading takes ASCII and Chinese characters several bytes
// at a time and hands everything else to the bytewise reading: on any bytes
// it must write what the bytewise reading writes and decline where it
// declines, never past its room of one character a byte. Every kind of
// sequence is set after and before ASCII runs of every length the wide
// reads can cut, and beside every other kind.
TEST(BmpUtf8, WideReadingIsTheBytewiseReading)
{
    const QByteArray kinds[] = {
        QByteArray("a"), QByteArray("\0", 1), QByteArray("\x7F"),
        // two bytes, and leads that can only start an overlong form
        QByteArray("\xC2\x80"), QByteArray("\xDF\xBF"), QByteArray("\xC3\xA9"), QByteArray("\xC0\xAF"),
        QByteArray("\xC1\xBF"),
        // three bytes: the usual, both ends of each range, overlong,
        // surrogates, a byte-order mark, a full-width sign
        QByteArray("\xE4\xB8\xAD"), QByteArray("\xE9\xBE\xA5"), QByteArray("\xE0\xA0\x80"),
        QByteArray("\xE0\x9F\xBF"), QByteArray("\xE0\x80\x80"), QByteArray("\xE1\x80\x80"),
        QByteArray("\xED\x9F\xBF"), QByteArray("\xED\xA0\x80"), QByteArray("\xED\xBF\xBF"),
        QByteArray("\xEE\x80\x80"), QByteArray("\xEF\xBB\xBF"), QByteArray("\xEF\xBC\x88"), QByteArray("\xEF\xBF\xBF"),
        // four bytes and leads beyond them
        QByteArray("\xF0\x9F\x98\x80"), QByteArray("\xF4\x8F\xBF\xBF"), QByteArray("\xF0\x8F\xBF\xBF"),
        QByteArray("\xF5\x80\x80\x80"), QByteArray("\xF8\x88\x80\x80\x80"), QByteArray("\xFE"), QByteArray("\xFF"),
        // a continuation byte that is not one, or one alone
        QByteArray("\xE4\x38\xAD"), QByteArray("\xE4\xB8\x2D"), QByteArray("\xE4\xF8\xAD"), QByteArray("\xE4\xB8\xED"),
        QByteArray("\xC3\x28"), QByteArray("\x80"), QByteArray("\xBF"),
        // cut short
        QByteArray("\xE4\xB8"), QByteArray("\xE4"), QByteArray("\xC3"), QByteArray("\xF0\x9F\x98"),
        // leads of four bytes and more with only two continuations, read as
        // three bytes they would make a usual character
        QByteArray("\xF4\x8F\xBF"), QByteArray("\xF9\x88\x80"), QByteArray("\xFE\xBF\xBF"),
    };
    const auto ascii = [](int n) {
        QByteArray run;
        for (int i = 0; i < n; ++i)
            run += i % 5 == 3 ? '\0' : char('0' + i % 10 * 9);
        return run;
    };
    constexpr char16_t guard = u'\xFFFD';
    const auto check = [&](const QByteArray& bytes) {
        std::vector<char16_t> slow(bytes.size() + 1, guard), quick(bytes.size() + 8, guard);
        const char16_t* slowEnd = decodeBmpUtf8Bytewise(bytes, slow.data());
        const char16_t* quickEnd = decodeBmpUtf8(bytes, quick.data());
        const auto shown = [&] { return bytes.toHex(' ').toStdString(); };
        ASSERT_EQ(quickEnd == nullptr, slowEnd == nullptr) << shown();
        for (size_t i = bytes.size(); i < quick.size(); ++i)
            ASSERT_EQ(quick[i], guard) << "written past the room: " << shown();
        if (!slowEnd)
            return;
        const QStringView read(quick.data(), quickEnd);
        ASSERT_EQ(read, QStringView(slow.data(), slowEnd)) << shown();
        ASSERT_EQ(read, QString::fromUtf8(bytes)) << shown();
    };
    const QByteArray han("\xE4\xB8\xAD");
    for (const QByteArray& x : kinds) {
        for (int before = 0; before <= 17; ++before)
            for (int after = 0; after <= 17; ++after) {
                check(ascii(before) + x + ascii(after));
                check(han.repeated(before % 4) + ascii(before) + x + han.repeated(after % 3) + ascii(after));
            }
        for (const QByteArray& y : kinds)
            for (int between : {0, 1, 3, 4, 8}) {
                check(x + ascii(between) + y);
                check(x + han + ascii(between) + y + han);
                check(ascii(7 - between % 7) + x + y + ascii(between));
            }
    }
    // Chinese names of every length, and a whole line as the lists meet it.
    for (int n = 0; n <= 9; ++n) {
        check(han.repeated(n));
        check(QByteArray("\xE9\x9D\x99").repeated(n) + "bid");
    }
    check(QByteArray("0.9%\xE6\xB0\xAF\xE5\x8C\x96\xE9\x92\xA0\xE6\xB3\xA8\xE5\xB0\x84\xE6\xB6\xB2 250ml"));
}

} // namespace
