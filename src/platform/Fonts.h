#pragma once

#include <QString>

// The windows and print-outs name the hospital's usual Windows fonts. Linux
// has none of them and fontconfig maps no Chinese family name, so they are
// substituted once, before the first window or page is drawn.
void installFontSubstitutions();

// The windows' own text (menus, captions, boxes and grids that name no font)
// is drawn in the stand-in of the Chinese system's interface face (微软雅黑),
// as on the hospital's workstations: one face for Han and Latin text alike.
// The platform's default face has no Han characters, so without this every
// Chinese caption also made Qt search all installed fonts for a second face.
// The size stays the platform's. Called once, after the application exists.
void installInterfaceFont();

// The installed family that stands in for a named font (宋体 → a Song face, …).
QString substituteFontFamily(const QString& requested);
