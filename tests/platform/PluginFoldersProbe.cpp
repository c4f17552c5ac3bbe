// A program's start as far as its plugin folders go: the folders are
// checked, then (when asked) a name is changed before the application object
// is made, as another user of the PC would change it in that moment, and the
// folders Qt ends with are printed, one a line ("library <path>"), with the
// platform folder it was left ("platform <path>") and whether the names could
// be changed ("changed yes" or "changed no"). The lines of folders left out
// go to standard error.
//
//   plugin_folders_probe [relink <link> <target> | swap-as-his <name> <aside> <his>]

#include "platform/QtPluginFolders.h"

#include "support/SecondUser.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace {

bool changeNames(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "relink") == 0)
        return ::unlink(argv[2]) == 0 && ::symlink(argv[3], argv[2]) == 0;
    if (argc == 5 && std::strcmp(argv[1], "swap-as-his") == 0)
        return SecondUser::run([&] { return ::rename(argv[2], argv[3]) == 0 && ::rename(argv[4], argv[2]) == 0; });
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    for (const QString& line : keepQtPluginsToTrustedFolders())
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    const bool changed = changeNames(argc, argv);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    for (const QString& path : QCoreApplication::libraryPaths())
        std::printf("library %s\n", QFile::encodeName(path).constData());
    std::printf("platform %s\n", qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH").constData());
    std::printf("changed %s\n", changed ? "yes" : "no");
    return 0;
}
