// vfwcam: shows the live picture of the first capture device and, on a
// double press or when the window closes, stores the frame as
// 照片文件夹/<argument>.jpg beside the program, then ends.
//
// VFWCAM_FRAME_SOURCE=synthetic runs it on a built-in test picture instead
// of a camera (=none: as if no camera were installed); the tests use it.

#include "Dialogs.h"
#include "FrameSource.h"
#include "PhotoName.h"
#include "Unit1.h"
#include "platform/QtPluginFolders.h"
#include "platform/QtTranslation.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // Without a photo name there is nothing to do; not even a display is
    // needed to end at once.
    if (argc < 2)
        return 0;
    // Read from the name's own bytes: Qt would take any argument as UTF-8.
    const PhotoNameArgument name = photoNameFromArgument(QByteArray(argv[1]), localeTextEncoding());
    // Qt sees only the program name: a photo name such as "-reverse" must not
    // be taken as one of Qt's own options.
    int qtArgc = 1;
    for (const QString& line : keepQtPluginsToTrustedFolders())
        std::fprintf(stderr, "%s: %s\n", "vfwcam", line.toLocal8Bit().constData());
    QApplication app(qtArgc, argv);
    installQtChineseTranslation(app);

    MessageBoxDialogs dialogs;
    if (!name.name) {
        std::fprintf(stderr, "vfwcam: %s\n", name.refusal.toLocal8Bit().constData());
        dialogs.error(nullptr, name.refusal);
        return 2;
    }

    TForm1 form(*name.name, programFolder(), makeFrameSource(), dialogs);
    form.onEnd = [] { QCoreApplication::quit(); };
    form.showMaximized();
    return app.exec();
}
