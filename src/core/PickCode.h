#pragma once

#include "db/Recordset.h"

#include <QString>
#include <functional>
#include <optional>

// Puts the code picker behind a text box. rs holds the rows of the caller's
// lookup by input code, positioned on the first row; kind is "DOCTORS" (rows
// with input_Code, Name, Job, Dept_Code: only 医生 rows count) or "mise"
// (MiseOrdTemName, MiseOrdTempNo, Input) or "DEPTNAME" (input_Code,
// dept_name, Dept_Code), and is handed to the picker as its
// dictionary name.
//
// One qualifying row fills the box at once (its text the name, its Tag the
// code); several open the picker (PickerServices::chooseCode); a "DOCTORS"
// set without a doctor leaves the box as it is.
//
// Returns true when the box was emptied (text and Tag) because the set was
// empty or the user left the picker without a choice; false otherwise, also
// after a failure, which is reported through ShowError. The recordset is
// closed and rs reset, except when it was empty on entry.
//
// The box is reached through fill (text, Tag), so this rule links no widgets;
// the QLineEdit form is PickCode in core/PickCodeBox.h.
using CodeBoxFill = std::function<void(const QString& text, const QString& tag)>;
bool PickCodeInto(const CodeBoxFill& fill, std::optional<Recordset>& rs, const QString& kind);

// The rows the picker would offer for kind: for "DOCTORS" only the 医生
// rows, else every row. rs is left on its first row.
qint64 pickableRows(Recordset& rs, const QString& kind);

// A lookup by what the user typed found nothing. The box is emptied or keeps
// the focus, which alone leaves the nurse guessing: she is told what was
// looked for and what she typed (an emptied box: that one is wanted).
void reportNotFound(const QString& what, const QString& typed);
// Its words, for a hint line ("没有找到科室“xyz”，请重新输入").
QString notFoundText(const QString& what, const QString& typed);
