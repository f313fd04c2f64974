#pragma once
// The streaming codec presets the codec, loudness and reference checks offer,
// and the round trip that encodes a buffer with a preset's codec and decodes it
// again. The table is constant; any thread.
#include "analysis/codec_round_trip.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>

struct TLVCodecPreset {
  std::string id;       // stable key in settings and reports
  std::string name;     // display name
  std::string codec;    // "aac", "aac_he2" (HE-AAC v2), "opus" or "vorbis"
  int kbps = 0;         // bit rate in kbit/s
  std::string noteKey;  // localisation key of the explanatory note

  bool operator==(const TLVCodecPreset&) const = default;
};

template <>
struct std::hash<TLVCodecPreset> {
  size_t operator()(const TLVCodecPreset& preset) const noexcept;
};

// The twelve presets in display order.
const std::array<TLVCodecPreset, 12>& codecPresets();

// The preset with exactly this id, or nothing.
std::optional<TLVCodecPreset> findCodecPreset(const std::string& id);

// Encodes and decodes interleaved samples with the preset's codec. The decoded
// buffer keeps the codec's delay and padding; callers align before comparing.
CodecRoundTripResult codecRoundTrip(std::span<const float> samples, int channels, const TLVCodecPreset& preset,
                                    double sampleRate);
