#pragma once

#include <QString>

// Fills gUser and gUserInfo from the staff dictionary: the operator the
// command line names, preferably one of the login department. With no match
// both stay empty, as they are for a command line without an operator.
void LoadCurrentUser(const QString& operatorName, const QString& deptCode);

// Whether the current user's rights letters hold the letter. Letter case
// counts: a lower-case "h" grants nothing that "H" does.
bool hasRight(QChar letter);
