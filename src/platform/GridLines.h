#pragma once

#include <QStringView>

#include <vector>

// The texts of a list's lines, gathered while its rows are read and handed
// to the grid once they all are (so that a row that fails leaves the grid as
// it was). A line's texts lie one after the other in blocks of a few
// thousand characters, not in a string a cell, laid out as the grid keeps a
// row's texts packed (see GridRow): a list of thousands of lines then costs
// no allocation a cell, the grid copies each line in one piece
// (FlexGrid::setRowTexts), and, filled in order, it lets go of each block
// once it has taken its lines, so that its rows take that memory.
class GridLines
{
public:
    explicit GridLines(int cols);

    // The next cell of the line being written, from column 0 on; cells
    // beyond the last column are not kept.
    void add(QStringView text);
    // Ends the line: the cells not written are empty. `marked` is the
    // caller's own note of the line (a line shown red).
    void endLine(bool marked = false);

    size_t size() const { return count_; }
    int cols() const { return cols_; }

    // Line i (from 0), asked for in order, each line once: its cells, and
    // its texts as the grid packs them (empty when they are too long to
    // pack). The views last until a line of a later block is asked for.
    // Answers the line's mark.
    bool take(size_t i, QStringView* cells, QStringView* packed = nullptr);

private:
    struct Block
    {
        size_t first = 0;            // the block's first line
        std::vector<char16_t> chars; // each line: its count, its ends, its texts
        std::vector<unsigned> ends;  // where each cell's text ends, from the line's first text
        std::vector<size_t> starts;  // where each line starts in chars
        std::vector<char> marks;
    };
    Block& current();

    int cols_;
    std::vector<Block> blocks_;
    size_t count_ = 0;
    int written_ = 0;       // cells of the line being written
    Block* line_ = nullptr; // its block
    size_t textsStart_ = 0; // where its texts start in the block
    size_t taken_ = 0;      // blocks let go of, from the first
};
