#pragma once

#include <QString>

// Fills gUser and gUserInfo from the staff dictionary: the operator the
// command line names, preferably one of the login department. With no match
// both stay empty, as they are for a command line without an operator, so
// such a user holds no rights. The hospital's main program has signed the
// nurse in; this program only looks up whom it named.
enum class UserLookup {
    NoName,      // the command line named nobody
    Found,
    NotInStaff,  // a name the staff dictionary does not hold
    Failed,      // the dictionary could not be read (told already)
};
UserLookup LoadCurrentUser(const QString& operatorName, const QString& deptCode);

// Start-up's lookup of the command line's operator: one not in the staff
// dictionary is told at once, in one box, that he works without rights,
// rather than meeting it as one refusal after another.
void LoadCommandLineUser(const QString& operatorName, const QString& deptCode);

// Whether the current user's rights letters hold the letter. Letter case
// counts: a lower-case "h" grants nothing that "H" does.
bool hasRight(QChar letter);
