#pragma once
// A hash of texts that takes a std::string and a view of one alike, so that a
// hash table keyed by object ids is searched with a view and builds no key.
// The runtime's per-object tables are hash tables: a tick looks every
// reactive object up in them several times. Any thread.
#include <cstddef>
#include <functional>
#include <string_view>

struct TALVENTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};
