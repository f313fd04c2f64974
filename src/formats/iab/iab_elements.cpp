/*
 * Encodes the pieces of a bitstream frame as whole bytes. Payload builders pack their fields
 * through a TALVENBitWriter, iabElement or iabElementHeader supplies the ID and size in front, and
 * iabFrameUnit or iabFrameUnitHeader does the same for the finished frame element. Sizes precede
 * the data, so a payload's length must be known before its header is written. The gain, position
 * and label conversions yield the codes that the payloads carry.
 */
#include "formats/iab/iab_elements.h"

#include "formats/iab/bit_writer.h"
#include "formats/render/wave24_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

constexpr int kGainPrefixUnity = 0;
constexpr int kGainPrefixSilence = 1;
constexpr int kGainPrefixCoded = 2;

// A gain as its 2-bit prefix and, for a coded gain, its 10-bit code.
void writeGain(TALVENBitWriter& bits, float gain) {
  // Unity and silence need only the prefix, 2 bits in all; a gain of 0.5 has code 64 and takes 12.
  const int code = iabGainCode(gain);
  if (code == 0) {
    bits.write(kGainPrefixUnity, 2);
  } else if (code == kIABGainSilence) {
    bits.write(kGainPrefixSilence, 2);
  } else {
    bits.write(kGainPrefixCoded, 2);
    bits.write(static_cast<uint64_t>(code), 10);
  }
}

// The close of a bed or object definition: no audio description, no sub-elements.
void writeDefinitionTail(TALVENBitWriter& bits) {
  // The fields before this can end mid-byte. Aligning here makes the two fields below whole bytes,
  // so take() leaves nothing behind in the writer.
  bits.alignToByte();
  bits.write(0, 8);  // AudioDescription
  bits.writePlex(0, 8);  // SubElementCount
  bits.alignToByte();
}

// NaN is tested first because std::clamp would pass it through.
float unitClamp(float value) { return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f); }

// The payload of an AudioDataPCM element appended to out.
void appendAudioDataPCM(TALVENBytes& out, uint32_t audioDataID, std::span<const float> samples) {
  TALVENBitWriter bits;
  bits.writePlex(audioDataID, 8);  // whole bytes: the samples start on a byte boundary
  appendBytes(out, bits.data());
  const size_t at = out.size();
  out.resize(at + 3 * samples.size());
  // Taken only after the resize, which may move the buffer.
  uint8_t* p = out.data() + at;
  for (const float sample : samples) {
    // Unsigned, so the shifts yield the two's complement bytes: −2 goes out as FE FF FF.
    const auto s = static_cast<uint32_t>(sample24(sample));
    *p++ = static_cast<uint8_t>(s);
    *p++ = static_cast<uint8_t>(s >> 8);
    *p++ = static_cast<uint8_t>(s >> 16);
  }
}

// The ChannelIDs of the bed speakers this system writes.
constexpr std::array<std::pair<std::string_view, int>, 23> kChannelCodes{{
    {"L", 0},     {"Lc", 1},    {"C", 2},     {"Rc", 3},    {"R", 4},     {"Lss", 5},   {"Ls", 6},
    {"Lrs", 7},   {"Rrs", 8},   {"Rss", 9},   {"Rs", 10},   {"LFE", 13},  {"Ltf", 14},  {"Rtf", 15},
    {"Ctf", 16},  {"Ltb", 17},  {"Rtb", 18},  {"Lts", 19},  {"Rts", 20},  {"Cts", 23},  {"LFE2", 135},
    {"Lw", 136},  {"Rw", 137},
}};

// Bytes of a Plex(8) value.
uint64_t plex8Bytes(uint64_t value) { return value < 0xFF ? 1 : value < 0xFFFF ? 3 : 7; }

}  // namespace

int iabGainCode(float gain) {
  if (std::isnan(gain) || gain <= 0.00001f) return kIABGainSilence;
  if (gain >= 1.0f) return 0;
  // A gain of 0.5 gives 64. Just above 0.00001 the formula reaches about 1063; the cap at 1022
  // keeps such a gain off 1023, the code for silence.
  const double code = std::round(-64.0 * std::log2(static_cast<double>(gain)));
  return static_cast<int>(std::clamp(code, 0.0, 1022.0));
}

int iabChannelCode(std::string_view label) {
  for (const auto& [name, code] : kChannelCodes)
    if (name == label) return code;
  return -1;
}

std::string_view iabChannelLabel(int code) {
  for (const auto& [name, channel] : kChannelCodes)
    if (channel == code) return name;
  return {};
}

TALVENIABPosition iabPosition(float x, float y, float z) {
  // The axes change roles: scene z becomes the front-to-rear Y, reversed, and scene height y
  // becomes Z. The front left point (−1, 0.5, 1) gives (0, 0, 0.5); heights below ear level
  // flatten to 0.
  return {unitClamp((x + 1) / 2), unitClamp((1 - z) / 2), unitClamp(y)};
}

uint16_t iabPosCode(float value) {
  return static_cast<uint16_t>(std::lround(static_cast<double>(unitClamp(value)) * 65535.0));
}

TALVENBytes iabElementHeader(uint32_t elementID, uint64_t payloadBytes) {
  TALVENBitWriter bits;
  bits.writePlex(elementID, 8);
  // A size of 300 takes three bytes, FF 01 2C; below 255 one byte is enough.
  bits.writePlex(payloadBytes, 8);
  bits.alignToByte();
  return bits.take();
}

TALVENBytes iabElement(uint32_t elementID, std::span<const uint8_t> payload) {
  TALVENBytes out = iabElementHeader(elementID, payload.size());
  appendBytes(out, payload);
  return out;
}

TALVENBytes iabFrameUnitHeader(uint32_t elementBytes) {
  TALVENBytes out;
  out.push_back(0x01);  // PreambleTag
  appendBytes(out, be32(0));  // PreambleLength: no preamble value
  out.push_back(0x02);  // IAFrameTag
  appendBytes(out, be32(elementBytes));
  return out;
}

TALVENBytes iabFrameUnit(std::span<const uint8_t> frameElement) {
  // The length covers the whole IAFrame element, its own ID and size fields included.
  TALVENBytes out = iabFrameUnitHeader(static_cast<uint32_t>(frameElement.size()));
  appendBytes(out, frameElement);
  return out;
}

TALVENBytes iabFrameHeader(int frameRateCode, uint32_t maxRendered, uint32_t subElementCount) {
  TALVENBitWriter bits;
  bits.write(1, 8);  // Version
  bits.write(0, 2);  // SampleRate: 48 kHz
  bits.write(1, 2);  // BitDepth: 24 bits
  bits.write(static_cast<uint64_t>(frameRateCode), 4);
  bits.writePlex(maxRendered, 8);
  bits.alignToByte();
  bits.writePlex(subElementCount, 8);
  bits.alignToByte();
  return bits.take();
}

TALVENBytes iabBedDefinition(uint32_t metaID, std::span<const TALVENIABBedChannel> channels) {
  TALVENBitWriter bits;
  bits.writePlex(metaID, 8);
  bits.write(0, 1);  // ConditionalBed
  bits.writePlex(channels.size(), 4);
  for (const TALVENIABBedChannel& channel : channels) {
    // IDs below 15 take 4 bits; 15 and above need the escape, so LFE2 (135) takes 12.
    bits.writePlex(static_cast<uint64_t>(channel.channelID), 4);
    bits.writePlex(channel.audioDataID, 8);
    writeGain(bits, channel.gain);
    bits.write(0, 1);  // ChannelDecorInfoExists
  }
  bits.write(0x180, 10);
  writeDefinitionTail(bits);
  return bits.take();
}

TALVENBytes iabObjectDefinition(uint32_t metaID, uint32_t audioDataID, std::span<const TALVENIABPosition> positions,
                                std::span<const float> gains) {
  TALVENBitWriter bits;
  bits.writePlex(metaID, 8);
  bits.writePlex(audioDataID, 8);
  bits.write(0, 1);  // ConditionalObject
  bits.write(0, 1);
  // The number of sub-blocks is not written, so the caller must pass as many positions as the
  // frame rate calls for; writeIAB takes 8 or 4 from its frame shape.
  for (size_t k = 0; k < positions.size(); ++k) {
    if (k > 0) bits.write(1, 1);  // PanInfoExists: the first sub-block always has it
    writeGain(bits, gains[k]);
    bits.write(0b001, 3);
    bits.write(iabPosCode(positions[k].x), 16);
    bits.write(iabPosCode(positions[k].y), 16);
    bits.write(iabPosCode(positions[k].z), 16);
    bits.write(0, 1);  // ObjectSnap
    bits.write(0, 1);  // ObjectZoneControl
    bits.write(1, 2);  // ObjectSpreadMode: no spread value follows
    bits.write(0, 4);
    bits.write(0, 2);  // ObjectDecorCoefPrefix
  }
  writeDefinitionTail(bits);
  return bits.take();
}

TALVENBytes iabAudioDataPCM(uint32_t audioDataID, std::span<const float> samples) {
  TALVENBytes out;
  appendAudioDataPCM(out, audioDataID, samples);
  return out;
}

void appendIABAudioDataPCMElement(TALVENBytes& out, uint32_t audioDataID, std::span<const float> samples) {
  // The size is computed before the payload exists and must match what appendAudioDataPCM writes:
  // ID 1 with 2000 samples is 1 + 6000 = 6001 bytes.
  appendBytes(out, iabElementHeader(kIABAudioDataPCMID, plex8Bytes(audioDataID) + 3 * samples.size()));
  appendAudioDataPCM(out, audioDataID, samples);
}
