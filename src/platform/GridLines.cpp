#include "platform/GridLines.h"

namespace {

// Blocks stay well under the size at which the allocator hands memory back to
// the system or sweeps its free lists: a block is taken and freed at every
// load.
constexpr size_t kBlockChars = 8192;

// The most a packed row's texts may hold: their ends are single characters.
constexpr unsigned kPackedChars = 0xFFFF;

}  // namespace

GridLines::GridLines(int cols) : cols_(cols < 0 ? 0 : cols) {}

GridLines::Block& GridLines::current()
{
    if (blocks_.empty() || (written_ == 0 && blocks_.back().chars.size() >= kBlockChars)) {
        Block& b = blocks_.emplace_back();
        b.first = count_;
        b.chars.reserve(kBlockChars + 256);
        // A line's cells are some characters each: room for the ends of a
        // block's lines without growing on the way.
        b.ends.reserve(kBlockChars / 4);
    }
    return blocks_.back();
}

void GridLines::add(QStringView text)
{
    if (written_ >= cols_)
        return;
    if (written_ == 0) {
        // The block stays the line's until it ends. Room for the count and
        // the ends, written when the line ends.
        line_ = &current();
        line_->starts.push_back(line_->chars.size());
        textsStart_ = line_->chars.size() + 1 + size_t(cols_);
        line_->chars.resize(textsStart_);
    }
    Block& b = *line_;
    const auto* p = reinterpret_cast<const char16_t*>(text.utf16());
    b.chars.insert(b.chars.end(), p, p + text.size());
    b.ends.push_back(unsigned(b.chars.size() - textsStart_));
    ++written_;
}

void GridLines::endLine(bool marked)
{
    while (written_ < cols_)
        add(QStringView());
    Block& b = current();
    if (cols_ == 0)
        b.starts.push_back(b.chars.size());
    const size_t line = b.starts.size() - 1;
    const unsigned* end = b.ends.data() + line * size_t(cols_);
    if (cols_ > 0 && end[cols_ - 1] <= kPackedChars) {
        char16_t* head = b.chars.data() + b.starts[line];
        head[0] = char16_t(cols_);
        for (int c = 0; c < cols_; ++c)
            head[1 + c] = char16_t(end[c]);
    }
    b.marks.push_back(marked ? 1 : 0);
    ++count_;
    written_ = 0;
}

bool GridLines::take(size_t i, QStringView* cells, QStringView* packed)
{
    while (taken_ + 1 < blocks_.size() && blocks_[taken_ + 1].first <= i) {
        blocks_[taken_] = Block();  // its lines are in the grid
        ++taken_;
    }
    const Block& b = blocks_[taken_];
    const size_t k = i - b.first;
    const char16_t* line = b.chars.data() + b.starts[k];
    const char16_t* texts = line + 1 + cols_;
    const unsigned* end = b.ends.data() + k * size_t(cols_);
    unsigned start = 0;
    for (int c = 0; c < cols_; ++c) {
        cells[c] = QStringView(texts + start, qsizetype(end[c] - start));
        start = end[c];
    }
    if (packed)
        *packed = cols_ > 0 && start <= kPackedChars ? QStringView(line, qsizetype(1 + cols_ + start)) : QStringView();
    return b.marks[k] != 0;
}
