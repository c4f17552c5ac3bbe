#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

// The two lists a nurse picks a patient's care from. Each gives its names in
// the hospital's list order, the order the nurse sees them in.

// Tarvello.NursingClasses: 特级护理, 一级护理 …
class NursingClasses : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.NursingClasses";
    QString progId() const override;

    // Nursing_class_name.
    Recordset Find();
};

// Tarvello.PatientStatus: 一般, 病重, 病危 …
class PatientStatus : public ServerObject
{
public:
    static constexpr const char* ProgId = "Tarvello.PatientStatus";
    QString progId() const override;

    // patient_status_Name.
    Recordset Find();
};
