#pragma once

#include "servers/ServerObject.h"

#include <QString>
#include <QStringList>

// Pommerin.transfersfile: copies the pinyin-input dictionaries from the
// hospital's shared input folder into the program folder. Each member copies
// one file whose name is fixed here; nothing a caller passes becomes part of
// a file name, and a file that is not a plain file inside the input folder
// (a link leading elsewhere, a folder) is refused. A dictionary the input
// folder does not hold is skipped: the lookups of this build read the same
// dictionaries from the database, so a missing file loses nothing.
//
// Failures raise AppError with this class's programmatic name as source: an
// input or program folder that does not exist 76, a copy that cannot be made
// 75. The file in the program folder is replaced whole or left as it was,
// written only by its owner (savePrivately).
class TransfersFile : public ServerObject
{
public:
    static constexpr const char* ProgId = "Pommerin.transfersfile";
    QString progId() const override;

    void LocalCopyPhamName(const QString& inputPath, const QString& appPath);
    void LocalCopyDept(const QString& inputPath, const QString& appPath);
    void LocalCopyArea(const QString& inputPath, const QString& appPath);
    void LocalCopyPriceName(const QString& inputPath, const QString& appPath);
    void LocalCopyCountry(const QString& inputPath, const QString& appPath);
    void LocalCopyNation(const QString& inputPath, const QString& appPath);
    void LocalCopySupply(const QString& inputPath, const QString& appPath);
    void LocalCopyUnitContract(const QString& inputPath, const QString& appPath);
    void LocalCopyClinicName(const QString& inputPath, const QString& appPath);
    void LocalCopyMaterialName(const QString& inputPath, const QString& appPath);
    void LocalCopyMaterialSupplier(const QString& inputPath, const QString& appPath);

    // The eleven file names, in the order of the members above.
    static QStringList dictionaryFiles();
};
