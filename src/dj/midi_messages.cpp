/*
 * Converts between MIDI bytes, packet words and the text key of a message. Input and feedback use
 * the same word layout, with status, first and second data byte in the low 24 bits.
 */
#include "dj/midi_messages.h"

#include <algorithm>

std::string MidiMessage::key() const {
  return std::string(type) + "/" + std::to_string(channel) + "/" + std::to_string(number);
}

std::optional<uint32_t> umpWordFromMidiBytes(const uint8_t* bytes, size_t size) {
  if (size == 0) return std::nullopt;
  const uint32_t status = bytes[0];
  if (status < 0x80 || status >= 0xF0) return std::nullopt;
  const uint32_t kind = status >> 4;
  if (kind == 0xA || kind == 0xD) return std::nullopt;
  // Program change carries one data byte, the other accepted kinds two.
  const size_t length = kind == 0xC ? 2 : 3;
  if (size < length) return std::nullopt;
  const uint32_t data1 = bytes[1] & 0x7Fu;
  const uint32_t data2 = length == 3 ? bytes[2] & 0x7Fu : 0;
  // Control change 7 with value 100 on channel 1, bytes B0 07 64, becomes 0x20B00764.
  return (2u << 28) | (status << 16) | (data1 << 8) | data2;
}

uint32_t midiFeedbackWord(const TLVMidiRow& row, float value) {
  const bool note = row.type == "note";
  const uint32_t status = note ? 0x90 : 0xB0;
  int64_t data = 0;
  // On and off split above 0.5, so exactly 0.5 sends off; a continuous row sends 63 for it.
  if (note || row.mode == "toggle" || row.mode == "trig") {
    data = value > 0.5f ? row.on : row.off;
  } else {
    const float scaled = value * 127.0f;
    // A value that is not a number sends 0.
    data = scaled > 0.0f ? (scaled < 127.0f ? static_cast<int64_t>(scaled) : 127) : 0;
  }
  const int64_t channel = std::clamp<int64_t>(row.ch - 1, 0, 15);
  return (2u << 28) | ((status | static_cast<uint32_t>(channel)) << 16) |
         ((static_cast<uint32_t>(row.num) & 0x7Fu) << 8) | (static_cast<uint32_t>(data) & 0x7Fu);
}
