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
    QString& made = blocks_.back().emplace_back();
    char mark = marked ? Marked : 0;
    if (cols_ > 0) {
        const unsigned total = ends_.back();
        if (total <= kPackedChars) {
            line_[0] = char16_t(cols_);
            for (int c = 0; c < cols_; ++c)
                line_[1 + size_t(c)] = char16_t(ends_[size_t(c)]);
            made = QString(reinterpret_cast<const QChar*>(line_.data()), qsizetype(used_));
        } else {
            made = QString(reinterpret_cast<const QChar*>(line_.data() + 1 + cols_),
                           qsizetype(used_ - 1 - size_t(cols_)));
            longEnds_.emplace(size(), ends_);
            mark |= TooLong;
        }
    }
    marks_.push_back(mark);
    written_ = 0;
}

bool GridLines::take(size_t i, QStringView* cells, QStringView* packed)
{
    for (; taken_ < i; ++taken_)
        line(taken_) = QString();  // its texts are in the grid
    const QString& chars16 = line(i);
    const char16_t* chars = reinterpret_cast<const char16_t*>(chars16.utf16());
    const std::vector<unsigned>* longEnds = (marks_[i] & TooLong) ? &longEnds_.at(i) : nullptr;
    const bool isPacked = cols_ > 0 && !longEnds;
    const char16_t* texts = isPacked ? chars + 1 + cols_ : chars;
    unsigned start = 0;
    for (int c = 0; c < cols_; ++c) {
        const unsigned end = isPacked ? unsigned(chars[1 + c]) : (*longEnds)[size_t(c)];
        cells[c] = QStringView(texts + start, qsizetype(end - start));
        start = end;
    }
    if (packed)
        *packed = isPacked ? QStringView(chars16) : QStringView();
    return marked(i);
}

QString GridLines::takePacked(size_t i)
{
    for (; taken_ < i; ++taken_)
        line(taken_) = QString();
    QString& chars = line(i);
    // All empty, a packed row is no string; too long, it is no packed row.
    if ((marks_[i] & TooLong) || chars.size() <= 1 + cols_)
        return QString();
    return std::move(chars);
}
