#pragma once

#include "servers/ServerObject.h"

#include <QString>

// Pommerin.LocalDeptInput: a department by its pinyin input code.
//
// The dictionary is the department table itself (the same codes that every
// other department lookup names), so the folder argument is accepted and not
// read. Among several departments whose input code begins with the typed
// text, the one whose code equals it is taken, else the first in department
// code order: this lookup settles on one department without asking.
class LocalDeptInput : public ServerObject
{
public:
    static constexpr const char* ProgId = "Pommerin.LocalDeptInput";
    QString progId() const override;

    // True when a department was found; ItemName and ItemCode then name it.
    // False (and both empty) when nothing matches or the text is blank. The
    // typed text is not changed.
    bool FindByPym(const QString& inputCode, const QString& folder);

    QString ItemName;
    QString ItemCode;
};
