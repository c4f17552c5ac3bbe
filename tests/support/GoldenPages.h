#pragma once

#include <QString>
#include <gtest/gtest.h>

#include <vector>

struct PrintPage;

// Golden pages: a print-out's recorded pages compared with a stored text form
// in tests/fixtures/golden/<name>.txt, so that a change anywhere on a page
// (a text, a position, a rule, a font) fails the test that draws it.
//
// The form has one line per page ("page <n> <width>x<height>") and one per
// drawing operation below it, in drawing order, all measures in twips:
//   text <x>,<y> <w>x<h> "<text>" font <name> <points>[ bold][ italic][ underline] align <code>[ wrap]
//   line <x1>,<y1> <x2>,<y2> pen <twips>
//   rect <x>,<y> <w>x<h> pen <twips>
//   fill <x>,<y> <w>x<h>
// each followed, where they apply, by " color #rrggbb" (always for a fill,
// else when not black), " table <t> row <r> col <c>", " header" and
// " overlay". Texts are quoted with \" \\ \r \n \t escaped.
// Text boxes are measured with the fonts the project's dependencies install,
// so the stored forms hold for machines set up by scripts/deps.
//
// On a difference the check fails with the first differing lines and a few
// lines around them. After a change of layout made on purpose, run the test
// with NUVAREL_GOLDEN_UPDATE=1: the stored form is rewritten from the pages
// (the check then passes) and the change shows in the file's diff for review.

// Every table cell of the pages shows its whole text (cellHoldsItsText);
// the cells that do not are named.
::testing::AssertionResult cellsHoldTheirText(const std::vector<PrintPage>& pages);

// The stored form of the pages.
QString goldenText(const std::vector<PrintPage>& pages);

// Compares with tests/fixtures/golden/<name>.txt of the source tree; the
// pages' table cells must also hold their texts (cellsHoldTheirText), what
// is stored or not.
::testing::AssertionResult matchesGolden(const std::vector<PrintPage>& pages, const QString& name);

// The same against a file named by its path.
::testing::AssertionResult matchesGoldenFile(const std::vector<PrintPage>& pages, const QString& path);
