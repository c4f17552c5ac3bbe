#pragma once

// Installs the program's style, a proxy of the application's style, once the
// QApplication exists. It draws every item, list-box choice and label text
// with its format controls as markers (withFormatControlsShown,
// platform/ShownText.h), and gives dialog buttons no pictures.
void installProgramStyle();
