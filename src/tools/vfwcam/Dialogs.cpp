#include "Dialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace {

QString boxTitle()
{
    return QStringLiteral("vfwcam");
}

// A box is the transient of its owner's window and, when that window stays on
// top of others, stays on top too: window managers such as openbox keep a
// stay-on-top window above every plain one, a modal box of its own included,
// and the program would look frozen.
void keepAboveOwner(QWidget* box, QWidget* owner)
{
    if (!owner)
        return;
    QWidget* window = owner->window();
    if (box->parentWidget() != window)
        box->setParent(window, box->windowFlags());
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
}

int showBox(QWidget* owner, QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, boxTitle(), text, buttons, owner);
    box.setDefaultButton(defaultButton);
    keepAboveOwner(&box, owner);
    return box.exec();
}

} // namespace

QTranslator* installQtChineseTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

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
    return showBox(owner, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}
