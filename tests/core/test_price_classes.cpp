#include "core/PriceClasses.h"

#include "support/PriceClassTables.h"
#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

TEST(ChargeClassHint, DigitsThenLetters)
{
    EXPECT_EQ(chargeClassHint({}), "");
    EXPECT_EQ(chargeClassHint(numberedClasses(2)), u8("1.类1 2.类2"));
    const QString twelve = chargeClassHint(numberedClasses(12));
    EXPECT_TRUE(twelve.startsWith(u8("1.类1 2.类2 ")));
    EXPECT_TRUE(twelve.endsWith(u8(" 9.类9 A.类10 B.类11 C.类12")));
}

TEST(TypedChargeClass, NumbersAndLettersNameAClassOrNothing)
{
    struct Case {
        int tableSize;
        const char* typed;
        std::optional<std::size_t> index;
    } cases[] = {
        {9, "1", 0}, {9, "9", 8}, {9, "0", std::nullopt}, {9, "10", std::nullopt},
        {9, "A", std::nullopt},
        // A digit beyond the table is refused, not read past its end.
        {3, "4", std::nullopt}, {3, "9", std::nullopt}, {0, "1", std::nullopt},
        // Halves go to the even index.
        {9, "1.5", 0}, {9, "2.5", 2},
        {10, "A", 9}, {10, "a", 9}, {10, "B", std::nullopt},
        {12, "C", 11}, {12, "BZ", 10}, {12, "CA", std::nullopt}, {12, "D", std::nullopt},
        {12, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " of " + std::to_string(c.tableSize));
        EXPECT_EQ(typedChargeClass(u8(c.typed), numberedClasses(c.tableSize)), c.index);
    }
}

// The charge sheet rounds the typed number itself (2.5 is the second class),
// where the editors round the index; names must match exactly.
TEST(NumberedOrNamedClass, PositionFromOneOrExactName)
{
    struct Case {
        const char* typed;
        std::optional<std::size_t> index;
    } cases[] = {
        {"1", 0},     {"2", 1},      {"2.5", 1},  {"3.5", 3},  {"4", 3},
        {"5", std::nullopt},  // past the four classes
        {"2abc", 1},  // the leading number counts
        {"0", std::nullopt},  {"-1", std::nullopt}, {"0.5", std::nullopt}, {"", std::nullopt},
        {"类3", 2},   {"类9", std::nullopt}, {"k1", std::nullopt}, {"类3 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(numberedOrNamedClass(u8(c.typed), numberedClasses(4)), c.index);
    }
    EXPECT_EQ(numberedOrNamedClass("1", {}), std::nullopt);
}

}  // namespace
