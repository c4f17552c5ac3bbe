#pragma once

#include <span>

// Shared between the demo hospital's source files; not for other users.
namespace DemoData {

// The rows of one table that depend on nothing else, as text: columns
// "a, b"; rows one a line, fields separated by '|', each read as its
// column's type (an empty field is the empty text in a text column and
// Null in any other).
struct FixedRows
{
    const char* table;
    const char* columns;
    const char* rows;
};

// Every table's fixed rows (DemoHospitalRows.cpp).
std::span<const FixedRows> fixedRows();

}  // namespace DemoData
