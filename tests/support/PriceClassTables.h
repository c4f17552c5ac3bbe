#pragma once

#include "core/PriceClasses.h"

// A class table of `count` classes named 类1, 类2 … with the codes K1, K2 …,
// long enough to reach the letters of the numbered hint.
inline ChargeClasses numberedClasses(int count)
{
    ChargeClasses c;
    for (int i = 1; i <= count; ++i)
        c.push_back({QStringLiteral("类%1").arg(i), QStringLiteral("K%1").arg(i)});
    return c;
}
