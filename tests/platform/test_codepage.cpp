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

} // namespace
