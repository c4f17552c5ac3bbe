#include "platform/ShownText.h"

#include "support/DisguisedTexts.h"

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
        // A format control cannot turn the rest of the line around.
        {QStringLiteral("青霉素 \u202Egm 005\n"), 0, QStringLiteral("青霉素 <U+202E>gm 005\\n")},
        {QStringLiteral("ab\u202Ecd"), 3, QStringLiteral("ab<U+202E>…")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shownText(c.text, c.max), c.shown) << c.text.toStdString();
}

TEST(ShownText, FormatControlsShowAsMarkersAndEveryOtherCharacterAsItStands)
{
    std::vector<DisguisedText> cases = disguisedTexts();
    cases.push_back({QStringLiteral("王建华 0.5g qd Ab-12（饭后）😀𠀀"), QStringLiteral("王建华 0.5g qd Ab-12（饭后）😀𠀀")});
    // A tag character lies outside the basic plane: one marker, not two halves.
    cases.push_back({QStringLiteral("5") + QString::fromUcs4(U"\U000E0031") + QStringLiteral("0 mg"),
                     QStringLiteral("5<U+E0031>0 mg")});
    cases.push_back({QString(), QString()});
    for (const DisguisedText& c : cases) {
        EXPECT_EQ(withFormatControlsShown(c.stored), c.shown) << c.stored.toStdString();
        EXPECT_EQ(withFormatControlsShown(c.shown), c.shown) << c.stored.toStdString();
        EXPECT_EQ(hasFormatControls(c.stored), c.stored != c.shown) << c.stored.toStdString();
    }
    EXPECT_EQ(withoutFormatControls(QStringLiteral("青霉素注射液 \u202Egm 005\u200B")), QStringLiteral("青霉素注射液 gm 005"));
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
