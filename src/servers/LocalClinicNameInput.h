#pragma once

#include "servers/ServerObject.h"

#include <QString>

// Pommerin.LocalClinicNameInput: a clinic (order) item of one order class by
// what the nurse typed: the beginning of its pinyin input code or of its
// code, or a part of its name. The class is the order class's letter ("A"
// drugs).
//
// The dictionary is the clinic-item table itself, so the folder and the
// dictionary path are accepted and not read. One item found is taken; among
// several the user picks one from a list.
class LocalClinicNameInput : public ServerObject
{
public:
    static constexpr const char* ProgId = "Pommerin.LocalClinicNameInput";
    QString progId() const override;

    // True when an item was settled on; ItemCode and ItemName then name it.
    // False (both empty) when nothing matches, the text is blank or the user
    // picked nothing. Callers pass the dictionary path or leave it out.
    bool FindByPym(const QString& classLetter, const QString& typed, const QString& folder,
                   const QString& dictionaryPath = QString());

    QString ItemCode;
    QString ItemName;
};
