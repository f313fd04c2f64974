#pragma once
// Fixed tables of the motion patterns keyed by id: written in reading order,
// sorted once at compile time, searched by bisection. Lookups never allocate.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace patternlookup {

// The rows of a table sorted by id; a repeated id does not compile.
template <typename Row, size_t N>
consteval std::array<Row, N> sortedById(const Row (&rows)[N]) {
  std::array<Row, N> sorted{};
  std::copy(rows, rows + N, sorted.begin());
  std::sort(sorted.begin(), sorted.end(), [](const Row& l, const Row& r) { return l.id < r.id; });
  for (size_t i = 1; i < N; ++i)
    if (sorted[i - 1].id == sorted[i].id) throw "repeated pattern id";
  return sorted;
}

// The row with this id, or nullptr.
template <typename Row, size_t N>
const Row* find(const std::array<Row, N>& sorted, std::string_view id) noexcept {
  const auto at = std::lower_bound(sorted.begin(), sorted.end(), id,
                                   [](const Row& row, std::string_view key) { return row.id < key; });
  return at != sorted.end() && at->id == id ? &*at : nullptr;
}

}  // namespace patternlookup
