#pragma once

#include "servers/ServerObject.h"

#include <QString>

// Pommerin.LocalPriceNameInput: a price item of one class by what the nurse
// typed: the beginning of its pinyin input code or of its code, or a part of
// its name.
//
// The dictionary is the price list itself, so the folder and the dictionary
// path are accepted and not read. One item found is taken; among several the
// user picks one from a list (each code and name is listed once, whatever
// its 规格; items whose input code or code is the typed text come
// first).
class LocalPriceNameInput : public ServerObject
{
public:
    static constexpr const char* ProgId = "Pommerin.LocalPriceNameInput";
    QString progId() const override;

    // True when an item was settled on; ItemCode and ItemName then name it.
    // False (both empty) when nothing matches, the text is blank or the user
    // picked nothing. No argument is changed.
    bool FindByPym(const QString& itemClass, const QString& typed, const QString& folder,
                   const QString& dictionaryPath);

    QString ItemCode;
    QString ItemName;
};
