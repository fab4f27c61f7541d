// The aligned table of the display commands (peers show, session show).
//
// A row has six cells. Cells 1 to 5 form columns whose width is the largest
// number of characters (Unicode scalar values, not bytes) the cell has in any
// row; cell 6 has no width. In each row the last non-empty cell (cell 1 when
// all are empty) is written as it is, every cell before it is padded on the
// right with blanks to its column's width, and the empty cells after it are
// left out. Cells are joined by one blank; each row ends with a line feed.
// So no line carries trailing blanks. No rows: no text at all.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vvv {

using TableRow = std::array<std::string, 6>;

// The whole table as text.
std::string format_table(const std::vector<TableRow>& rows);

// Writes format_table(rows) to standard output in one write.
void print_table(const std::vector<TableRow>& rows);

}  // namespace vvv
