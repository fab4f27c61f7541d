// Counts heap allocations made through operator new in a benchmark program.
//
// Linking alloc_counter.cpp replaces the global operator new/delete; the
// count only grows and is safe to read from any thread.
#pragma once

#include <cstddef>

namespace vvv {

std::size_t allocation_count();

}  // namespace vvv
