#include "tool/commands/table.h"

#include <algorithm>
#include <cstddef>

#include "base/utf8.h"
#include "tool/output.h"

namespace vvv {

namespace {
constexpr std::size_t kWidthColumns = 5;
}  // namespace

std::string format_table(const std::vector<TableRow>& rows) {
  std::array<std::size_t, kWidthColumns> widths{};
  std::size_t bytes = 0;
  for (const TableRow& row : rows) {
    for (std::size_t i = 0; i < kWidthColumns; ++i) {
      widths[i] = std::max(widths[i], utf8_length(row[i]));
    }
    for (const std::string& cell : row) bytes += cell.size() + 1;
  }

  std::string out;
  // Padding adds at most the sum of the widths per row; one reservation for
  // the usual case keeps large tables from reallocating repeatedly.
  std::size_t pad = 0;
  for (std::size_t w : widths) pad += w;
  out.reserve(bytes + rows.size() * pad);
  for (const TableRow& row : rows) {
    std::size_t last = row.size() - 1;
    while (last > 0 && row[last].empty()) --last;
    for (std::size_t i = 0; i <= last; ++i) {
      if (i > 0) out += ' ';
      out += row[i];
      if (i < last) {
        // Cell 6 never precedes another cell, so i < kWidthColumns here.
        const std::size_t length = utf8_length(row[i]);
        if (length < widths[i]) out.append(widths[i] - length, ' ');
      }
    }
    out += '\n';
  }
  return out;
}

void print_table(const std::vector<TableRow>& rows) {
  const std::string text = format_table(rows);
  if (!text.empty()) write_stdout(text);
}

}  // namespace vvv
