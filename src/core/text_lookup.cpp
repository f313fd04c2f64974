#include "core/text_lookup.h"

#include <atomic>

namespace {
// Written once by the main thread at start-up, read by any thread.
std::atomic<TALVENTextLookup> installedLookup{nullptr};
}  // namespace

void setTalvenTextLookup(TALVENTextLookup lookup) { installedLookup.store(lookup, std::memory_order_release); }

std::string talvenLocalizedText(std::string_view key) {
  const TALVENTextLookup lookup = installedLookup.load(std::memory_order_acquire);
  return lookup ? lookup(key) : std::string(key);
}
