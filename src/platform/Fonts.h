#pragma once

#include <QString>

// The windows and print-outs name the hospital's usual Windows fonts. Linux
// has none of them and fontconfig maps no Chinese family name, so they are
// substituted once, before the first window or page is drawn.
void installFontSubstitutions();

// The installed family that stands in for a named font (宋体 → a Song face, …).
QString substituteFontFamily(const QString& requested);
