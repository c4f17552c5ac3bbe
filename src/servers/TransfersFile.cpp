#include "servers/TransfersFile.h"

#include "platform/AppError.h"
#include "platform/AtomicSave.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr qint32 PathNotFound = 76;
constexpr qint32 PathFileAccess = 75;

const char* const Files[] = {
    "PhamName.dic",     "Dept.dic",         "Area.dic",    "PriceName.dic",
    "Country.dic",      "Nation.dic",       "Supply.dic",  "UnitContract.dic",
    "ClinicName.dic",   "MaterialName.dic", "MaterialSupplier.dic",
};

[[noreturn]] void fail(qint32 number, const QString& description)
{
    throw AppError(number, QString::fromLatin1(TransfersFile::ProgId), description);
}

QString existingFolder(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isDir())
        fail(PathNotFound, QStringLiteral("路径未找到: ") + path);
    return info.canonicalFilePath();
}

void copyDictionary(const QString& inputPath, const QString& appPath, const char* fileName)
{
    const QString inputDir = existingFolder(inputPath);
    const QString appDir = existingFolder(appPath);
    const QString name = QString::fromLatin1(fileName);

    const QFileInfo source(inputDir + QLatin1Char('/') + name);
    if (!source.exists() && !source.isSymLink())
        return;
    // The file must really lie in the input folder: a link that leads out of
    // it would copy whatever it points at into the program folder.
    const QFileInfo resolved(source.canonicalFilePath());
    if (source.isSymLink() || !resolved.isFile() || resolved.absolutePath() != inputDir)
        fail(PathFileAccess, QStringLiteral("路径/文件访问错误: ") + source.filePath());

    if (inputDir == appDir)
        return;  // already where the lookups look

    // Written whole beside the target under a name nobody can foresee, then
    // renamed over it: a reader never sees half a dictionary, and neither a
    // link standing at the target's name nor a file planted at a fixed
    // temporary name is written through.
    const QString targetPath = appDir + QLatin1Char('/') + name;
    // A link standing at the target's name is replaced by the copy, as any
    // file there is, never followed.
    if (QFileInfo(targetPath).isSymLink())
        QFile::remove(targetPath);
    QFile input(resolved.filePath());
    if (!input.open(QIODevice::ReadOnly))
        fail(PathFileAccess, QStringLiteral("路径/文件访问错误: ") + source.filePath());
    const bool copied = savePrivately(targetPath, [&](QIODevice& target) {
        char buffer[1 << 16];
        for (qint64 n; (n = input.read(buffer, sizeof buffer)) != 0;)
            if (n < 0 || target.write(buffer, n) != n)
                return false;
        return true;
    });
    if (!copied)
        fail(PathFileAccess, QStringLiteral("路径/文件访问错误: ") + targetPath);
}

}  // namespace

QString TransfersFile::progId() const { return QString::fromLatin1(ProgId); }

QStringList TransfersFile::dictionaryFiles()
{
    QStringList names;
    for (const char* f : Files)
        names << QString::fromLatin1(f);
    return names;
}

void TransfersFile::LocalCopyPhamName(const QString& i, const QString& a) { copyDictionary(i, a, Files[0]); }
void TransfersFile::LocalCopyDept(const QString& i, const QString& a) { copyDictionary(i, a, Files[1]); }
void TransfersFile::LocalCopyArea(const QString& i, const QString& a) { copyDictionary(i, a, Files[2]); }
void TransfersFile::LocalCopyPriceName(const QString& i, const QString& a) { copyDictionary(i, a, Files[3]); }
void TransfersFile::LocalCopyCountry(const QString& i, const QString& a) { copyDictionary(i, a, Files[4]); }
void TransfersFile::LocalCopyNation(const QString& i, const QString& a) { copyDictionary(i, a, Files[5]); }
void TransfersFile::LocalCopySupply(const QString& i, const QString& a) { copyDictionary(i, a, Files[6]); }
void TransfersFile::LocalCopyUnitContract(const QString& i, const QString& a) { copyDictionary(i, a, Files[7]); }
void TransfersFile::LocalCopyClinicName(const QString& i, const QString& a) { copyDictionary(i, a, Files[8]); }
void TransfersFile::LocalCopyMaterialName(const QString& i, const QString& a) { copyDictionary(i, a, Files[9]); }
void TransfersFile::LocalCopyMaterialSupplier(const QString& i, const QString& a)
{
    copyDictionary(i, a, Files[10]);
}
