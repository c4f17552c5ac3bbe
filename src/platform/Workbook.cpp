#include "platform/Workbook.h"

#include "platform/FileTrust.h"
#include "platform/ShownText.h"
#include "platform/WorkbookWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace BuildPaths {
extern const char workbookModule[]; // where this build made the module (CMake)
}

namespace {

// The module beside the program (where it is put with the program), else
// where this build made it (tests and tools run from the build tree).
QString modulePath()
{
    const QString name = QStringLiteral("libnv_workbook.so");
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
        if (QFileInfo::exists(beside))
            return beside;
    }
    return QString::fromUtf8(BuildPaths::workbookModule);
}

// Loaded once; nullptr (with why) when the module cannot be used.
const WorkbookWriter* writer(QString* error)
{
    static QString why;
    static const WorkbookWriter* const loaded = []() -> const WorkbookWriter* {
        const QString path = modulePath();
        if (const QString reason = untrustedPathReason(path); !reason.isEmpty()) {
            why = QStringLiteral("the workbook writer %1 is not loaded: %2").arg(path, reason);
            return nullptr;
        }
        void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            why = QStringLiteral("the workbook writer cannot be loaded: %1").arg(QString::fromLocal8Bit(::dlerror()));
            return nullptr;
        }
        auto entry = reinterpret_cast<const WorkbookWriter* (*)()>(::dlsym(module, "nvWorkbookWriter"));
        if (!entry) {
            why = QStringLiteral("the workbook writer %1 lacks its entry").arg(path);
            return nullptr;
        }
        return entry();
    }();
    if (!loaded && error)
        *error = why;
    return loaded;
}

} // namespace

QString WorkbookSheet::exportedText(const QString& text)
{
    return withFormatControlsShown(text);
}

bool writeNewWorkbook(const QString& path, const std::vector<WorkbookSheet>& sheets, QString* error)
{
    const WorkbookWriter* w = writer(error);
    return w && w->writeNew(path, sheets, error);
}

bool fillTemplateWorkbook(const QString& templatePath, const QString& path, const std::vector<WorkbookSheet>& sheets,
                          QString* error)
{
    const WorkbookWriter* w = writer(error);
    return w && w->fillTemplate(templatePath, path, sheets, error);
}
