#pragma once

#include <QString>

// Text as the test's source spells it (UTF-8).
inline QString u8(const char* s) { return QString::fromUtf8(s); }
