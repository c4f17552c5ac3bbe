#pragma once

// Installs the Qt pick lists (frmCode, frmSpec, frmPhamStock and the pinyin
// servers' PinyinChoiceDialog) as the PickerServices the lookups use. Called
// once at start, after QApplication exists; tests that drive the real lists
// call it too.
void installQtPickers();
