/*
 * Gathers rows into one string with a list of cell ends, then writes them out as aligned lines.
 * Add all rows first: add() may widen a column, and lines already produced keep their old padding.
 * format_table() asks append_lines() for everything at once, print_table() for one piece after
 * another.
 */
#include "tool/commands/table.h"

#include <algorithm>
#include <limits>

#include "base/utf8.h"
#include "tool/output.h"

namespace vvv {

void Table::add(const TableRow& row) {
  for (std::size_t i = 0; i < kCells; ++i) {
    if (i < kWidthColumns) widths_[i] = std::max(widths_[i], utf8_length(row[i]));
    text_ += row[i];
    ends_.push_back(text_.size());
  }
}

std::string_view Table::cell(std::size_t row, std::size_t i) const {
  const std::size_t at = row * kCells + i;
  // A cell starts where the one before it ends, also across rows: row 1, cell 0 has index 6 and
  // starts at ends_[5].
  const std::size_t begin = at == 0 ? 0 : ends_[at - 1];
  return std::string_view(text_).substr(begin, ends_[at] - begin);
}

std::size_t Table::append_lines(std::string& out, std::size_t from, std::size_t limit) const {
  std::size_t row = from;
  for (; row < size() && out.size() < limit; ++row) {
    std::size_t last = kCells - 1;
    while (last > 0 && cell(row, last).empty()) --last;
    for (std::size_t i = 0; i <= last; ++i) {
      if (i > 0) out += ' ';
      const std::string_view text = cell(row, i);
      out += text;
      if (i < last) {
        // Cell 6 never precedes another cell, so i < kWidthColumns here.
        const std::size_t length = utf8_length(text);
        if (length < widths_[i]) out.append(widths_[i] - length, ' ');
      }
    }
    out += '\n';
  }
  return row;
}

std::string format_table(const Table& table) {
  std::string out;
  table.append_lines(out, 0, std::numeric_limits<std::size_t>::max());
  return out;
}

std::string format_table(const std::vector<TableRow>& rows) {
  Table table;
  for (const TableRow& row : rows) table.add(row);
  return format_table(table);
}

void print_table(const Table& table) {
  if (table.size() == 0) return;
  std::string piece;
  piece.reserve(kOutputPiece + 4096);
  for (std::size_t row = 0; row < table.size();) {
    // A piece still at the limit would take no row, and this loop would never advance.
    piece.clear();
    row = table.append_lines(piece, row, kOutputPiece);
    write_stdout(piece);
  }
}

}  // namespace vvv
