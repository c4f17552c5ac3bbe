/*
 * Two implementations of the dialog facade. QtPictorelDialogs opens real modal Qt dialogs, keeps
 * each above its owner and runs it with exec(), and turns a cancel into an empty string or no
 * colour. RecordingDialogs answers the same calls from queues a test fills beforehand, and logs
 * each request so the test can check it later. A caller gets results of the same shape whichever
 * implementation it holds.
 */
#include "PictorelDialogs.h"

#include "KeepAbove.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace pictorel {

namespace {

// Used by both critical and information. The box has only an OK button, so exec() just blocks
// until the box is dismissed, and its result is ignored.
void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    keepAboveOwner(&box, owner);
    box.exec();
}

} // namespace

QString qtNameFilter(const FileFilter& filter)
{
    QString patterns = filter.Pattern;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return filter.Description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

// Unlike saveFile, this hands the initial folder to the dialog without checking it.
QString QtPictorelDialogs::openFile(QWidget* owner, const QString& title, const FileFilter& filter,
                                    const QString& initialFolder)
{
    QFileDialog dialog(owner, title, initialFolder, qtNameFilter(filter));
    keepAboveOwner(&dialog, owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The user can pick only one file that already exists, so at most one path comes back.
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The filter box shows only the description, not the bracketed pattern list.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString QtPictorelDialogs::saveFile(QWidget* owner, const QString& title, const FileFilter& filter,
                                    const QString& initialFolder)
{
    // A folder that does not exist falls back to the current one.
    const QString folder = (!initialFolder.isEmpty() && QDir(initialFolder).exists())
                               ? initialFolder
                               : QDir::currentPath();
    QFileDialog dialog(owner, title, folder, qtNameFilter(filter));
    keepAboveOwner(&dialog, owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without asking, and the name is kept as typed:
    // the caller adds the extension.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

std::optional<QColor> QtPictorelDialogs::chooseColour(QWidget* owner)
{
    // Custom colours start black each time and are not kept.
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, Qt::black);
    // No initial colour: the dialog opens on black.
    QColorDialog dialog(Qt::black, owner);
    keepAboveOwner(&dialog, owner);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedColor();
}

void QtPictorelDialogs::critical(QWidget* owner, const QString& caption, const QString& text)
{
    showBox(owner, QMessageBox::Critical, caption, text);
}

void QtPictorelDialogs::information(QWidget* owner, const QString& caption, const QString& text)
{
    showBox(owner, QMessageBox::Information, caption, text);
}

// The request is logged before the queue is read. A test therefore sees the request even when no
// answer was queued and the call acts as a cancel.
QString RecordingDialogs::openFile(QWidget* owner, const QString& title, const FileFilter& filter,
                                   const QString& initialFolder)
{
    // Open and save draw from the same FileAnswers queue, so answers must be queued in the order
    // the calls happen.
    FileAsks.push_back({false, owner != nullptr, title, filter, initialFolder});
    if (FileAnswers.empty())
        return {};
    QString a = FileAnswers.front();
    FileAnswers.pop_front();
    return a;
}

QString RecordingDialogs::saveFile(QWidget* owner, const QString& title, const FileFilter& filter,
                                   const QString& initialFolder)
{
    FileAsks.push_back({true, owner != nullptr, title, filter, initialFolder});
    if (FileAnswers.empty())
        return {};
    QString a = FileAnswers.front();
    FileAnswers.pop_front();
    return a;
}

// An entry in ColourAnswers may itself be empty. That lets a test cancel one colour choice and
// answer a later one.
std::optional<QColor> RecordingDialogs::chooseColour(QWidget*)
{
    ++ColourAsks;
    if (ColourAnswers.empty())
        return std::nullopt;
    auto a = ColourAnswers.front();
    ColourAnswers.pop_front();
    return a;
}

void RecordingDialogs::critical(QWidget* owner, const QString& caption, const QString& text)
{
    // Nothing is shown. The message is appended with Critical set, and the owner pointer is stored
    // as given.
    Messages.push_back({true, caption, text, owner});
}

void RecordingDialogs::information(QWidget* owner, const QString& caption, const QString& text)
{
    Messages.push_back({false, caption, text, owner});
}

} // namespace pictorel
