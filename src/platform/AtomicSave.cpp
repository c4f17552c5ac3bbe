#include "platform/AtomicSave.h"

#include <QSaveFile>

bool saveAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error)
{
    QSaveFile file(path);
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // QSaveFile drops its temporary file when it is destroyed uncommitted,
    // also when write throws.
    if (!write(file))
        return failed(QString());
    if (!file.commit())
        return failed(file.errorString());
    if (error)
        error->clear();
    return true;
}
