/*
 * Shows each dialog as a modal QMessageBox titled "vfwcam" and kept above its owner window. One
 * helper builds every box, and the three kinds differ only in icon, buttons and default button.
 */
#include "Dialogs.h"

#include "KeepAbove.h"

#include <QMessageBox>

namespace {

QString boxTitle()
{
    return QStringLiteral("vfwcam");
}

int showBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, boxTitle(), text, buttons, owner);
    // For a question, No is the default, so pressing Enter declines.
    box.setDefaultButton(defaultButton);
    keepAboveOwner(&box, owner);
    return box.exec();
}

} // namespace

void MessageBoxDialogs::message(QWidget* owner, const QString& text)
{
    showBox(owner, QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageBoxDialogs::error(QWidget* owner, const QString& text)
{
    showBox(owner, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageBoxDialogs::ask(QWidget* owner, const QString& text)
{
    // Any result other than Yes counts as false.
    return showBox(owner, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}
