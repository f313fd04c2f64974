/*
 * Walks the stream one frame unit at a time: a tagged preamble is stepped over, the tagged frame
 * is loaded into a reused buffer and its payload is cut into elements that go to a parser by their
 * identifier. Each element is parsed within its own bytes, so fields a parser leaves unread cannot
 * shift the next element. A malformed element of a handled kind fails the whole frame, while other
 * kinds are counted and passed over. A file must be open before frames are asked for, and the
 * position moves on only after a frame was parsed completely.
 */
#include "import/iab/iab_reader.h"

#include "import/iab/bit_reader.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr uint8_t kPreambleTag = 0x01;
constexpr uint8_t kIAFrameTag = 0x02;
constexpr size_t kFrameUnitTagBytes = 5;  // a tag and its 32-bit length

uint32_t readBE32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// A gain: 2-bit prefix, the 10-bit code when the prefix is above 1.
void readGain(TALVENBitReader& bits, uint32_t& prefix, uint32_t& code, float& gain) {
  // Prefixes 0 and 1 stand for full gain and silence and have no code in the stream; reading one
  // regardless would shift every later field.
  prefix = bits.read(2);
  code = prefix > 1 ? bits.read(10) : 0;
  gain = iabGainValue(prefix, code);
}

void readPanBlock(TALVENBitReader& bits, TALVENIABPanBlock& block) {
  readGain(bits, block.gainPrefix, block.gainCode, block.gain);
  // Reserved bits are read and dropped to keep the cursor in step.
  bits.read(3);  // reserved
  block.posX = bits.read(16);
  block.posY = bits.read(16);
  block.posZ = bits.read(16);
  block.position = {iabPosValue(block.posX), iabPosValue(block.posY), iabPosValue(block.posZ)};
  block.snap = bits.readFlag();
  if (block.snap) {
    block.snapToleranceExists = bits.readFlag();
    if (block.snapToleranceExists) block.snapTolerance = bits.read(12);
    bits.read(1);  // reserved
  }
  block.zoneControl = bits.readFlag();
  if (block.zoneControl) {
    // The size of zoneGains sets how many gains are taken from the stream, so changing it changes
    // the parsing.
    for (float& zoneGain : block.zoneGains) {
      uint32_t prefix = 0, code = 0;
      readGain(bits, prefix, code, zoneGain);
    }
  }
  block.spreadMode = bits.read(2);
  // The width depends on the mode: 8 bits, 12 bits or three times 12. Mode 1 has no spread field,
  // and the block keeps the values it came with.
  switch (block.spreadMode) {
    case 0: block.spread = bits.read(8); break;
    case 2: block.spread = bits.read(12); break;
    case 3:
      block.spreadX = bits.read(12);
      block.spreadY = bits.read(12);
      block.spreadZ = bits.read(12);
      break;
    default: break;
  }
  bits.read(4);  // reserved
  block.decorPrefix = bits.read(2);
  if (block.decorPrefix == 2) block.decorCoef = bits.read(8);
}

// An ObjectDefinition payload; false when it runs past its bytes. Fields after
// the sub-blocks (audio description, sub-elements) are not needed.
bool parseObject(std::span<const uint8_t> payload, int subBlocks, TALVENIABObjectDefinition& object) {
  TALVENBitReader bits(payload);
  object.metaID = bits.readPlex(8);
  object.audioDataID = bits.readPlex(8);
  object.conditional = bits.readFlag();
  if (object.conditional) object.useCase = bits.read(8);
  bits.read(1);  // reserved
  // There is one block per time slice of the frame, whether or not the stream repeats its data;
  // the extractor spaces its keys by this count.
  object.blocks.resize(static_cast<size_t>(subBlocks));
  for (size_t j = 0; j < object.blocks.size() && bits.ok(); ++j) {
    TALVENIABPanBlock& block = object.blocks[j];
    // The first block has no presence flag and is always read. A later block whose flag is 0
    // repeats the one before it, so flags 0, 0, 1 after the first block give three equal blocks
    // and then a new one.
    if (j > 0 && !bits.readFlag()) {
      block = object.blocks[j - 1];
      block.panInfoExists = false;
      continue;
    }
    readPanBlock(bits, block);
  }
  return bits.ok();
}

// A BedDefinition payload as far as its channel list; false when it runs
// past its bytes. Fields after the channels (remaps, descriptions, the
// sub-elements) are not needed.
bool parseBed(std::span<const uint8_t> payload, TALVENIABBedDefinition& bed) {
  TALVENBitReader bits(payload);
  bed.metaID = bits.readPlex(8);
  bed.conditional = bits.readFlag();
  if (bed.conditional) bed.useCase = bits.read(8);
  const uint32_t count = bits.readPlex(4);
  // The count is never used to reserve: a hostile count runs out of bytes.
  for (uint32_t i = 0; i < count && bits.ok(); ++i) {
    TALVENIABBedChannel channel;
    channel.channelID = static_cast<int>(bits.readPlex(4));
    channel.audioDataID = bits.readPlex(8);
    uint32_t prefix = 0, code = 0;
    readGain(bits, prefix, code, channel.gain);
    if (bits.readFlag()) {  // ChannelDecorInfoExists
      bits.read(4);  // reserved
      if (bits.read(2) == 2) bits.read(8);  // the decorrelation prefix and its coefficient
    }
    // A channel cut off midway holds zeros from the failed reads and is not kept.
    if (bits.ok()) bed.channels.push_back(channel);
  }
  return bits.ok();
}

// An AudioDataPCM payload: the ID, then samples of the frame's depth, least
// significant byte first.
bool parsePCM(std::span<const uint8_t> payload, uint32_t bitDepthCode, size_t maxSamples, TALVENIABAudioPCM& audio) {
  TALVENBitReader bits(payload);
  audio.audioDataID = bits.readPlex(8);
  bits.alignToByte();
  // Depth codes other than 0 (16 bits) and 1 (24 bits) fail the frame.
  if (!bits.ok() || bitDepthCode > 1) return false;
  const size_t bytesPerSample = bitDepthCode == 1 ? 3 : 2;
  const size_t bytes = bits.bytesLeft();
  // The sample count is not stored but follows from the bytes left: 6,000 bytes at 24 bits are
  // 2,000 samples, and 6,001 are refused.
  if (bytes % bytesPerSample != 0 || bytes / bytesPerSample > maxSamples) return false;
  audio.bytesPerSample = static_cast<uint32_t>(bytesPerSample);
  const uint8_t* p = payload.data() + bits.bytePosition();
  // Copied, because next() overwrites its buffer with the following frame.
  audio.data.assign(p, p + bytes);
  return true;
}

}  // namespace

float iabGainValue(uint32_t prefix, uint32_t code) {
  if (prefix == 0) return 1.0f;
  if (prefix == 1) return 0.0f;
  // 64 code steps halve the gain: code 64 gives 0.5, and the largest 10-bit code, 1023, about
  // 0.000015.
  return static_cast<float>(std::exp2(-static_cast<double>(code) / 64.0));
}

float iabPosValue(uint32_t code) { return static_cast<float>(std::clamp(code / 65535.0, 0.0, 1.0)); }

// Slower frames are cut finer, which keeps the update rate level: 24 fps with 8 blocks, 48 with 4
// and 96 with 2 all give 192 positions a second. For an unknown code the 0 makes parseIABFrame()
// skip objects.
int iabPanSubBlocks(uint32_t frameRateCode) {
  if (frameRateCode <= 2 || frameRateCode == 9) return 8;
  if (frameRateCode <= 5) return 4;
  if (frameRateCode <= 8) return 2;
  return 0;
}

// The longest frame at any listed rate, 48,000 · 1001 / 24,000 = 2,002 samples, doubled at 96 kHz.
// It is looser than iabFrameSamples(), which the extractor applies to the frame's own rate.
size_t iabMaxFrameSamples(uint32_t sampleRateCode) { return sampleRateCode == 1 ? 4004 : 2002; }

size_t iabFrameSamples(uint32_t sampleRateCode, uint32_t frameRateCode) {
  // Codes 0 to 9: 24, 25, 30, 48, 50, 60, 96, 100, 120 and 24000/1001 fps.
  constexpr size_t kAt48k[] = {2000, 1920, 1600, 1000, 960, 800, 500, 480, 400, 2002};
  // An unknown frame-rate code counts as 24 fps.
  const size_t samples = frameRateCode < std::size(kAt48k) ? kAt48k[frameRateCode] : kAt48k[0];
  return sampleRateCode == 1 ? 2 * samples : samples;
}

bool parseIABFrame(std::span<const uint8_t> payload, TALVENIABFrame& frame) {
  // Callers reuse one frame object, so the lists of the previous frame must go first.
  frame = {};
  TALVENBitReader bits(payload);
  frame.version = bits.read(8);
  frame.sampleRateCode = bits.read(2);
  frame.bitDepthCode = bits.read(2);
  frame.frameRateCode = bits.read(4);
  frame.maxRendered = bits.readPlex(8);
  bits.alignToByte();
  const uint32_t count = bits.readPlex(8);
  const size_t maxSamples = iabMaxFrameSamples(frame.sampleRateCode);
  const int subBlocks = iabPanSubBlocks(frame.frameRateCode);
  // The count is never used to reserve: a hostile count runs out of bytes.
  for (uint32_t i = 0; i < count; ++i) {
    bits.alignToByte();
    const uint32_t id = bits.readPlex(8);
    const uint32_t size = bits.readPlex(8);
    bits.alignToByte();
    if (!bits.ok() || size > bits.bytesLeft()) return false;
    const std::span<const uint8_t> element = payload.subspan(bits.bytePosition(), size);
    // The cursor passes the element before it is parsed, by its stated size and not by what the
    // parser consumes.
    bits.skipBytes(size);
    if (id == kIABBedDefinitionID) {
      if (!parseBed(element, frame.beds.emplace_back())) return false;
    } else if (id == kIABObjectDefinitionID && subBlocks > 0) {
      if (!parseObject(element, subBlocks, frame.objects.emplace_back())) return false;
    } else if (id == kIABAudioDataPCMID) {
      if (!parsePCM(element, frame.bitDepthCode, maxSamples, frame.pcm.emplace_back())) return false;
    } else if (id == kIABAudioDataDLCID) {
      // Only the identifier is read, so that the caller can report which audio was left out.
      TALVENBitReader dlc(element);
      const uint32_t audioDataID = dlc.readPlex(8);
      if (!dlc.ok()) return false;
      frame.dlcAudioDataIDs.push_back(audioDataID);
    } else {
      ++frame.skippedElements;
    }
  }
  return bits.ok();
}

bool TALVENIABReader::open(const std::filesystem::path& path) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  if (!file_ || fseeko(file_.get(), 0, SEEK_END) != 0) {
    file_.reset();
    return false;
  }
  const off_t end = ftello(file_.get());
  // An empty file, or one whose length cannot be told, counts as size 0, and next() reports the
  // end at once.
  size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
  position_ = 0;
  return fseeko(file_.get(), 0, SEEK_SET) == 0;
}

TALVENIABReader::Result TALVENIABReader::next(TALVENIABFrame& frame) {
  if (!file_) return Result::Error;
  if (position_ == size_) return Result::End;
  uint64_t at = position_;
  uint8_t tag[kFrameUnitTagBytes];
  // A tag with its length, then the length checked against the bytes left.
  const auto readTag = [&](uint8_t expected, uint32_t& length) {
    // Lengths are compared by subtraction, which cannot wrap because `at` never passes size_. The
    // seek also carries out the jump over the preamble's bytes.
    if (size_ - at < kFrameUnitTagBytes || fseeko(file_.get(), static_cast<off_t>(at), SEEK_SET) != 0 ||
        std::fread(tag, 1, kFrameUnitTagBytes, file_.get()) != kFrameUnitTagBytes || tag[0] != expected)
      return false;
    at += kFrameUnitTagBytes;
    length = readBE32(tag + 1);
    return length <= size_ - at;
  };
  uint32_t preambleLength = 0, frameLength = 0;
  if (!readTag(kPreambleTag, preambleLength)) return Result::Error;
  at += preambleLength;
  if (!readTag(kIAFrameTag, frameLength)) return Result::Error;
  // The length has been checked against the bytes left, so the buffer never grows beyond the
  // file's size.
  buffer_.resize(frameLength);
  if (std::fread(buffer_.data(), 1, frameLength, file_.get()) != frameLength) return Result::Error;

  TALVENBitReader bits(buffer_);
  const uint32_t id = bits.readPlex(8);
  const uint32_t size = bits.readPlex(8);
  bits.alignToByte();
  if (!bits.ok() || id != kIABFrameID || size > bits.bytesLeft()) return Result::Error;
  if (!parseIABFrame(std::span<const uint8_t>(buffer_).subspan(bits.bytePosition(), size), frame))
    return Result::Error;
  // Advances by the tagged length, so bytes after the inner element are passed over. After an
  // error the position stays, and another call tries the same unit again.
  position_ = at + frameLength;
  return Result::Frame;
}
