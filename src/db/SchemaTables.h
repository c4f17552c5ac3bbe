#pragma once

#include <span>

// The tables of the one schema as plain data (SchemaTables.cpp), read into
// Schema::tables() once. Only Schema.cpp reads them.
namespace Schema {

// One table. columns: "name TYPE, …" with TYPE one of the codes of
// typeCodes() or a NUMERIC(p,s) of its own; key: the primary key's
// columns, "a, b"; indexes: "name(col, col DESC); unique name(col)", empty
// for none.
struct TableText
{
    const char* database;
    const char* name;
    const char* columns;
    const char* key;
    const char* indexes = "";
};

struct TypeCode
{
    const char* code;
    const char* type;  // the declared type
};

std::span<const TableText> tableTexts();
std::span<const TypeCode> typeCodes();

struct TableDef;
// One table's text read into its definition (Schema.cpp); a text that does
// not read (an unknown type, a key or index column the table lacks) raises
// an AppError.
TableDef readTable(const TableText& text);

}  // namespace Schema
