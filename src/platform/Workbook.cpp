#include "platform/Workbook.h"

#include "platform/AppPaths.h"
#include "platform/FileTrust.h"
#include "platform/ShownText.h"
#include "platform/WorkbookWriter.h"

#include <QDir>

#include <cstdio>
#include <dlfcn.h>

namespace BuildPaths {
extern const char workbookModule[]; // where this build made the module (CMake)
}

namespace {

// The module beside the program (where it is put with the program), else
// where this build made it (tests and tools run from the build tree).
const WorkbookWriter* loadWriter(QString* why)
{
    const QString name = QStringLiteral("libnv_workbook.so");
    QString path = QDir(programFolder()).filePath(name);
    // O_PATH: the file is only named to be judged, and loaded through this
    // descriptor, so what is loaded is the very file judged: a file put at
    // the name since (the program folder may be one all users write) is never
    // loaded, so not even its start-up code runs.
    OwnFile module = openOwnFile(path, O_PATH);
    if (module.missing()) {
        path = QString::fromUtf8(BuildPaths::workbookModule);
        module = openOwnFile(path, O_PATH);
    }
    if (!module.refusal.isEmpty()) {
        *why = QStringLiteral("表格导出模块 %1 %2，不予加载").arg(path, module.refusal);
        return nullptr;
    }
    const QByteArray checkedFile = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(module.fd.get());
    void* loaded = module.usable() ? ::dlopen(checkedFile.constData(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!loaded) {
        // The loader's own words are for IT staff, not for the box.
        if (module.usable())
            std::fprintf(stderr, "%s\n", ::dlerror());
        *why = QStringLiteral("表格导出模块 %1 不能加载，请重新安装本程序").arg(path);
        return nullptr;
    }
    auto entry = reinterpret_cast<const WorkbookWriter* (*)()>(::dlsym(loaded, "nvWorkbookWriter"));
    if (!entry) {
        *why = QStringLiteral("表格导出模块 %1 不是本程序的版本，请重新安装本程序").arg(path);
        return nullptr;
    }
    // The loader knows the module by the name it was loaded under: the
    // descriptor stays open while the module stays loaded (for the run), so
    // that name never comes to mean another file.
    module.fd.release();
    return entry();
}

// Loaded once; nullptr (with why) when the module cannot be used.
const WorkbookWriter* writer(QString* error)
{
    static QString why;
    static const WorkbookWriter* const loaded = loadWriter(&why);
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
    if (!w)
        return false;
    // The hospital's template lies in the program folder, which others may
    // write: only a file of ours or root's that only its owner may change is
    // filled, read through the descriptor judged. One that cannot be opened
    // is the writer's to tell, as before.
    const OwnFile templ = openOwnFile(templatePath, O_RDONLY);
    if (!templ.refusal.isEmpty()) {
        if (error)
            *error = QStringLiteral("模板 %1 %2，不予使用").arg(templatePath, templ.refusal);
        return false;
    }
    if (!templ.usable())
        return w->fillTemplate(templatePath, path, sheets, error);
    const QString checkedFile = QStringLiteral("/proc/self/fd/") + QString::number(templ.fd.get());
    return w->fillTemplate(checkedFile, path, sheets, error);
}

bool workbookModuleLoadsForTests(QString* error)
{
    QString why;
    const bool loaded = loadWriter(&why) != nullptr;
    if (error)
        *error = why;
    return loaded;
}
