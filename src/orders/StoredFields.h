#pragma once

#include "db/Recordset.h"

#include <QString>

// Reading the order servers' rows, whose optional columns come back Null:
// Null is empty text, or 0.
QString storedText(const Recordset& rs, const QString& field);
qint32 storedNumber(const Recordset& rs, const QString& field);
double storedDouble(const Recordset& rs, const QString& field);
