#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

// RambletVC.PatsInHospital: the hospital's in-patients by patient id.
class PatsInHospital : public ServerObject
{
public:
    static constexpr const char* ProgId = "RambletVC.PatsInHospital";
    QString progId() const override;

    // The in-patient with that id, latest visit first, with the fields the
    // bed lookup gives (bed_no and Dept_Code among them); no row when the
    // patient is not in hospital.
    Recordset GetPatsWithID(const QString& patientId);
};
