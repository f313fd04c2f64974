#pragma once
// The DJ tab's two deck slots, "a" (left) and "b" (right). A slot travels as
// this type; its letter is written where a text carries it (MIDI action names,
// object key prefixes, the log, the 3D views' registries) and read back once,
// at the tab hand-over's hook. Any thread (the values are constant).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class DJSlot : uint8_t { a, b };

inline constexpr std::array<DJSlot, 2> djSlots = {DJSlot::a, DJSlot::b};

// "a" or "b".
inline std::string djSlotText(DJSlot slot) { return slot == DJSlot::a ? "a" : "b"; }

// The slot a letter names; none for any other text.
inline std::optional<DJSlot> djSlotNamed(std::string_view text) {
  if (text == "a") return DJSlot::a;
  if (text == "b") return DJSlot::b;
  return std::nullopt;
}
