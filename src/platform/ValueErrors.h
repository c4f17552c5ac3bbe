#pragma once

// The error a value conversion or a Currency operation raises when the result
// does not fit its type, the same for both so that callers and the log see one
// number and text.
[[noreturn]] void raiseOverflow();
