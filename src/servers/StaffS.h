#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

// Tarvello.StaffS: the hospital's staff dictionary.
class StaffS : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.StaffS";
    QString progId() const override;

    // The staff whose input code begins with the typed text (case and
    // trailing blanks do not count; an empty text finds nobody), exact
    // matches first, then by staff number: input_Code, Name, Job
    // ("医生" marks a doctor), Dept_Code, emp_no.
    Recordset FindByInputcode(const QString& inputCode);
};
