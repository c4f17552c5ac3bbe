#pragma once

#include <QIcon>
#include <QStyle>

// The style's tool bar extension arrows, made when first drawn instead of when
// asked for. Every menu bar asks for one as it is made, for an overflow button
// that the program's menus never show; reading the style's picture files makes
// Qt load each image-format plugin (GIF, ICO, JPEG) to ask whether it reads
// PNG, a part of every start. Installs a proxy of the application's style
// that answers with the style's own icons, and gives dialog buttons no
// pictures; call once, after QApplication is made. The proxy also draws
// every item, list-box choice and label text with its format controls as
// markers (withFormatControlsShown, platform/ShownText.h).
void deferStyleExtensionIcons();

// The style's standard icon, asked of the style when first drawn or measured,
// in the layout direction of now: a window that is often made only to print
// from (the print preview) decodes its tool bar's pictures only when shown.
QIcon deferredStandardIcon(QStyle* style, QStyle::StandardPixmap which);
