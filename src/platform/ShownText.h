#pragma once

#include <QString>

// Text from outside the program (command-line fields, names and texts other
// programs or files give) as it may stand in a log line, on standard error
// or in a message: every control character written as an escape (\n, \r,
// \t, \x1b …), so one input can neither split a log line nor reach a
// terminal raw; longer than maxChars characters (when maxChars > 0), cut
// there with "…".
QString shownText(const QString& text, int maxChars = 0);

// The most characters a message box or a log line shows of a text.
inline constexpr int kMostShownChars = 2000;

// A text as a message box or a log line may show it: longer than maxChars
// characters (a setting's value of megabytes that a failure repeats), cut
// there with "…" and how long the whole was; control characters are left
// as they are.
QString boundedText(const QString& text, int maxChars = kMostShownChars);
