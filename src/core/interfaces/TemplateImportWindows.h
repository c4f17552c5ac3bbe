#pragma once

#include "core/LoadedPatient.h"
#include "core/interfaces/WindowTarget.h"

#include <QString>

class FlexGrid;
class OrderRowsTarget;

// What the order list hands the template import when it opens it: its
// patient, and the header boxes as it shows them.
struct TemplateImportHandOver {
    LoadedPatient patient;
    QString name;
    QString patientId;
    QString age;
    QString diagnosis;
    QString doctor;  // the doctor in charge: the orders' ordering doctor too
    QString sex;
    QString bedNo;
};

// The template import window (the order list's F2).
class TemplateImportTarget : public virtual WindowTarget
{
public:
    // Loads the window afresh for the patient. Each order it enters goes to
    // `rows` by its numbers (the list reads the row itself), and becomes the
    // selected row of `rowsGrid`.
    virtual void openFor(const TemplateImportHandOver& handOver, OrderRowsTarget* rows, FlexGrid* rowsGrid) = 0;
};
