#pragma once
// MIDI 1.0 channel voice messages as universal MIDI packet words (type 2,
// group 0): received bytes become words, words are decoded into messages, and
// feedback rows become the word they send. Plain C++; any thread.
#include "dj/midi_map.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// A received note, control change or pitch bend.
struct MidiMessage {
  const char* type;  // "note", "cc" or "pb"
  int channel;       // 1 to 16
  int number;        // 0 to 127; 0 for pitch bend
  int raw;           // data value; velocity 0 for a note off; pitch bend 0 to 16383

  // type "/" channel "/" number, e.g. "cc/1/7".
  std::string key() const;
};

// The word of one channel voice message's bytes (status first, running status
// not used); none for system messages (SysEx, clock), aftertouch and short messages.
std::optional<uint32_t> umpWordFromMidiBytes(const uint8_t* bytes, size_t size);

// Walks at most the first 64 words of a packet and calls onMessage(const
// MidiMessage&) for each note off, note on, control change and pitch bend of
// message type 2, in word order; other message types are stepped over by
// their word counts (types 3 and 4 two words, type 5 four, others one).
template <class OnMessage>
void decodeMidiWords(const uint32_t* words, size_t count, OnMessage&& onMessage);

// The word a feedback row sends for an action value (1 on, 0 off, 0 to 1
// continuous): note on for "note" rows, control change otherwise; on/off data
// for "note", "toggle" and "trig" rows, else value × 127 clamped to 0…127 and
// truncated; channel ch − 1 clamped to 0…15; only the low 7 bits of num and data.
uint32_t midiFeedbackWord(const TLVMidiRow& row, float value);

inline constexpr size_t kMaxWordsPerPacket = 64;

template <class OnMessage>
void decodeMidiWords(const uint32_t* words, size_t count, OnMessage&& onMessage) {
  const size_t end = count < kMaxWordsPerPacket ? count : kMaxWordsPerPacket;
  for (size_t i = 0; i < end;) {
    const uint32_t word = words[i];
    const uint32_t messageType = word >> 28;
    if (messageType != 2) {
      i += messageType == 3 || messageType == 4 ? 2 : messageType == 5 ? 4 : 1;
      continue;
    }
    ++i;
    const int status = static_cast<int>((word >> 20) & 0xF);
    const int channel = static_cast<int>((word >> 16) & 0xF) + 1;
    const int data1 = static_cast<int>((word >> 8) & 0x7F);
    const int data2 = static_cast<int>(word & 0x7F);
    switch (status) {
      case 0x8: onMessage(MidiMessage{"note", channel, data1, 0}); break;
      case 0x9: onMessage(MidiMessage{"note", channel, data1, data2}); break;
      case 0xB: onMessage(MidiMessage{"cc", channel, data1, data2}); break;
      case 0xE: onMessage(MidiMessage{"pb", channel, 0, data2 * 128 + data1}); break;
      default: break;  // polyphonic and channel aftertouch, program change
    }
  }
}
