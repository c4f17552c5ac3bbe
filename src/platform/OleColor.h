#pragma once

#include <QtGlobal>

class QColor;

// A colour as the hospital's settings and parameter rows store it: red +
// 256 × green + 65536 × blue, or a system colour (high bit set, the low byte
// its index). The grid and the print surface take QColor; toQColor is the
// one conversion between the two.
using OleColor = quint32;
constexpr OleColor SystemButtonFace = 0x8000000Fu;
constexpr OleColor rgbColor(int r, int g, int b) { return OleColor(r) | (OleColor(g) << 8) | (OleColor(b) << 16); }

// System colours are shown in the usual Windows scheme, whatever the desktop.
QColor toQColor(OleColor color);
