#pragma once

#include <QString>

// Text order of names as the hospital's database sorts them: Chinese by
// pinyin (ICU collation for "zh"), Latin letters with or without case. The
// grid sorts with it, and so do the lists a rule orders before a grid shows
// them, so both agree.
int compareCellTexts(const QString& a, const QString& b, bool ignoreCase);
