#pragma once

// The style's tool bar extension arrows, made when first drawn instead of when
// asked for. Every menu bar asks for one as it is made, for an overflow button
// that the program's menus never show; reading the style's picture files makes
// Qt load each image-format plugin (GIF, ICO, JPEG) to ask whether it reads
// PNG, a part of every start. Installs a proxy of the application's style
// that answers with the style's own icons, and gives dialog buttons no
// pictures; call once, after QApplication is made.
void deferStyleExtensionIcons();
