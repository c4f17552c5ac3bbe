#include "platform/OleColor.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

// The parameter rows and settings keep colours as numbers; what a nurse sees
// must be the colour the hospital's other programs show for the same number.
TEST(OleColor, NumbersBecomeTheColoursTheHospitalsProgramsShow)
{
    const struct {
        OleColor stored;
        QColor shown;
    } cases[] = {
        {0x000000FFu, QColor(255, 0, 0)},        // red is the low byte
        {0x00FF0000u, QColor(0, 0, 255)},
        {rgbColor(12, 34, 56), QColor(12, 34, 56)},
        {SystemButtonFace, QColor(240, 240, 240)},
        {0x80000008u, QColor(0, 0, 0)},          // window text
        {0x80000005u, QColor(255, 255, 255)},    // window
        {0x800000FEu, QColor(240, 240, 240)},    // unknown system colour
        {0x12345678u & 0x00FFFFFFu, QColor(0x78, 0x56, 0x34)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toQColor(c.stored), c.shown) << std::hex << c.stored;
}

} // namespace
