/*
 * Decides from counters the caller keeps whether a list read may go on, and names the limit that
 * stopped it.
 */
#include "admin/paging.h"

#include <string>

namespace vvv {

Status next_page_allowed(std::string_view function, std::int64_t page, std::uint64_t taken,
                         std::uint64_t limit) {
  std::string reached;
  if (page >= kMaxPages) {
    reached = std::to_string(kMaxPages) + " pages";
  } else if (taken > limit) {
    reached = std::to_string(limit >> 20) + " MiB";
  } else {
    return Status{};
  }
  return ErrorReport(std::string(function) + " still had more after " + reached);
}

Status next_record_allowed(std::string_view function, std::uint64_t taken, std::uint64_t limit) {
  // Page 0 is below the page limit, so only the bytes can refuse.
  return next_page_allowed(function, 0, taken, limit);
}

}  // namespace vvv
