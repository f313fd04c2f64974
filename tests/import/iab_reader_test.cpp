// The immersive audio bitstream reader: frames built with the writer's own
// element builders read back field for field; sub-block fields the writer
// never sets, DLC audio and unknown elements written bit by bit here; broken
// and hostile files end in an error without large allocations.
#include "formats/iab/bit_writer.h"
#include "formats/iab/iab_elements.h"
#include "iab_fixtures.h"
#include "import/iab/bit_reader.h"
#include "import/iab/iab_reader.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

namespace iab_reader_test {

using namespace iab_test;

namespace {

struct ReadBack {
  std::vector<TALVENIABFrame> frames;
  TALVENIABReader::Result last = TALVENIABReader::Result::Error;
};

ReadBack readAll(const std::string& path) {
  ReadBack out;
  TALVENIABReader reader;
  if (!reader.open(path)) return out;
  TALVENIABFrame frame;
  while ((out.last = reader.next(frame)) == TALVENIABReader::Result::Frame) out.frames.push_back(frame);
  return out;
}

}  // namespace

TEST(IABBitReader, FieldsPlexAndEnd) {
  TALVENBitWriter w;
  w.write(0b101, 3);
  w.writePlex(14, 4);
  w.writePlex(15, 4);
  w.writePlex(254, 8);
  w.writePlex(255, 8);
  w.writePlex(65535, 8);
  w.writePlex(0x80000000u, 8);
  w.alignToByte();
  TALVENBitReader r(w.data());
  EXPECT_EQ(r.read(3), 0b101u);
  EXPECT_EQ(r.readPlex(4), 14u);
  EXPECT_EQ(r.readPlex(4), 15u);
  EXPECT_EQ(r.readPlex(8), 254u);
  EXPECT_EQ(r.readPlex(8), 255u);
  EXPECT_EQ(r.readPlex(8), 65535u);
  EXPECT_EQ(r.readPlex(8), 0x80000000u);
  r.alignToByte();
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.bytesLeft(), 0u);
  EXPECT_EQ(r.read(1), 0u);  // past the end: 0, and failed from then on
  EXPECT_FALSE(r.ok());
  TALVENBitReader s(w.data());
  EXPECT_FALSE(s.skipBytes(w.data().size() + 1));
  EXPECT_FALSE(s.ok());
}

TEST(IABReader, WriterFramesReadBack) {
  // Per frame rate code: a bed channel, two objects with moving positions and
  // gains, and their PCM; two frames each.
  const std::array<std::tuple<int, int, int>, 3> shapes{{{0, 2000, 8}, {3, 1000, 4}, {5, 800, 4}}};
  for (const auto& [code, samples, subBlocks] : shapes) {
    SCOPED_TRACE(code);
    TALVENBytes file;
    std::vector<std::vector<TALVENIABPosition>> positions;
    std::vector<std::vector<float>> gains;
    for (int f = 0; f < 2; ++f) {
      std::vector<TALVENIABPosition> p(static_cast<size_t>(subBlocks));
      std::vector<float> g(static_cast<size_t>(subBlocks));
      for (size_t k = 0; k < p.size(); ++k) {
        p[k] = {0.1f * static_cast<float>(k) / 2 + 0.01f * static_cast<float>(f), 0.9f - 0.05f * static_cast<float>(k),
                0.3f};
        g[k] = k == 0 ? 1.0f : k == 1 ? 0.0f : 0.5f / static_cast<float>(k);
      }
      positions.push_back(p);
      gains.push_back(g);
      std::vector<float> audio(static_cast<size_t>(samples));
      for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<float>(static_cast<int>(i) - 1000 + f) / 8388608.0f;
      audio[0] = -0.5f;
      const TALVENIABBedChannel bed[] = {{2, 1, 1.0f}};
      TALVENBytes pcm1, pcm2, pcm3;
      appendIABAudioDataPCMElement(pcm1, 1, audio);
      appendIABAudioDataPCMElement(pcm2, 2, audio);
      appendIABAudioDataPCMElement(pcm3, 300, audio);
      appendBytes(file, frameUnit(iabFrameHeader(code, 3, 6),
                                  {iabElement(kIABBedDefinitionID, iabBedDefinition(1, bed)),
                                   iabElement(kIABObjectDefinitionID, iabObjectDefinition(2, 2, p, g)),
                                   iabElement(kIABObjectDefinitionID, iabObjectDefinition(3, 300, p, g)), pcm1, pcm2,
                                   pcm3}));
    }
    const ReadBack back = readAll(writeFile("writer.iab", file));
    EXPECT_EQ(back.last, TALVENIABReader::Result::End);
    ASSERT_EQ(back.frames.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
      const TALVENIABFrame& frame = back.frames[f];
      EXPECT_EQ(frame.version, 1u);
      EXPECT_EQ(frame.sampleRateCode, 0u);
      EXPECT_EQ(frame.bitDepthCode, 1u);
      EXPECT_EQ(frame.frameRateCode, static_cast<uint32_t>(code));
      EXPECT_EQ(frame.maxRendered, 3u);
      EXPECT_EQ(frame.skippedElements, 0u);
      ASSERT_EQ(frame.beds.size(), 1u);
      ASSERT_EQ(frame.beds[0].channels.size(), 1u);
      EXPECT_EQ(frame.beds[0].metaID, 1u);
      EXPECT_EQ(frame.beds[0].channels[0].channelID, 2);
      EXPECT_EQ(frame.beds[0].channels[0].audioDataID, 1u);
      EXPECT_EQ(frame.beds[0].channels[0].gain, 1.0f);
      ASSERT_EQ(frame.objects.size(), 2u);
      EXPECT_EQ(frame.objects[0].metaID, 2u);
      EXPECT_EQ(frame.objects[1].audioDataID, 300u);
      ASSERT_EQ(frame.objects[1].blocks.size(), static_cast<size_t>(subBlocks));
      for (size_t k = 0; k < frame.objects[1].blocks.size(); ++k) {
        const TALVENIABPanBlock& b = frame.objects[1].blocks[k];
        EXPECT_NEAR(b.position.x, positions[f][k].x, 1.0 / 65535);
        EXPECT_NEAR(b.position.y, positions[f][k].y, 1.0 / 65535);
        EXPECT_NEAR(b.position.z, positions[f][k].z, 1.0 / 65535);
        const float step = std::exp2(1.0f / 128);  // half a code step either way
        if (gains[f][k] == 0.0f)
          EXPECT_EQ(b.gain, 0.0f);
        else
          EXPECT_TRUE(b.gain <= gains[f][k] * step && b.gain >= gains[f][k] / step) << b.gain;
        EXPECT_FALSE(b.snap);
        EXPECT_FALSE(b.zoneControl);
        EXPECT_EQ(b.spreadMode, 1u);
      }
      ASSERT_EQ(frame.pcm.size(), 3u);
      EXPECT_EQ(frame.pcm[2].audioDataID, 300u);
      ASSERT_EQ(frame.pcm[2].sampleCount(), static_cast<size_t>(samples));
      EXPECT_EQ(frame.pcm[2].sample(0), int32_t{-4194304} * 256);
      EXPECT_EQ(frame.pcm[2].sample(1), (-999 + static_cast<int32_t>(f)) * 256);
      EXPECT_EQ(frame.pcm[2].sample(700), (-300 + static_cast<int32_t>(f)) * 256);
    }
  }
}

TEST(IABReader, EveryPanFieldDLCAndUnknownElements) {
  // An object at 96 kHz, frame-rate code 7 (two sub-blocks): the first with
  // conditional use case, snap with tolerance, zone gains, spread mode 3 and a
  // decorrelation coefficient; the second without pan information of its own.
  TALVENBitWriter o;
  o.writePlex(9, 8);
  o.writePlex(1000, 8);
  o.write(1, 1);  // ConditionalObject
  o.write(0x42, 8);
  o.write(0, 1);
  o.write(2, 2);  // gain code 64: 0.5
  o.write(64, 10);
  o.write(0b001, 3);
  o.write(65535, 16);  // X, Y and Z coded alike: right, front, top
  o.write(0, 16);
  o.write(65535, 16);
  o.write(1, 1);  // snap
  o.write(1, 1);
  o.write(0xABC, 12);
  o.write(0, 1);
  o.write(1, 1);  // zone gains: unity, silence, code 128, then unity
  o.write(0, 2);
  o.write(1, 2);
  o.write(2, 2);
  o.write(128, 10);
  for (int z = 3; z < 9; ++z) o.write(0, 2);
  o.write(3, 2);  // spread 3D
  o.write(0x123, 12);
  o.write(0x456, 12);
  o.write(0x789, 12);
  o.write(0, 4);
  o.write(2, 2);  // decorrelation coefficient follows
  o.write(0x5A, 8);
  o.write(0, 1);  // second sub-block: no pan information
  o.alignToByte();
  o.write(0, 8);
  o.writePlex(0, 8);
  TALVENBitWriter dlc;
  dlc.writePlex(77, 8);
  dlc.write(0xFFFF, 16);  // coded audio, opaque here
  const TALVENBytes unknown{1, 2, 3, 4, 5};
  TALVENBitWriter h;
  h.write(1, 8);
  h.write(1, 2);  // 96 kHz
  h.write(1, 2);
  h.write(7, 4);
  h.writePlex(1, 8);
  h.writePlex(3, 8);
  const TALVENBytes file = frameUnit(h.data(), {iabElement(kIABObjectDefinitionID, o.data()),
                                                iabElement(kIABAudioDataDLCID, dlc.data()), iabElement(0x123, unknown)});
  const ReadBack back = readAll(writeFile("fields.iab", file));
  EXPECT_EQ(back.last, TALVENIABReader::Result::End);
  ASSERT_EQ(back.frames.size(), 1u);
  const TALVENIABFrame& frame = back.frames[0];
  EXPECT_EQ(frame.sampleRateCode, 1u);
  EXPECT_EQ(frame.frameRateCode, 7u);
  EXPECT_EQ(frame.skippedElements, 1u);
  EXPECT_EQ(frame.dlcAudioDataIDs, std::vector<uint32_t>{77});
  ASSERT_EQ(frame.objects.size(), 1u);
  const TALVENIABObjectDefinition& object = frame.objects[0];
  EXPECT_EQ(object.metaID, 9u);
  EXPECT_EQ(object.audioDataID, 1000u);
  EXPECT_TRUE(object.conditional);
  EXPECT_EQ(object.useCase, 0x42u);
  ASSERT_EQ(object.blocks.size(), 2u);
  const TALVENIABPanBlock& b = object.blocks[0];
  EXPECT_TRUE(b.panInfoExists);
  EXPECT_EQ(b.gain, 0.5f);
  EXPECT_EQ(b.position.x, 1.0f);
  EXPECT_EQ(b.position.y, 0.0f);
  EXPECT_EQ(b.position.z, 1.0f);
  EXPECT_TRUE(b.snap && b.snapToleranceExists);
  EXPECT_EQ(b.snapTolerance, 0xABCu);
  EXPECT_TRUE(b.zoneControl);
  EXPECT_EQ(b.zoneGains[0], 1.0f);
  EXPECT_EQ(b.zoneGains[1], 0.0f);
  EXPECT_EQ(b.zoneGains[2], 0.25f);
  EXPECT_EQ(b.zoneGains[8], 1.0f);
  EXPECT_EQ(b.spreadMode, 3u);
  EXPECT_EQ(b.spreadX, 0x123u);
  EXPECT_EQ(b.spreadY, 0x456u);
  EXPECT_EQ(b.spreadZ, 0x789u);
  EXPECT_EQ(b.decorPrefix, 2u);
  EXPECT_EQ(b.decorCoef, 0x5Au);
  const TALVENIABPanBlock& c = object.blocks[1];
  EXPECT_FALSE(c.panInfoExists);
  EXPECT_EQ(c.gain, 0.5f);
  EXPECT_EQ(c.position.x, 1.0f);
  EXPECT_EQ(c.spreadX, 0x123u);
}

TEST(IABReader, BrokenAndHostileInput) {
  std::vector<float> audio(2000, 0.25f);
  TALVENBytes pcm;
  appendIABAudioDataPCMElement(pcm, 1, audio);
  const TALVENBytes good = frameUnit(iabFrameHeader(0, 1, 1), {pcm});
  const auto framesOf = [](const TALVENBytes& bytes) { return readAll(writeFile("hostile.iab", bytes)); };

  // A text file; an empty file; a missing file.
  const std::string text = "just some text, not a bitstream\n";
  ReadBack back = framesOf(TALVENBytes(text.begin(), text.end()));
  EXPECT_TRUE(back.frames.empty());
  EXPECT_EQ(back.last, TALVENIABReader::Result::Error);
  back = framesOf({});
  EXPECT_EQ(back.last, TALVENIABReader::Result::End);
  TALVENIABReader missing;
  EXPECT_FALSE(missing.open(testenv::scratchFolder("iab_reader") + "/none.iab"));

  // A good frame, then one cut short: the first is read, the second is an error.
  TALVENBytes cut = good;
  appendBytes(cut, std::span<const uint8_t>(good).first(good.size() - 7));
  back = framesOf(cut);
  EXPECT_EQ(back.frames.size(), 1u);
  EXPECT_EQ(back.last, TALVENIABReader::Result::Error);

  // Lengths past the end: the frame unit's, the IAFrame element's, a
  // sub-element's; a Plex(32) sub-element count of 2^31.
  TALVENBytes longUnit = good;
  longUnit[6] = 0x7F;
  TALVENBitWriter h;
  h.write(1, 8);
  h.write(0, 2);
  h.write(1, 2);
  h.write(0, 4);
  h.writePlex(1, 8);
  h.writePlex(0x80000000u, 8);
  TALVENBytes pastSub = iabElementHeader(kIABAudioDataPCMID, 0x7FFFFFFF);
  pastSub.push_back(1);
  for (const TALVENBytes& bytes : {longUnit,
                                   iabFrameUnit(iabElementHeader(kIABFrameID, 0xFFFFFF)),
                                   frameUnit(iabFrameHeader(0, 1, 1), {pastSub}),
                                   frameUnit(h.data(), {pcm, pcm})}) {
    back = framesOf(bytes);
    EXPECT_TRUE(back.frames.empty());
    EXPECT_EQ(back.last, TALVENIABReader::Result::Error);
  }

  // A PCM element longer than any frame, and one not a whole number of samples.
  std::vector<float> tooLong(2003, 0.0f);
  TALVENBytes longPCM;
  appendIABAudioDataPCMElement(longPCM, 1, tooLong);
  TALVENBytes ragged = iabElement(kIABAudioDataPCMID, TALVENBytes{1, 0, 0, 0, 0});
  for (const TALVENBytes& element : {longPCM, ragged}) {
    EXPECT_EQ(framesOf(frameUnit(iabFrameHeader(0, 1, 1), {element})).last, TALVENIABReader::Result::Error);
  }

  // Seeded mutations of a two-frame file never crash and never read a frame
  // holding more than the file could.
  TALVENBytes two = good;
  appendBytes(two, good);
  std::mt19937 random(2098);
  for (int round = 0; round < 300; ++round) {
    TALVENBytes mutated = two;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int c = 0; c < changes; ++c) mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
    if (random() % 4 == 0) mutated.resize(random() % mutated.size());
    back = framesOf(mutated);
    EXPECT_LE(back.frames.size(), 2u);
    for (const TALVENIABFrame& frame : back.frames)
      for (const TALVENIABAudioPCM& a : frame.pcm) EXPECT_LE(a.sampleCount() * 3, mutated.size());
  }
}

}  // namespace iab_reader_test
