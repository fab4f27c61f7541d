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
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vvv {

// One row as the commands build it.
using TableRow = std::array<std::string, 6>;

// The rows of a table, gathered before anything is printed (the widths depend
// on every row). A row's cells are copied into one shared text, so a row costs
// its bytes and six offsets rather than six strings, and the widths are kept
// up to date as rows are added.
class Table {
 public:
  void add(const TableRow& row);
  std::size_t size() const { return ends_.size() / kCells; }

  // The lines of rows [from, size()) appended to `out` until `out` holds at
  // least `limit` bytes (a line is never split) or the rows run out; returns
  // the first row not appended.
  std::size_t append_lines(std::string& out, std::size_t from, std::size_t limit) const;

 private:
  static constexpr std::size_t kCells = 6;
  static constexpr std::size_t kWidthColumns = 5;

  std::string_view cell(std::size_t row, std::size_t i) const;

  std::string text_;               // every cell, back to back
  std::vector<std::size_t> ends_;  // the end of each cell in text_, kCells per row
  std::array<std::size_t, kWidthColumns> widths_{};
};

// The whole table as text.
std::string format_table(const Table& table);
std::string format_table(const std::vector<TableRow>& rows);

// Writes the table to standard output, in pieces of about 64 KiB so that a
// large table is never held twice.
void print_table(const Table& table);

// Appends `part` to the text of a remarks cell, one blank between parts.
inline void add_remark(std::string& remarks, std::string_view part) {
  if (!remarks.empty()) remarks += ' ';
  remarks += part;
}

}  // namespace vvv
