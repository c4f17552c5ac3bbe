#pragma once

// The faces the program draws its windows with, for as long as this lives,
// in the desktop's size or in a size given (a desktop set to larger text);
// the test program's own font and font substitutions come back after. The
// substitutions are the process's, not the application font's: left behind,
// a later test that draws 宋体 would lay its text out in another face.

#include "platform/Fonts.h"

#include <QApplication>
#include <QFont>
#include <QHash>
#include <QStringList>

class ProgramFonts
{
public:
    explicit ProgramFonts(int pointSize = 0) : before_(QApplication::font())
    {
        for (const QString& family : QFont::substitutions())
            substitutesBefore_.insert(family, QFont::substitutes(family));
        if (pointSize > 0) {
            QFont sized = before_;
            sized.setPointSize(pointSize);
            QApplication::setFont(sized);
        }
        installFontSubstitutions();
        installInterfaceFont();
    }
    ~ProgramFonts()
    {
        for (const QString& family : QFont::substitutions())
            QFont::removeSubstitutions(family);
        for (auto it = substitutesBefore_.cbegin(); it != substitutesBefore_.cend(); ++it)
            QFont::insertSubstitutions(it.key(), it.value());
        QApplication::setFont(before_);
    }
    ProgramFonts(const ProgramFonts&) = delete;
    ProgramFonts& operator=(const ProgramFonts&) = delete;

private:
    QFont before_;
    QHash<QString, QStringList> substitutesBefore_;
};
