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
