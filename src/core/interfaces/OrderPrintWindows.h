#pragma once

#include "core/interfaces/BedValidatingTarget.h"

#include <QtGlobal>

// The patient an opener hands to the order-sheet printing window with it.
struct OrderPrintHandOver
{
    QString name;
    QString bedNo;
    QString ward;       // shown as the department until a lookup finds the patient
    QString patientId;
    qint16 visitId = 0;
    QString age;
    QString sex;
};

// The order-sheet printing window: bed box or patient-id box.
class PrintOrderTarget : public virtual BedValidatingTarget
{
public:
    // The text of mskPatientID.
    virtual void setMskPatientIDText(const QString& text) = 0;
    // Loads the in-patient by id and fills the bed box.
    virtual void mskPatientID_Validate(bool& cancel) = 0;
    // The opener's patient, handed over before the window loads: its bed
    // number is in the bed box when a lookup runs.
    virtual void handOver(const OrderPrintHandOver& patient) = 0;
};
