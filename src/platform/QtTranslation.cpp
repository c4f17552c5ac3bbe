/*
 * Loads Qt's Chinese (China) qtbase translation from Qt's installed translations folder and
 * installs it.
 */
#include "platform/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

QTranslator* installQtChineseTranslation(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        // A failed load or install frees the translator at once instead of leaving it owned by
        // app.
        delete translator;
        return nullptr;
    }
    return translator;
}
