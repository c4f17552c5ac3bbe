/*
 * Keeps a 1-based two-dimensional text array in one column-major vector, checking every index and
 * bound and raising error 9 for any that falls outside.
 */
#include "servers/TextArray2D.h"

#include "platform/AppError.h"

namespace {
constexpr qint32 SubscriptOutOfRange = 9;
}

TextArray2D::TextArray2D(int upper1, int upper2)
{
    if (upper1 < 1 || upper2 < 1)
        throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
    upper1_ = upper1;
    upper2_ = upper2;
    cells_.resize(std::size_t(upper1) * std::size_t(upper2));
}

int TextArray2D::ubound(int dimension) const
{
    if (dimension == 1)
        return upper1_;
    if (dimension == 2)
        return upper2_;
    // Dimensions other than 1 and 2 are refused; an unallocated array gives 0 for either.
    throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
}

std::size_t TextArray2D::offset(int i, int j) const
{
    if (i < 1 || i > upper1_ || j < 1 || j > upper2_)
        throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
    // Example: with upper1 3, cell (2, 4) lies at (4-1)*3 + (2-1) = 10, so the cells of one j sit
    // side by side.
    return std::size_t(j - 1) * std::size_t(upper1_) + std::size_t(i - 1);
}

QString& TextArray2D::operator()(int i, int j) { return cells_[offset(i, j)]; }

const QString& TextArray2D::operator()(int i, int j) const { return cells_[offset(i, j)]; }

void TextArray2D::resizeLast(int upper2)
{
    if (upper1_ < 1 || upper2 < 1)
        throw AppError(SubscriptOutOfRange, programTitle(), QStringLiteral("下标越界"));
    // Column-major storage: growing or shrinking the last dimension keeps
    // every remaining cell where it is.
    cells_.resize(std::size_t(upper1_) * std::size_t(upper2));
    upper2_ = upper2;
}
