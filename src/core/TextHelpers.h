#pragma once

#include <QString>

// The text with every single quote doubled, for a literal in SQL text.
QString SqlQuote(const QString& text);

// The pinyin initials of a text, from the hospital's pinyin-input server
// (Pommerin.GetPhonetic). Empty text after a reported failure.
QString GetPinyinHead(const QString& text);

// The name of a code in the shared code table gCodeNames, whose entries are
// {code, name} pairs; codes and names compare and come back without their
// surrounding blanks. The code itself, as given, when the table lacks it or
// holds nothing. An entry without its name is reported as a failure (empty
// text).
QString GetCodeName(const QString& code);

// The new order number given to the main order (sub number 1) of the
// imported template order with that template order number; the first
// matching import wins. False, and newOrderNo unchanged, when nothing was
// imported or no import matches. An entry whose numbers cannot be read is
// passed over; never fails.
bool GetImportedOrderNo(qint16 templateOrderNo, qint16& newOrderNo);
