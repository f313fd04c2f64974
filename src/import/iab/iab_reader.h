#pragma once
// A reader of immersive audio bitstreams (SMPTE ST 2098-2): frame units one
// after the other, the IAFrame header, bed definitions with their channels,
// object definitions with every field of their pan sub-blocks, and PCM audio.
// Every other element (remaps, zones, authoring and user data) is stepped
// over by its ElementSize;
// DLC-coded audio cannot be decoded here and is only named. Every size is
// checked against the bytes actually there before anything is allocated, so a
// broken or hostile file ends in an error, never in a large allocation. Plain
// C++; one reader per thread.
#include "formats/iab/iab_elements.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

inline constexpr uint32_t kIABAudioDataDLCID = 0x200;

// A linear gain from its 2-bit prefix and 10-bit code: unity for prefix 0,
// silence for 1, else 2^(−code / 64) (code 1023 being silence too).
float iabGainValue(uint32_t prefix, uint32_t code);
// The cube coordinate of a 16-bit position field (code / 65535, X, Y and Z alike).
float iabPosValue(uint32_t code);
// Pan sub-blocks per frame of a frame-rate code (8 up to 30 fps and for
// 23.976, 4 up to 60, 2 above); 0 for a code the format does not define.
int iabPanSubBlocks(uint32_t frameRateCode);

// One pan sub-block of an object. A sub-block without pan information of its
// own (`panInfoExists` false) carries the values of the one before it.
struct TALVENIABPanBlock {
  bool panInfoExists = true;
  uint32_t gainPrefix = 0, gainCode = 0;
  float gain = 1.0f;  // linear
  uint32_t posX = 0, posY = 0, posZ = 0;  // the 16-bit fields
  TALVENIABPosition position;             // in the unit cube
  bool snap = false, snapToleranceExists = false;
  uint32_t snapTolerance = 0;  // 12 bits
  bool zoneControl = false;
  std::array<float, 9> zoneGains{};  // linear, when zoneControl
  uint32_t spreadMode = 1;           // 0 low-resolution 1D, 1 none, 2 high-resolution 1D, 3 3D
  uint32_t spread = 0;               // 8 bits (mode 0) or 12 bits (mode 2)
  uint32_t spreadX = 0, spreadY = 0, spreadZ = 0;  // 12 bits each (mode 3)
  uint32_t decorPrefix = 0;  // 0 none, 1 maximum, 2 a coefficient follows
  uint32_t decorCoef = 0;    // 8 bits
};

struct TALVENIABObjectDefinition {
  uint32_t metaID = 0;
  uint32_t audioDataID = 0;
  bool conditional = false;
  uint32_t useCase = 0;
  std::vector<TALVENIABPanBlock> blocks;
};

// PCM audio of one element as coded: samples of bytesPerSample bytes (2 or 3),
// least significant byte first, which is also how a WAV file stores them.
struct TALVENIABAudioPCM {
  uint32_t audioDataID = 0;
  uint32_t bytesPerSample = 3;
  std::vector<uint8_t> data;

  size_t sampleCount() const { return data.size() / bytesPerSample; }
  // Sample i as a 32-bit value holding the coded value in its upper bits (a
  // 24-bit sample s is s << 8).
  int32_t sample(size_t i) const {
    const uint8_t* p = data.data() + i * bytesPerSample;
    uint32_t value = 0;
    for (uint32_t b = 0; b < bytesPerSample; ++b) value |= uint32_t{p[b]} << (8 * (b + 4 - bytesPerSample));
    return static_cast<int32_t>(value);
  }
};

// A bed definition: its channels' ChannelIDs, audio and gains.
struct TALVENIABBedDefinition {
  uint32_t metaID = 0;
  bool conditional = false;
  uint32_t useCase = 0;
  std::vector<TALVENIABBedChannel> channels;
};

struct TALVENIABFrame {
  uint32_t version = 0;
  uint32_t sampleRateCode = 0;  // 0 48 kHz, 1 96 kHz
  uint32_t bitDepthCode = 0;    // 0 16 bits, 1 24 bits
  uint32_t frameRateCode = 0;
  uint32_t maxRendered = 0;
  std::vector<TALVENIABBedDefinition> beds;        // in element order
  std::vector<TALVENIABObjectDefinition> objects;  // in element order
  std::vector<TALVENIABAudioPCM> pcm;              // in element order
  std::vector<uint32_t> dlcAudioDataIDs;           // in element order
  size_t skippedElements = 0;                      // neither bed, object nor audio
};

// The most samples one audio element of a frame may hold: those of the
// longest frame the format has (23.976 fps, 2,002 at 48 kHz), doubled at 96 kHz.
size_t iabMaxFrameSamples(uint32_t sampleRateCode);
// The samples of one frame at a frame-rate code: 2,000 at 48 kHz for 24 fps,
// 1,920, 1,600, 1,000, 960, 800, 500, 480 and 400 for 25 to 120 fps, 2,002 for
// 23.976; a code the format does not define counts as 24 fps. Doubled at 96 kHz.
size_t iabFrameSamples(uint32_t sampleRateCode, uint32_t frameRateCode);

// Parses the payload of an IAFrame element. False for a broken frame (a field
// or element running past the payload, a PCM element longer than
// iabMaxFrameSamples or not a whole number of samples); `frame` is then partly
// filled and must not be used.
bool parseIABFrame(std::span<const uint8_t> payload, TALVENIABFrame& frame);

// Reads a file frame unit by frame unit.
class TALVENIABReader {
 public:
  enum class Result { Frame, End, Error };

  // False when the file cannot be opened.
  bool open(const std::filesystem::path& path);
  // The next frame: Frame with `frame` filled, End at the end of the file,
  // Error for anything not a whole, well-formed frame unit (the reader stays there).
  Result next(TALVENIABFrame& frame);
  // The byte offset of the next frame unit.
  uint64_t position() const { return position_; }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  uint64_t size_ = 0;      // of the file, for checking lengths before reading
  uint64_t position_ = 0;  // where the next frame unit starts
  std::vector<uint8_t> buffer_;  // one IAFrame element, reused
};
