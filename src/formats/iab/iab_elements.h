#pragma once
// The elements of an immersive audio bitstream (SMPTE ST 2098-2) as this
// system writes them: 48 kHz, 24-bit PCM, one bed definition, objects with a
// position and gain per pan sub-block, one PCM element per channel. Each
// builder returns whole bytes. Plain functions; any thread.
#include "formats/render/riff.h"

#include <cstdint>
#include <span>
#include <string_view>

// Element IDs.
inline constexpr uint32_t kIABFrameID = 0x08;
inline constexpr uint32_t kIABBedDefinitionID = 0x10;
inline constexpr uint32_t kIABObjectDefinitionID = 0x40;
inline constexpr uint32_t kIABAudioDataPCMID = 0x400;

// The gain code that stands for silence; 0 is unity.
inline constexpr int kIABGainSilence = 1023;

// The gain code of a linear gain, the coded gain being 2^(−code / 64):
// kIABGainSilence at or below 0.00001 and for a NaN, 0 at or above 1.0, else
// −64·log2(g) rounded half away from zero and held in 0 … 1022.
int iabGainCode(float gain);

// The bitstream's ChannelID of a bed speaker label (exact, case-sensitive);
// −1 for a label it has no channel for.
int iabChannelCode(std::string_view label);
// The label of a ChannelID; empty for a code without one.
std::string_view iabChannelLabel(int code);

// A position in the bitstream's unit cube: X 0 left … 1 right, Y 0 front … 1
// rear, Z 0 ear level … 1 top.
struct TALVENIABPosition {
  float x = 0, y = 0, z = 0;
};
// A position on the axes of the scene's unit cube (x −1 left … 1 right, y up,
// z 1 front … −1 rear) in the bitstream's cube, each coordinate held in 0 … 1
// (a NaN gives 0).
TALVENIABPosition iabPosition(float x, float y, float z);
// The 16-bit field of a cube coordinate, ObjectPosX, ObjectPosY and ObjectPosZ
// alike as ST 2098-2 codes them: the coordinate × 65535, rounded half away from
// zero (0 is 0, 65535 is 1).
uint16_t iabPosCode(float value);

// An element: Plex(8) ElementID, Plex(8) payload size, the payload.
TALVENBytes iabElement(uint32_t elementID, std::span<const uint8_t> payload);
// The part of an element before its payload of `payloadBytes` bytes.
TALVENBytes iabElementHeader(uint32_t elementID, uint64_t payloadBytes);
// A frame unit: the empty preamble (0x01, length 0), 0x02 and the IAFrame
// element's big-endian length, then the element.
TALVENBytes iabFrameUnit(std::span<const uint8_t> frameElement);
// The 10 bytes of a frame unit before an IAFrame element of `elementBytes` bytes.
TALVENBytes iabFrameUnitHeader(uint32_t elementBytes);

// The header of an IAFrame payload: version 1, 48 kHz, 24 bits, the frame
// rate's code, MaxRendered and SubElementCount.
TALVENBytes iabFrameHeader(int frameRateCode, uint32_t maxRendered, uint32_t subElementCount);

struct TALVENIABBedChannel {
  int channelID = 0;         // iabChannelCode of its label
  uint32_t audioDataID = 0;  // its AudioDataPCM element
  float gain = 1.0f;         // linear
};
// A BedDefinition payload: no condition, the channels with their gains, no
// decorrelation, no description, no sub-elements.
TALVENBytes iabBedDefinition(uint32_t metaID, std::span<const TALVENIABBedChannel> channels);

// An ObjectDefinition payload: one pan sub-block per position (cube
// coordinates) with the gain of the same index; no snap, zone, spread value or
// decorrelation. `gains` holds at least as many entries as `positions`.
TALVENBytes iabObjectDefinition(uint32_t metaID, uint32_t audioDataID, std::span<const TALVENIABPosition> positions,
                                std::span<const float> gains);

// An AudioDataPCM payload: the ID, then each sample as 24 bits, least
// significant byte first, by the rule of the 24-bit WAVE writer.
TALVENBytes iabAudioDataPCM(uint32_t audioDataID, std::span<const float> samples);
// The whole AudioDataPCM element of those samples, appended to `out` (a frame
// being assembled) without a buffer of its own.
void appendIABAudioDataPCMElement(TALVENBytes& out, uint32_t audioDataID, std::span<const float> samples);
