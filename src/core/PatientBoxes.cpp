/*
 * Copies a looked-up patient's fields into whichever header boxes a window named, and empties
 * those same nine boxes; null boxes are passed over in both.
 */
#include "core/PatientBoxes.h"

#include "core/LoadedPatient.h"

#include <QLineEdit>

namespace {

// A null box is a field the window does not show, so nothing is written to it.
void show(QLineEdit* box, const QString& text)
{
    if (box)
        box->setText(text);
}

} // namespace

void showPatientIn(const PatientBoxes& boxes, const LoadedPatient& patient)
{
    show(boxes.name, patient.name);
    show(boxes.sex, patient.sex);
    show(boxes.age, patient.ageText);
    show(boxes.patientId, patient.patientId);
    show(boxes.diagnosis, patient.diagnosis);
    show(boxes.doctor, patient.doctorInCharge);
    show(boxes.dept, patient.deptName);
    show(boxes.chargeType, patient.chargeType);
    show(boxes.mrNo, patient.mrNo);
}

void clearPatientBoxes(const PatientBoxes& boxes)
{
    // The same boxes as showPatientIn, so clearing leaves no field of the last patient behind.
    for (QLineEdit* box : {boxes.name, boxes.sex, boxes.age, boxes.patientId, boxes.diagnosis, boxes.doctor,
                           boxes.dept, boxes.chargeType, boxes.mrNo})
        if (box)
            box->clear();
}
