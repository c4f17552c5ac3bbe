#include "Dialogs.h"

#include <QApplication>
#include <QMessageBox>

static QString boxTitle()
{
    return QStringLiteral("vfwcam");
}

void MessageBoxDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, boxTitle(), text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void MessageBoxDialogs::error(const QString& text)
{
    QMessageBox::critical(QApplication::activeWindow(), boxTitle(), text, QMessageBox::Ok);
}

bool MessageBoxDialogs::ask(const QString& text)
{
    return QMessageBox::question(QApplication::activeWindow(), boxTitle(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}
