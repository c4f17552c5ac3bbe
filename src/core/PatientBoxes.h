#pragma once

class QLineEdit;
struct LoadedPatient;

// The boxes of a window's patient header that show a looked-up patient's
// own fields as the lookup gave them. A window names the boxes it has and
// leaves the others null; its money boxes, each window's own format, and
// whatever else it shows of the patient stay with the window.
struct PatientBoxes
{
    QLineEdit* name = nullptr;
    QLineEdit* sex = nullptr;
    QLineEdit* age = nullptr;
    QLineEdit* patientId = nullptr;
    QLineEdit* diagnosis = nullptr;
    QLineEdit* doctor = nullptr;
    QLineEdit* dept = nullptr;
    QLineEdit* chargeType = nullptr;
    QLineEdit* mrNo = nullptr;
};

void showPatientIn(const PatientBoxes& boxes, const LoadedPatient& patient);
void clearPatientBoxes(const PatientBoxes& boxes);
