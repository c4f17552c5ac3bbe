#include "platform/ShownText.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ControlCharactersAreEscapedAndLongTextIsCut)
{
    const struct {
        QString text;
        int max;
        QString shown;
    } cases[] = {
        {QStringLiteral("05床,张三"), 0, QStringLiteral("05床,张三")},
        {QStringLiteral("a\nb\r\tc"), 0, QStringLiteral("a\\nb\\r\\tc")},
        {QStringLiteral("\x1b[2J\x7f") + QChar(0x85), 0, QStringLiteral("\\x1b[2J\\x7f\\x85")},
        {QStringLiteral("1234567890"), 10, QStringLiteral("1234567890")},
        {QStringLiteral("12345678901"), 10, QStringLiteral("1234567890…")},
        // The cut comes before the escapes: an escape is never cut in half.
        {QStringLiteral("ab\ncd"), 3, QStringLiteral("ab\\n…")},
        // Nor a character outside the basic plane.
        {QStringLiteral("a𠀀b"), 2, QStringLiteral("a…")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(c.text, c.max), c.shown) << c.text.toStdString();
}

TEST(ShownText, BoundedTextIsCutWithHowLongItWas)
{
    const struct {
        QString text;
        int max;
        QString shown;
    } cases[] = {
        {QStringLiteral("1234567890"), 10, QStringLiteral("1234567890")},
        {QStringLiteral("12345678901"), 10, QStringLiteral("1234567890…(共 11 个字符)")},
        // Control characters stay: a box shows its line breaks.
        {QStringLiteral("a\nbcd"), 3, QStringLiteral("a\nb…(共 5 个字符)")},
        {QStringLiteral("a𠀀b"), 2, QStringLiteral("a…(共 4 个字符)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boundedText(c.text, c.max).toStdString(), c.shown.toStdString());
    EXPECT_EQ(boundedText(QString(kMostShownChars, u'x')), QString(kMostShownChars, u'x'));
}

} // namespace
