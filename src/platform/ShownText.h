#pragma once

#include <QString>

// Text from outside the program (command-line fields, names and texts other
// programs or files give) as it may stand in a log line, on standard error
// or in a message: every control character written as an escape (\n, \r,
// \t, \x1b …), so one input can neither split a log line nor reach a
// terminal raw, and every format control as its marker (see
// withFormatControlsShown); longer than maxChars characters (when maxChars > 0), cut
// there with "…".
QString shownText(const QString& text, int maxChars = 0);

// The most characters a message box or a log line shows of a text.
inline constexpr int kMostShownChars = 2000;

// A text as a message box or a log line may show it: longer than maxChars
// characters (a setting's value of megabytes that a failure repeats), cut
// there with "…" and how long the whole was; control characters are left
// as they are.
QString boundedText(const QString& text, int maxChars = kMostShownChars);

// A text read from the store or another system as a nurse is shown it: each
// format control (category Cf: the bidirectional embeddings, overrides,
// isolates and marks, zero-width spaces and joiners, the byte-order mark,
// tag characters …) and the line and paragraph separators U+2028 and U+2029
// written as a marker "<U+202E>", every other character as it stands. Such a
// character would otherwise change the order the text is shown in or hide
// part of it ("青霉素注射液 \u202Egm 005" shows as "青霉素注射液 500 mg"; a cell
// shows nothing after a separator);
// shown so, the characters appear in the order they are stored. Applying it
// twice changes nothing more.
QString withFormatControlsShown(const QString& text);
// The text less its format controls: what a box keeps of a text typed or
// pasted into it.
QString withoutFormatControls(const QString& text);
bool hasFormatControls(const QString& text);
