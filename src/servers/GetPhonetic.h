#pragma once

#include "servers/ServerObject.h"

#include <QString>

// Pommerin.GetPhonetic: the pinyin initials of a text, as the dictionaries'
// input codes are written.
//
// Each Chinese character gives the first letter of its Mandarin reading (the
// Unicode Han-to-Latin transliteration, one reading per character), upper
// case; Latin letters are kept in upper case (full-width ones as their ASCII
// letter) and digits are kept; everything else (blanks, punctuation, signs
// such as % or ×, characters without a reading) is left out. "0.9%氯化钠" is
// "09LHN".
class GetPhonetic : public ServerObject
{
public:
    static constexpr const char* ProgId = "Pommerin.GetPhonetic";
    QString progId() const override;

    QString GetHead(const QString& text);
};
