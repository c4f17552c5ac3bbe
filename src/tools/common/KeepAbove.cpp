/*
 * Reparents a dialog to its owner's top-level window, keeping its flags, and copies that window's
 * stay-on-top hint.
 */
#include "KeepAbove.h"

#include <QWidget>

void keepAboveOwner(QWidget* dialog, QWidget* owner)
{
    if (!owner)
        return;
    QWidget* window = owner->window();
    if (dialog->parentWidget() != window)
        dialog->setParent(window, dialog->windowFlags());
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
}
