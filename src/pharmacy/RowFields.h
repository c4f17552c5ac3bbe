#pragma once

#include <QString>
#include <QVariant>

#include <span>
#include <vector>

class Recordset;

// Named fields of a recordset's rows, found by name on the first row read
// and then read by position: a list of thousands of rows reads each cell
// without looking its name up. A name the set lacks raises the error reading
// it by name raises, on the first row read.
class RowFields
{
public:
    explicit RowFields(std::span<const char* const> names) : names_(names) {}

    // The record the set stands on; its fields are read with value() and
    // text() until the next call.
    void read(const Recordset& rs);
    const QVariant& value(int field) const { return (*row_)[size_t(columns_[size_t(field)])]; }
    // The field's text; empty when the record holds no value there.
    QString text(int field) const;

private:
    std::span<const char* const> names_;
    std::vector<int> columns_;
    const std::vector<QVariant>* row_ = nullptr;
};
