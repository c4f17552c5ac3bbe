#pragma once

#include "db/Recordset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// The facts of one in-patient that the ward changes in the patient-condition
// dialog, and the rules of finding, checking and storing them. No widgets:
// the dialog shows what these give and puts the focus where a refusal says.

// One in-patient as the dialog shows him.
struct PatientCondition {
    QString patientId;
    qint16 visitId = 0;
    QString name;
    QString sex;
    QString age;        // GetAgeText of the birth date
    QString diagnosis;
    QString nursingClass;
    QString condition;
    QString doctor;
    QString lastOperation; // "YYYY-MM-DD HH:MM", empty when none
    // Only the lookup by patient id gives these two.
    QString bedNo;
    QString deptCode;
};

// The current row of a bed or id lookup. The zero date (any time in the year
// 1899), or a time saved blank, stands for no operation and shows as an
// empty text.
PatientCondition patientConditionFrom(const Recordset& row);
QString lastOperationText(const QDateTime& operatingTime);

// The lists the dialog offers, in the hospital's order; raised failures carry
// the loader's own texts (source "修改病人情况").
QStringList nursingClassNames();
QStringList patientStatusNames();

// The ward's bed; nullopt for an empty bed. The bed text is trimmed here.
std::optional<PatientCondition> conditionPatientByBed(const QString& wardCode, const QString& bedNo);
// The in-patient of that id (trimmed here), bed and department included;
// nullopt when there is none.
std::optional<PatientCondition> conditionPatientById(const QString& patientId);
// Doctors whose input code begins with the text as typed (Name, input_Code,
// Job, Dept_Code), for the doctor box.
Recordset doctorsByInputCode(const QString& typed);

// What the dialog holds when the nurse saves.
struct ConditionEntry {
    QString patientId;   // of the last patient found; empty when none
    qint16 visitId = 0;
    QString nursingClass;
    QString condition;
    QString doctor;
    QString lastOperation;
};

// The first reason the entry cannot be saved, with the field that gets the
// focus; nullopt when it may be saved.
struct ConditionRefusal {
    enum Field { Patient, LastOperation, NursingClass, Condition } field;
    QString message;
};
std::optional<ConditionRefusal> checkConditionEntry(const ConditionEntry& entry);

// The operation time sent for a text: the text's date-time when it is one,
// else the zero date 1899-12-30 (no operation).
QDateTime lastOperationToSave(const QString& text);

// Stores the entry (texts trimmed) as changed at changedAt through
// Kessaly.InpAdtRule. Raises on any failure or refusal, so a caller that
// returns from it knows the store took the change.
void saveCondition(const ConditionEntry& entry, const QDateTime& changedAt);
// The present moment to whole seconds, as the change time is stored.
QDateTime conditionChangeTime();
