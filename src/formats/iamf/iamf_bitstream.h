#pragma once
// The subset of the IAMF v1 bitstream (open units, "OBUs", with leb128 sizes)
// that the system writes and reads itself: a base-profile sequence header, one
// "ipcm" codec configuration of 24-bit little-endian PCM, one channel-based
// audio element with one layer in a speaker layout, one mix presentation with
// the loudness of that layout, and per temporal unit a delimiter and one audio
// frame per substream. Plain functions; any thread.
#include "formats/render/riff.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class TALVENIAMFObuType : uint8_t {
  codecConfig = 0,
  audioElement = 1,
  mixPresentation = 2,
  parameterBlock = 3,
  temporalDelimiter = 4,
  audioFrame = 5,       // with its substream id in the payload
  audioFrameID0 = 6,    // … audioFrameID0 + 17: the substream id in the type
  audioFrameID17 = 23,
  sequenceHeader = 31,
};

// A speaker layout as IAMF names it: the loudspeaker_layout of the audio
// element's layer and the ITU-R BS.2051 sound system of the mix's layout (also
// the reference decoder's "-s" code).
struct TALVENIAMFLayout {
  std::string_view key;
  uint8_t loudspeakerLayout;
  uint8_t soundSystem;
};
inline constexpr std::array<TALVENIAMFLayout, 6> kIAMFLayouts{{
    {"2.0", 1, 0}, {"5.1", 2, 1}, {"5.1.2", 3, 2}, {"5.1.4", 4, 3}, {"7.1", 5, 8}, {"7.1.4", 7, 9}}};
std::optional<TALVENIAMFLayout> iamfLayout(std::string_view key);
std::optional<TALVENIAMFLayout> iamfLayoutOfLoudspeakerLayout(uint8_t loudspeakerLayout);

// The rows of the layout (file channel order) in substream order: the coupled
// pairs first (front, side or surround, back, top front, top back), then the
// centre and the LFE as single channels. With the number of coupled pairs.
struct TALVENIAMFSubstreams {
  std::vector<int> rows;
  int coupled = 0;
  int count() const { return coupled + static_cast<int>(rows.size()) - 2 * coupled; }
};
TALVENIAMFSubstreams iamfSubstreams(std::string_view key);

void appendLeb128(TALVENBytes& out, uint64_t value);
// The value at `at`, moving `at` past it; none when it runs past the bytes or
// over eight bytes.
std::optional<uint64_t> readLeb128(std::span<const uint8_t> bytes, size_t& at);

// One unit: header byte, leb128 size, the trimming fields when asked for, the payload.
TALVENBytes iamfObu(TALVENIAMFObuType type, std::span<const uint8_t> payload, bool trimming = false,
                    uint64_t trimEnd = 0, uint64_t trimStart = 0);

// A unit's header as read: where its payload lies behind the header.
struct TALVENIAMFObuHeader {
  uint8_t type = 0;
  bool redundant = false;
  uint64_t trimEnd = 0, trimStart = 0;
  uint64_t headerBytes = 0;   // up to the payload
  uint64_t payloadBytes = 0;
};
// Reads a header from the first bytes of a unit (at most 32 are looked at);
// none, with a reason, when they are cut short or inconsistent.
std::optional<TALVENIAMFObuHeader> readIAMFObuHeader(std::span<const uint8_t> bytes, std::string* error);

// The descriptors of a bed: sequence header, codec configuration, audio element
// and mix presentation, in that order. `lufs` and `peakDB` are stored in Q7.8
// at the offsets returned in *loudnessAt (integrated, then the digital peak),
// so that a writer can put the measured values in afterwards.
TALVENBytes iamfDescriptors(const TALVENIAMFLayout& layout, int sampleRate, uint32_t frameLength, float lufs,
                            float peakDB, size_t* loudnessAt = nullptr);
// A loudness value as the mix presentation stores it (Q7.8, big-endian).
std::array<uint8_t, 2> iamfQ78(float value);

// What a reader needs of the descriptors.
struct TALVENIAMFConfig {
  TALVENIAMFLayout layout{};
  int sampleRate = 0;
  uint32_t frameLength = 0;
  TALVENIAMFSubstreams substreams;
};
// Reads a codec configuration or audio element payload into the config; false
// with a reason for what the subset does not hold.
bool readIAMFCodecConfig(std::span<const uint8_t> payload, TALVENIAMFConfig& config, std::string* error);
bool readIAMFAudioElement(std::span<const uint8_t> payload, TALVENIAMFConfig& config, std::string* error);
