// Writes a qt.conf that names every one of Qt's installed folders as this
// Qt reports them. Compiled into the programs, it is the qt.conf Qt reads, so
// a qt.conf beside a program never points Qt at other folders. Every folder
// is named: a qt.conf that leaves one out puts it below the program folder.
// Usage: nv_write_qtconf <file>
#include <QLibraryInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 1;
    const struct {
        const char* key;
        QLibraryInfo::LibraryPath path;
    } folders[] = {
        {"Prefix", QLibraryInfo::PrefixPath},
        {"Documentation", QLibraryInfo::DocumentationPath},
        {"Headers", QLibraryInfo::HeadersPath},
        {"Libraries", QLibraryInfo::LibrariesPath},
        {"LibraryExecutables", QLibraryInfo::LibraryExecutablesPath},
        {"Binaries", QLibraryInfo::BinariesPath},
        {"Plugins", QLibraryInfo::PluginsPath},
        {"QmlImports", QLibraryInfo::QmlImportsPath},
        {"ArchData", QLibraryInfo::ArchDataPath},
        {"Data", QLibraryInfo::DataPath},
        {"Translations", QLibraryInfo::TranslationsPath},
        {"Examples", QLibraryInfo::ExamplesPath},
        {"Tests", QLibraryInfo::TestsPath},
        {"Settings", QLibraryInfo::SettingsPath},
    };
    std::fprintf(out, "[Paths]\n");
    for (const auto& folder : folders)
        std::fprintf(out, "%s=%s\n", folder.key, QLibraryInfo::path(folder.path).toUtf8().constData());
    return std::fclose(out) == 0 ? 0 : 1;
}
