/*
 * Maps the Windows font names that windows and print-outs request onto installed families. One
 * table serves both paths: substituteFontFamily looks a name up in it for callers, and
 * installFontSubstitutions registers the same pairs with Qt.
 */
#include "platform/Fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>

namespace {

const QString kSong = QStringLiteral("AR PL UMing CN");
const QString kHei = QStringLiteral("WenQuanYi Zen Hei");
const QString kKai = QStringLiteral("AR PL UKai CN");

// Each entry points at one of the three shared family strings rather than copying it.
struct Mapping {
    const char16_t* name;
    const QString* family;
};

// Song is the fallback for every other name: it extracts as the same
// characters in PDFs, which search and copy in exported documents rely on.
const Mapping kMappings[] = {
    {u"宋体", &kSong}, {u"新宋体", &kSong}, {u"SimSun", &kSong}, {u"NSimSun", &kSong},
    {u"仿宋", &kSong}, {u"仿宋_GB2312", &kSong}, {u"MS Sans Serif", &kSong},
    {u"Arial", &kSong}, {u"Times New Roman", &kSong}, {u"Courier New", &kSong},
    {u"黑体", &kHei}, {u"SimHei", &kHei}, {u"微软雅黑", &kHei}, {u"Microsoft YaHei", &kHei},
    {u"楷体", &kKai}, {u"楷体_GB2312", &kKai}, {u"KaiTi", &kKai},
};

} // namespace

QString substituteFontFamily(const QString& requested)
{
    // Matches ignore case, so "simsun" finds SimSun; a name absent from the table falls through to
    // Song.
    for (const Mapping& m : kMappings)
        if (requested.compare(QString::fromUtf16(m.name), Qt::CaseInsensitive) == 0)
            return *m.family;
    return kSong;
}

void installFontSubstitutions()
{
    for (const Mapping& m : kMappings)
        QFont::insertSubstitution(QString::fromUtf16(m.name), *m.family);
}

void installInterfaceFont()
{
    QFont font = QGuiApplication::font();
    // The interface name resolves through the table to the Hei face; only the family changes.
    font.setFamily(substituteFontFamily(QStringLiteral("微软雅黑")));
    QGuiApplication::setFont(font);
}
