#pragma once

// The style's tool bar extension arrows, made when first drawn instead of when
// asked for. Every menu bar asks for one as it is made, for an overflow button
// that the program's menus never show; reading the style's picture files makes
// Qt load each image-format plugin (GIF, ICO, JPEG) to ask whether it reads
// PNG, a part of every start. Installs a proxy of the application's style
// that answers with the style's own icons; call once, after QApplication is made.
void deferStyleExtensionIcons();

// Where the platform puts icons on a dialog's OK and Cancel buttons (on X),
// asks the style for them once, so that the icon theme's index (Qt reads it
// on the first lookup, some milliseconds) is read ahead of the first dialog
// that shows them: the pinyin pick list opens on a keystroke. Nothing
// elsewhere. Called by the start a moment after its window is painted.
void warmDialogButtonIcons();
