// A hostile stand-in for a display platform plugin: Qt reads its key
// ("marking") without loading it, and the moment it is loaded its start-up
// code creates the file named in NV_TEST_PLUGIN_MARK. Whether the mark exists
// tells whether a program ran code from the folder it was placed in. Built
// also as a platform theme ("marking") and as an image format (the key "bmp",
// which Qt asks for as soon as it reads or writes a BMP).

#include <QObject>
#include <QtPlugin>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void leaveMark()
{
    if (const char* path = ::getenv("NV_TEST_PLUGIN_MARK")) {
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace

class MarkingPlugin : public QObject
{
    Q_OBJECT
#if defined(NV_MARKING_THEME)
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformThemeFactoryInterface.5.1" FILE "MarkingPlugin.json")
#elif defined(NV_MARKING_IMAGE_FORMAT)
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QImageIOHandlerFactoryInterface" FILE "MarkingImageFormat.json")
#else
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "MarkingPlugin.json")
#endif
};

#include "MarkingPlugin.moc"
