#pragma once

#include "core/PickCode.h"

class QLineEdit;

// PickCodeInto on a text box: its text takes the name, its dynamic property
// "Tag" the code.
bool PickCode(QLineEdit* box, std::optional<Recordset>& rs, const QString& kind);
