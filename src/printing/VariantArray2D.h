#pragma once

#include <QVariant>
#include <vector>

// A two-dimensional array of values with bounds of its own in each dimension,
// as the preview's callers hand their rows over: the first index is the
// column, the second the row (array(column, row)). Default-constructed it is
// unallocated, and asking its bounds fails as it would for a variable that
// holds no array.
class VariantArray2D
{
public:
    VariantArray2D() = default;
    VariantArray2D(int lower1, int upper1, int lower2, int upper2);

    bool isAllocated() const { return allocated_; }
    // Bounds of dimension 1 or 2; an unallocated array raises error 13.
    int lbound(int dimension) const;
    int ubound(int dimension) const;

    // An index outside the bounds raises error 9.
    QVariant& operator()(int i, int j);
    const QVariant& operator()(int i, int j) const;

private:
    std::size_t offset(int i, int j) const;
    bool allocated_ = false;
    int lower1_ = 0, upper1_ = -1, lower2_ = 0, upper2_ = -1;
    std::vector<QVariant> cells_;
};
