#include "platform/GridLines.h"

#include "platform/BmpUtf8.h"

#include <algorithm>
#include <cstring>

namespace {

// The most a packed row's texts may hold: their ends are single characters.
constexpr unsigned kPackedChars = 0xFFFF;

}  // namespace

GridLines::GridLines(int cols) : cols_(cols < 0 ? 0 : cols), ends_(size_t(cols_))
{
    line_.resize(1 + size_t(cols_) + 256);
}

void GridLines::add(QStringView text)
{
    const size_t size = size_t(text.size());
    char16_t* out = cellRoom(size);
    if (size > 0)
        std::memcpy(out, text.utf16(), size * sizeof(char16_t));
    cellWritten(size);
}

void GridLines::grow(size_t most)
{
    line_.resize(std::max(line_.size() * 2, used_ + most));
}

bool GridLines::addUtf8(QByteArrayView bytes)
{
    char16_t* const start = cellRoom(size_t(bytes.size()));
    const char16_t* const end = decodeBmpUtf8(bytes, start);
    if (!end)
        return false;
    cellWritten(size_t(end - start));
    return true;
}

void GridLines::endLine(bool marked)
{
    while (written_ < cols_)
        add(QStringView());
    if (size() % kBlock == 0)
        blocks_.emplace_back().reserve(kBlock);
    PackedTexts& row = blocks_.back().emplace_back();
    char mark = marked ? Marked : 0;
    if (cols_ > 0) {
        const unsigned total = ends_.back();
        if (total > kPackedChars) {
            longLines_.emplace(size(), LongLine{QString(reinterpret_cast<const QChar*>(line_.data() + 1 + cols_),
                                                        qsizetype(used_ - 1 - size_t(cols_))),
                                                ends_});
            mark |= TooLong;
        } else if (total > 0) {  // all empty: no row
            line_[0] = char16_t(cols_);
            for (int c = 0; c < cols_; ++c)
                line_[1 + size_t(c)] = char16_t(ends_[size_t(c)]);
            row = PackedTexts::copied(QStringView(line_.data(), qsizetype(used_)));
        }
    }
    marks_.push_back(mark);
    written_ = 0;
}

bool GridLines::take(size_t i, QStringView* cells, QStringView* packed)
{
    for (; taken_ < i; ++taken_)
        line(taken_) = PackedTexts();  // its texts are in the grid
    if (marks_[i] & TooLong) {
        const LongLine& l = longLines_.at(i);
        const char16_t* texts = reinterpret_cast<const char16_t*>(l.texts.utf16());
        unsigned start = 0;
        for (int c = 0; c < cols_; ++c) {
            const unsigned end = l.ends[size_t(c)];
            cells[c] = QStringView(texts + start, qsizetype(end - start));
            start = end;
        }
        if (packed)
            *packed = QStringView();
        return marked(i);
    }
    const PackedTexts& row = line(i);
    for (int c = 0; c < cols_; ++c)
        cells[c] = row.text(c);
    if (packed)
        *packed = row.layout();
    return marked(i);
}

PackedTexts GridLines::takeRow(size_t i)
{
    for (; taken_ < i; ++taken_)
        line(taken_) = PackedTexts();
    return std::move(line(i));
}

QString GridLines::takePacked(size_t i)
{
    return takeRow(i).plainString();
}
