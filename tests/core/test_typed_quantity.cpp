#include "core/TypedQuantity.h"

#include "support/Utf8.h"

#include <gtest/gtest.h>

namespace {

// A typed price is the number the nurse typed, exact to the four places
// money keeps: never a double's neighbour of it, and never 0 in place of one
// the accounts cannot hold.
TEST(ReadTypedPrice, TakesTheTypedNumberExactlyOrSaysWhyNot)
{
    struct Case {
        const char* typed;
        bool negativeAllowed;
        PriceFault fault;
        const char* value;  // when taken
    };
    const Case cases[] = {
        {"15", false, PriceFault::None, "15"},
        {" 2.975 ", false, PriceFault::None, "2.975"},
        {"+3", false, PriceFault::None, "3"},
        {"1e3", false, PriceFault::None, "1000"},
        {"0", false, PriceFault::None, "0"},
        {"-0", false, PriceFault::None, "0"},
        // Sixteen digits, which a double holds only to fifteen.
        {"123456789012.3456", false, PriceFault::None, "123456789012.3456"},
        // Past four places, halves to even, as the accounts round.
        {"12.34565", false, PriceFault::None, "12.3456"},
        {"12.34575", false, PriceFault::None, "12.3458"},
        {"12.345651", false, PriceFault::None, "12.3457"},
        // The accounts' limit either side of 0, and past it.
        {"200000000000", false, PriceFault::None, "200000000000"},
        {"200000000000.01", false, PriceFault::TooLarge, nullptr},
        {"200000000000.00004", false, PriceFault::None, "200000000000"},
        {"-200000000000", true, PriceFault::None, "-200000000000"},
        {"-200000000000.01", true, PriceFault::TooLarge, nullptr},
        {"1e20", false, PriceFault::TooLarge, nullptr},
        {"99999999999999999999999", false, PriceFault::TooLarge, nullptr},
        {"1e99999", false, PriceFault::TooLarge, nullptr},
        // Below 0 only for an amount.
        {"-5", false, PriceFault::Negative, nullptr},
        {"-0.0001", false, PriceFault::Negative, nullptr},
        {"-5", true, PriceFault::None, "-5"},
        // What is no number as typed.
        {"abc", false, PriceFault::NotANumber, nullptr},
        {"", false, PriceFault::NotANumber, nullptr},
        {"3元", false, PriceFault::NotANumber, nullptr},
        {"¥5", false, PriceFault::NotANumber, nullptr},
        {"1,000", false, PriceFault::Grouped, nullptr},
        {"1，000", false, PriceFault::Grouped, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.negativeAllowed ? " (an amount)" : ""));
        const PriceReading read = readTypedPrice(u8(c.typed), c.negativeAllowed);
        EXPECT_EQ(read.fault, c.fault);
        if (c.value) {
            EXPECT_EQ(read.value.toString().toStdString(), c.value);
        }
    }
}

}  // namespace
