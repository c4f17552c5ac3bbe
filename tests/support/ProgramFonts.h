#pragma once

// The faces the program draws its windows with, for as long as this lives,
// in the desktop's size or in a size given (a desktop set to larger text);
// the test program's own font comes back after.

#include "platform/Fonts.h"

#include <QApplication>
#include <QFont>

class ProgramFonts
{
public:
    explicit ProgramFonts(int pointSize = 0) : before_(QApplication::font())
    {
        if (pointSize > 0) {
            QFont sized = before_;
            sized.setPointSize(pointSize);
            QApplication::setFont(sized);
        }
        installFontSubstitutions();
        installInterfaceFont();
    }
    ~ProgramFonts() { QApplication::setFont(before_); }
    ProgramFonts(const ProgramFonts&) = delete;
    ProgramFonts& operator=(const ProgramFonts&) = delete;

private:
    QFont before_;
};
