#pragma once

#include "core/LoadedPatient.h"

#include <QString>

#include <optional>

// The patient a pharmacy window loads: by a bed of the current ward or by his
// id, through the order server. A bed without a patient is told to the
// nurse ("空床,请重新输入床号") with the normal pointer back; an id nobody has
// is not told. Failures of the server raise, named after the caller's
// handler.
enum class PatientBy { Bed, Id };
std::optional<LoadedPatient> findWardPatient(PatientBy by, const QString& text, const QString& handler);
