#pragma once

#include "servers/ServerObject.h"

#include <QString>

// Pommerin.LocalPhamNameInput: a drug by what the nurse typed: the beginning
// of one of its input codes or of its code, or a part of a name listed for it.
//
// The dictionary is the drug-name table, which lists each drug under its own
// name and under its aliases (trade names), so the folder is accepted and not
// read. One entry found is taken; among several the user picks one from a list.
class LocalPhamNameInput : public ServerObject
{
public:
    static constexpr const char* ProgId = "Pommerin.LocalPhamNameInput";
    QString progId() const override;

    // True when a drug was settled on: ItemCode is its code, ItemName the
    // name it was found under, Alias 0 when that is the drug's own name and 1
    // when it is an alias. False (code and name empty) when nothing matches,
    // the text is blank or the user picked nothing.
    bool FindByPym(const QString& typed, const QString& folder);

    QString ItemCode;
    QString ItemName;
    qint16 Alias = 0;
};
