#pragma once

#include "../support/ProgramFolderTest.h"

#include <QVariantList>

// The demo store, read back where the condition dialog writes, with a program
// folder of its own.
class PatientConditionStore : public ProgramFolderTest
{
protected:
    // Nursing class, condition, doctor in charge and operation time of the
    // patient's visit 1 as stored; Nulls when he is not in hospital.
    QVariantList stored(const QString& patientId)
    {
        Recordset rs = store->execute(
            QStringLiteral("select nursing_class, patient_condition, doctor_in_charge, operating_date"
                           " from inpadm.dbo.pats_in_hospital where patient_id = ? and visit_id = 1"),
            {patientId});
        QVariantList row;
        for (int i = 0; i < 4; ++i)
            row << (rs.Eof() ? QVariant() : rs.Fields(i).Value());
        return row;
    }
};
