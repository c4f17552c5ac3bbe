/*
 * Starts Pictorel, or, when given the keeper argument, only the clipboard keeper. The window runs
 * inside a scope whose end destroys the QApplication. Before that happens, the handed-back picture
 * and whether a keeper is needed are copied out. Only afterwards is the keeper started, with PNG
 * and BMP encodings of that picture.
 */
#include "ClipboardKeeper.h"
#include "Form2.h"
#include "PictorelDialogs.h"
#include "TestActions.h"
#include "platform/QtPluginFolders.h"
#include "platform/QtTranslation.h"

#include <QApplication>
#include <QBuffer>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pictorel;
    // This check runs before Qt starts, so keeper mode never builds an application or a window.
    if (argc == 2 && std::strcmp(argv[1], kKeeperArgument) == 0)
        return runClipboardKeeper(0, 1);

    QImage handedBack;
    bool keeperNeeded = false;
    int status = 0;
    for (const QString& line : keepQtPluginsToTrustedFolders())
        std::fprintf(stderr, "%s: %s\n", "pictorel", line.toLocal8Bit().constData());
    {
        // Pictorel takes no arguments, and none reaches Qt: one such as
        // "-platformpluginpath" would load code from any folder.
        int qtArgc = 1;
        QApplication app(qtArgc, argv);
        QApplication::setApplicationName(QString::fromLatin1(kProgramTitle));
        installQtChineseTranslation(app);
        QtPictorelDialogs dialogs;
        Form2 form(dialogs);
        form.show();

        const QString script = qEnvironmentVariable(kTestActionsVariable);
        if (!script.isEmpty())
            QTimer::singleShot(0, &form, [&form, script] {
                if (!runTestActions(form, script)) {
                    std::fprintf(stderr, "pictorel: test actions not understood\n");
                    // Ends the event loop with code 3, which main then returns unless starting the
                    // keeper fails.
                    QCoreApplication::exit(3);
                }
            });

        status = app.exec();
        if (form.handBack() != Form2::HandBack::None) {
            // Copied while the form still exists, because the form is destroyed at the end of this
            // scope.
            handedBack = form.handedBackImage();
            // With a clipboard manager, Qt hands the clipboard over to it while
            // the application ends; otherwise the keeper must take over.
            keeperNeeded = QGuiApplication::platformName() == QLatin1String("xcb") && !clipboardManagerRunning();
        }
    }

    if (keeperNeeded) {
        const ClipboardFormats formats = {
            {"image/png", encoded(handedBack, "PNG")},
            {"image/bmp", encoded(handedBack, "BMP")},
        };
        QString error;
        if (!startClipboardKeeper(formats, &error)) {
            std::fprintf(stderr, "pictorel: the picture could not be left on the clipboard: %s\n",
                         error.toLocal8Bit().constData());
            // A keeper failure overrides the window's exit status.
            return 1;
        }
    }
    return status;
}
