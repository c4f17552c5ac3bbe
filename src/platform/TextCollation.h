#pragma once

#include <QString>

// Text order of names as the hospital's database sorts them: Chinese by
// pinyin (ICU collation for "zh"), Latin letters with or without case. The
// grid sorts with it, and so do the lists a rule orders before a grid shows
// them, so both agree.
int compareCellTexts(const QString& a, const QString& b, bool ignoreCase);

// Whether two names are equal without regard to case, as QString::compare
// with Qt::CaseInsensitive answers. Folding keeps a text's length, so names
// of other lengths are passed over at once; ASCII letters are compared here,
// and only where a character beyond ASCII differs (it may fold to an ASCII
// letter) is Qt asked.
bool sameIgnoringCase(QStringView a, QStringView b);

// The text case-folded, as QString::toCaseFolded gives it. Names and keys are
// mostly ASCII, whose folding is its lower case: they are folded here (a text
// without a capital is the very same text), and only a text with a character
// beyond ASCII goes to Qt's tables.
QString caseFolded(const QString& text);
