#include "platform/Workbook.h"

#include "platform/FileTrust.h"
#include "platform/ShownText.h"
#include "platform/WorkbookWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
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
            why = QStringLiteral("表格导出模块 %1 %2，不予加载").arg(path, reason);
            return nullptr;
        }
        void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            // The loader's own words are for IT staff, not for the box.
            std::fprintf(stderr, "%s\n", ::dlerror());
            why = QStringLiteral("表格导出模块 %1 不能加载，请重新安装本程序").arg(path);
            return nullptr;
        }
        auto entry = reinterpret_cast<const WorkbookWriter* (*)()>(::dlsym(module, "nvWorkbookWriter"));
        if (!entry) {
            why = QStringLiteral("表格导出模块 %1 不是本程序的版本，请重新安装本程序").arg(path);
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
