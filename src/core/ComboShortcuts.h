#pragma once

#include <QString>

class QComboBox;

// Keyboard hints of the drop-down lists: while a list has the focus, a line
// under it shows its entries labelled 1 to 9, then A, B …, and pressing that
// key picks the entry without opening the list. Key codes are the Windows
// virtual-key codes the windows' key handlers receive (toVbKeyCode).
//
// A list's ListIndex is its currentIndex(), its Tag the dynamic property
// "Tag" (text).

// While True, PageShortcutList only redraws its hint and leaves the list's
// selection as it found it: the windows set it around the calls made from
// the list's own focus and click handling.
extern bool gKeepComboIndex;

// "1.口服 2.静滴 3.肌注 ": each entry labelled 1 to 9, then A (entry 9) to Z
// (entry 34) and the characters after Z, followed by a blank.
QString GetShortcutText(QComboBox* list);

// Picks the entry of a digit key 1-9 (main keyboard or keypad: entries 0-8)
// or a letter key A-Z (entries 9-34), when the list has it.
void ShortcutToListIndex(int keyCode, QComboBox* list);

// The paged hint for long lists, pageSize entries a page, the page number
// kept in the list's Tag (empty = page 0). The full stop and equals keys page
// forwards, the comma and minus keys backwards; a digit 1-9 (or keyCode -1
// for the first) picks an entry of the page shown. Returns " 1.每日一次
// 2.每日两次": numbered from 1 within the page, each entry after a blank.
// pageState: 1 first page, 2 last page, 3 a page between. A failure is
// reported and gives empty text, pageState unchanged.
QString PageShortcutList(QComboBox* list, int pageSize, int keyCode, int& pageState);

// What SelectComboText does when no entry has the text: a window showing a
// stored value the list lacks shows no entry rather than the one before.
enum class ComboTextMissing { KeepSelection, ClearSelection };

// Picks the first entry whose text equals the text exactly (letter case and
// blanks count); when none does, as `missing` says.
void SelectComboText(QComboBox* list, const QString& text,
                     ComboTextMissing missing = ComboTextMissing::KeepSelection);

// The dynamic property that holds a list's Tag.
inline constexpr const char* ComboTagProperty = "Tag";
