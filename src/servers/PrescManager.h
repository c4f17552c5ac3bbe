#pragma once

#include "db/Recordset.h"
#include "servers/ServerObject.h"

#include <QString>

// Calpurn20.PrescManager: the prescriptions the pharmacy keeps for a patient.
class PrescManager : public ServerObject
{
public:
    static constexpr const char* ProgId = "Calpurn20.PrescManager";
    QString progId() const override;

    // The patient's prescriptions of every stay, oldest first: Presc_No,
    // Presc_Date, Presc_Kind ("1" Chinese medicine, "0" western),
    // Order_Doctor, Visit_Id.
    Recordset FindPrescByPat(const QString& patientId);
};

// The pharmacy's stored procedures of the embedded store:
// phamstorenew..up_QryFindPrescDoctor (patient id, first day, last moment,
// kind "1"/"0"): the dispensed lines of the patient's prescriptions of that
// kind between the two, by prescription date, number and line.
void registerPrescProcedures();
