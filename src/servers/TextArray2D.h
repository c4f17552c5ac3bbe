#pragma once

#include <QString>
#include <vector>

// A two-dimensional text array with lower bounds 1 in both dimensions, the
// shape in which the order servers take charge lines: the first index is the
// field, the second the line (array(field, line)). A default-constructed array
// is unallocated, as the callers pass it when there are no lines.
class TextArray2D
{
public:
    TextArray2D() = default;
    // Allocated with the bounds 1..upper1 by 1..upper2, every cell empty.
    TextArray2D(int upper1, int upper2);

    bool isAllocated() const { return upper1_ > 0 && upper2_ > 0; }
    // Upper bound of dimension 1 or 2; 0 when unallocated.
    int ubound(int dimension) const;

    // 1-based; an index outside the bounds raises error 9 (下标越界).
    QString& operator()(int i, int j);
    const QString& operator()(int i, int j) const;

    // Changes the upper bound of the last dimension, keeping the cells that
    // stay inside it (the only resize that keeps contents).
    void resizeLast(int upper2);

private:
    int upper1_ = 0;
    int upper2_ = 0;
    std::vector<QString> cells_;  // column-major: (i, j) at (j-1)*upper1 + (i-1)
    std::size_t offset(int i, int j) const;
};
