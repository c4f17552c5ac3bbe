/*
 * A fixed two-dimensional grid of values with chosen lower and upper bounds per dimension. It is
 * stored as one flat vector in which the first index varies fastest. Each access and bounds query
 * is checked and raises an application error, error 9 for a bad index or dimension and a type
 * mismatch for an unallocated array, rather than returning a default.
 */
#include "printing/VariantArray2D.h"

#include "platform/AppError.h"

namespace {
constexpr qint32 SubscriptOutOfRange = 9;
}

VariantArray2D::VariantArray2D(int lower1, int upper1, int lower2, int upper2)
    : allocated_(true), lower1_(lower1), upper1_(upper1), lower2_(lower2), upper2_(upper2)
{
    // Equal bounds are allowed and give one cell along that dimension; only an upper bound below
    // the lower one is refused.
    if (upper1 < lower1 || upper2 < lower2)
        throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
    // The cell count is the product of the two extents; every cell starts as an empty QVariant.
    cells_.resize(std::size_t(upper1 - lower1 + 1) * std::size_t(upper2 - lower2 + 1));
}

int VariantArray2D::lbound(int dimension) const
{
    if (!allocated_)
        throw AppError(ErrNo::TypeMismatch, programTitle(), QStringLiteral("类型不匹配"));
    if (dimension != 1 && dimension != 2)
        throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
    return dimension == 1 ? lower1_ : lower2_;
}

int VariantArray2D::ubound(int dimension) const
{
    if (!allocated_)
        throw AppError(ErrNo::TypeMismatch, programTitle(), QStringLiteral("类型不匹配"));
    if (dimension != 1 && dimension != 2)
        throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
    return dimension == 1 ? upper1_ : upper2_;
}

std::size_t VariantArray2D::offset(int i, int j) const
{
    if (!allocated_ || i < lower1_ || i > upper1_ || j < lower2_ || j > upper2_)
        throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
    // Column-major layout: for bounds (1..3, 0..1), cell (2, 1) lies at (1 - 0) * 3 + (2 - 1) = 4.
    return std::size_t(j - lower2_) * std::size_t(upper1_ - lower1_ + 1) + std::size_t(i - lower1_);
}

QVariant& VariantArray2D::operator()(int i, int j) { return cells_[offset(i, j)]; }

const QVariant& VariantArray2D::operator()(int i, int j) const { return cells_[offset(i, j)]; }
