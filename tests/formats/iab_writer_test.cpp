// The immersive audio bitstream writer: the bit packer and the element
// builders against bytes worked out by hand, whole files walked by an
// independent Python reader that compares their PCM with sox's decoding of the
// sources; refusals, failures and cancels.
#include "core/jobs.h"
#include "formats/iab/bit_writer.h"
#include "formats/iab/iab_elements.h"
#include "formats/iab/iab_writer.h"
#include "formats_fixtures.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include "support/test_env.h"

namespace iab_writer_test {

using namespace fmt_test;

namespace {

std::string hex(std::span<const uint8_t> bytes) {
  std::string out;
  char digits[4];
  for (const uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%s%02X", out.empty() ? "" : " ", b);
    out += digits;
  }
  return out;
}

// Bytes of a bit string written out by hand ('0' and '1'; anything else is
// spacing), zero bits up to the last byte's end.
TALVENBytes bitsOf(const std::string& text) {
  TALVENBytes out;
  int pending = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') continue;
    if (pending == 0) out.push_back(0);
    out.back() = static_cast<uint8_t>(out.back() | ((c == '1') << (7 - pending)));
    pending = (pending + 1) % 8;
  }
  return out;
}

// The walker's reading of a file; its argument list compares channels with sources.
nlohmann::json walk(const std::string& path, const std::string& compare = "") {
  std::string out;
  EXPECT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/formats/iab_walk.py"), "'" + path + "' " + compare, &out),
            0)
      << out;
  try {
    return nlohmann::json::parse(out);
  } catch (const std::exception&) {
    ADD_FAILURE() << out;
    return {};
  }
}

// One ID=WAV:CHANNEL:OFFSET argument of the walker (a negative offset skips source frames).
std::string compared(int audioDataID, const std::string& wav, int channel, int offset) {
  return std::to_string(audioDataID) + "='" + wav + "':" + std::to_string(channel) + ":" + std::to_string(offset) + " ";
}

// Exact 24-bit values: value(f) / 2^23.
std::vector<float> ramp(size_t frames, int from = 1) {
  std::vector<float> v(frames);
  for (size_t f = 0; f < frames; ++f) v[f] = static_cast<float>(from + static_cast<int>(f % 100000)) / 8388608.0f;
  return v;
}

TALVENNeutralElement objectAt(const std::string& id, const std::string& file, float x, float y, float z,
                              float gainDB = 0) {
  TALVENNeutralElement e = element(id, "object", file);
  e.trajectory = {{0, x, y, z, 0}};
  e.gainDB = gainDB;
  return e;
}

const float kHalfDB = 20.0f * std::log10(0.5f);

}  // namespace

TEST(IABBits, PlexAndAlignment) {
  struct Case {
    const char* what;
    std::function<void(TALVENBitWriter&)> write;
    std::string bytes;
  };
  const std::vector<Case> cases{
      {"Plex(8) of 0x400", [](auto& w) { w.writePlex(0x400, 8); }, "FF 04 00"},
      {"Plex(4) of 136: four one-bits, then 136 in 8", [](auto& w) { w.writePlex(136, 4), w.alignToByte(); }, "F8 80"},
      {"Plex(4) of 14 and of 15", [](auto& w) { w.writePlex(14, 4), w.writePlex(15, 4); }, "EF 0F"},
      {"Plex(8) of 254", [](auto& w) { w.writePlex(254, 8); }, "FE"},
      {"Plex(8) of 255", [](auto& w) { w.writePlex(255, 8); }, "FF 00 FF"},
      {"Plex(8) of 65,534", [](auto& w) { w.writePlex(65534, 8); }, "FF FF FE"},
      {"Plex(8) of 65,535", [](auto& w) { w.writePlex(65535, 8); }, "FF FF FF 00 00 FF FF"},
      {"7 bits, then alignment", [](auto& w) { w.write(0x55, 7), w.alignToByte(); }, "AA"},
      {"alignment on a boundary adds nothing", [](auto& w) { w.write(0xAB, 8), w.alignToByte(); }, "AB"},
      {"fields across bytes, most significant bit first",
       [](auto& w) { w.write(1, 3), w.write(0x1FF, 9), w.write(0, 4); }, "3F F0"},
      {"no bits", [](auto& w) { w.write(1, 0), w.write(1, -3); }, ""},
      {"bytes after a partial byte",
       [](auto& w) { w.write(1, 4), w.writeBytes(std::vector<uint8_t>{0xAB}), w.alignToByte(); }, "1A B0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TALVENBitWriter w;
    c.write(w);
    EXPECT_EQ(hex(w.data()), c.bytes);
  }
  EXPECT_EQ(hex(be32(0x01020304)), "01 02 03 04");
}

TEST(IABElements, CodesAndSmallElements) {
  for (const auto& [gain, code] : std::vector<std::pair<float, int>>{
           {1.0f, 0},
           {0.5f, 64},
           {0.00001f, kIABGainSilence},
           {0.0f, kIABGainSilence},
           {-0.5f, kIABGainSilence},
           {std::numeric_limits<float>::quiet_NaN(), kIABGainSilence},
           {1.5f, 0},
           {0.999f, 0},       // −64·log2 = 0.09: rounds to unity
           {0.25f, 128},
           {0.0000101f, 1022},  // −64·log2 = 1062: held at the largest code
       }) {
    SCOPED_TRACE(gain);
    EXPECT_EQ(iabGainCode(gain), code);
  }
  // The prefixes as written: 00 unity, 10 + code, 01 silence (bed channel fields after ID and AudioDataID).
  const std::vector<TALVENIABBedChannel> bed{{0, 1, 1.0f}, {4, 2, 0.5f}, {2, 3, 0.0f}, {13, 4, 0.999f}};
  EXPECT_EQ(iabBedDefinition(1, bed),
            bitsOf("00000001 0 0100"                        // MetaID 1, not conditional, 4 channels
                   "0000 00000001 00 0"                     // L, unity
                   "0100 00000010 10 0001000000 0"          // R, code 64
                   "0010 00000011 01 0"                     // C, silence
                   "1101 00000100 00 0"                     // LFE, 0.999 → unity
                   "0110000000"                             // the field after the list
                   "000 00000000 00000000"));               // alignment, no description, no sub-elements

  for (const auto& [label, code] : std::vector<std::pair<std::string, int>>{
           {"L", 0}, {"Lss", 5}, {"Ls", 6}, {"Rs", 10}, {"LFE", 13}, {"Ctf", 16}, {"Cts", 23}, {"LFE2", 135},
           {"Lw", 136}, {"Rw", 137}, {"l", -1}, {"Cs", -1}, {"", -1}, {"M+030", -1}}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(iabChannelCode(label), code);
  }
  EXPECT_EQ(hex(iabBedDefinition(1, std::vector<TALVENIABBedChannel>{{136, 1, 1.0f}})).substr(0, 8), "01 0F C4");

  struct Place {
    float x, y, z;
    uint16_t X, Y, Z;
  };
  // ST 2098-2 codes the three coordinates alike, 0 … 1 as 0 … 65535.
  for (const Place& p : std::vector<Place>{{-1, 0, 1, 0, 0, 0},
                                           {1, 1, -1, 65535, 65535, 65535},
                                           {0, -1, 0, 32768, 32768, 0},
                                           {3, 2, -5, 65535, 65535, 65535},
                                           {std::nanf(""), 0.5f, 1, 0, 0, 32768}}) {
    SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
    const TALVENIABPosition cube = iabPosition(p.x, p.y, p.z);
    EXPECT_EQ(iabPosCode(cube.x), p.X);
    EXPECT_EQ(iabPosCode(cube.y), p.Y);
    EXPECT_EQ(iabPosCode(cube.z), p.Z);
  }

  // Samples by the 24-bit rule, least significant byte first; a NaN is silence.
  const std::vector<float> samples{std::nanf(""), 1.5f, -3.0f, -1.0f / 8388608, 0.5f};
  EXPECT_EQ(hex(iabAudioDataPCM(7, samples)), "07 00 00 00 FF FF 7F 01 00 80 FF FF FF 00 00 40");
  EXPECT_EQ(hex(iabElement(kIABAudioDataPCMID, iabAudioDataPCM(7, samples))).substr(0, 17), "FF 04 00 10 07 00");
  EXPECT_EQ(hex(iabFrameUnit(std::vector<uint8_t>{0xAA})), "01 00 00 00 00 02 00 00 00 01 AA");
}

// A one-object frame at 24 fps, byte for byte: a static object at the front
// left corner of the project's room (−5, 0, 5) with gain 0.5 and 2,000 samples.
TEST(IABWriter, OneObjectFrameByHand) {
  const std::string dir = freshFolder("iab/one");
  const std::string source = dir + "/ramp.wav";
  testenv::writeFloatWav(source, {ramp(2000, -1000)});
  const std::string out = dir + "/one.iab";
  ASSERT_TRUE(writeIAB(sceneOf({objectAt("o", source, -5, 0, 5, kHalfDB)}, 1.0 / 24), out, 24));

  // Each pan sub-block: gain prefix 10 with code 64, 001, X 0, Y 0, Z 0 (the
  // cube's front left corner on the floor), no snap, no zone, spread mode 1,
  // four zero bits, decor prefix 0.
  const std::string subBlock =
      "10 0001000000 001 0000000000000000 0000000000000000 0000000000000000 0 0 01 0000 00 ";
  std::string object = "00000001 00000001 0 0 " + subBlock;  // MetaID 1, AudioDataID 1, not conditional
  for (int k = 1; k < 8; ++k) object += "1 " + subBlock;       // PanInfoExists from the second sub-block
  TALVENBytes definition = bitsOf(object);                    // 609 bits, aligned
  for (const uint8_t tail : {0, 0}) definition.push_back(tail);  // no description, no sub-elements
  ASSERT_EQ(definition.size(), 79u);

  TALVENBytes expected = {0x01, 0, 0, 0, 0, 0x02};
  appendBytes(expected, be32(1 + 3 + 6092));  // the IAFrame element: ID, Plex(8) size, payload
  appendBytes(expected, std::vector<uint8_t>{0x08, 0xFF, 0x17, 0xCC});  // size 6,092
  appendBytes(expected, std::vector<uint8_t>{0x01, 0x10, 0x01, 0x02});  // v1, 48 kHz, 24 bits, 24 fps; 1; 2
  appendBytes(expected, std::vector<uint8_t>{0x40, 79});
  appendBytes(expected, definition);
  appendBytes(expected, std::vector<uint8_t>{0xFF, 0x04, 0x00, 0xFF, 0x17, 0x71, 0x01});  // 0x400, 6,001 bytes, ID 1
  for (int v = -1000; v < 1000; ++v)
    for (const int shift : {0, 8, 16}) expected.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
  const std::string bytes = readFile(out);
  ASSERT_EQ(bytes.size(), expected.size());
  EXPECT_EQ(hex(TALVENBytes(bytes.begin(), bytes.end())), hex(expected));
}

// A 7.1.4 bed and three objects; objects only; a bed channel the bitstream has
// no ChannelID for; every frame rate; 128 channels. Walked, PCM compared.
TEST(IABWriter, ScenesWalked) {
  LogCapture log;
  const std::string dir = freshFolder("iab/scenes");
  const std::vector<std::string> k714{"L", "R", "C", "LFE", "Ls", "Rs", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};
  std::vector<std::vector<float>> bedPlanes;
  for (int c = 0; c < 12; ++c) bedPlanes.push_back(ramp(5000, 1000 * c - 6000));
  const std::string bedFile = dir + "/bed.wav";
  testenv::writeFloatWav(bedFile, bedPlanes);
  const std::string mono = dir + "/mono.wav";
  testenv::writeFloatWav(mono, {ramp(4500, -2000)});
  {
    SCOPED_TRACE("7.1.4 bed and three objects");
    const std::string out = dir + "/bed.iab";
    // Objects at the room's corners and below its centre.
    ASSERT_TRUE(writeIAB(sceneOf({bedOf("bed", bedFile, k714), objectAt("a", mono, -5, 0, 5),
                                  objectAt("b", mono, 5, 5, -5, kHalfDB), objectAt("c", mono, 0, -5, 0, -200)},
                                 5000 / 48000.0),
                         out, 24));
    const auto w = walk(out, compared(1, bedFile, 0, 0) + compared(12, bedFile, 11, 0) + compared(15, mono, 0, 0));
    EXPECT_EQ(w["frames"], 3);  // 5,000 samples
    const auto& first = w["first"];
    EXPECT_EQ(first["version"], 1);
    EXPECT_EQ(first["bitDepth"], 1);
    EXPECT_EQ(first["maxRendered"], 15);
    EXPECT_EQ(first["subElementCount"], 19);
    const auto& elements = first["elements"];
    ASSERT_EQ(elements.size(), 19u);
    EXPECT_EQ(elements[0]["id"], 0x10);
    EXPECT_EQ(elements[0]["metaID"], 1);
    EXPECT_EQ(elements[0]["channelCount"], 12);
    EXPECT_EQ(elements[0]["tail"], 0x180);
    std::vector<int> ids, audioIDs;
    for (const auto& channel : elements[0]["channels"]) {
      ids.push_back(channel["channelID"]);
      audioIDs.push_back(channel["audioDataID"]);
      EXPECT_EQ(channel["gain"], "unity");
    }
    EXPECT_EQ(ids, (std::vector<int>{0, 4, 2, 13, 6, 10, 7, 8, 14, 15, 17, 18}));
    EXPECT_EQ(audioIDs, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    const std::vector<std::vector<int>> places{{0, 0, 0}, {65535, 65535, 65535}, {32768, 32768, 0}};
    const std::vector<nlohmann::json> gains{"unity", 64, "silence"};
    for (int o = 0; o < 3; ++o) {
      SCOPED_TRACE(o);
      const auto& object = elements[static_cast<size_t>(1 + o)];
      EXPECT_EQ(object["id"], 0x40);
      EXPECT_EQ(object["metaID"], 2 + o);
      EXPECT_EQ(object["audioDataID"], 13 + o);
      EXPECT_EQ(object["pos"], places[static_cast<size_t>(o)]);
      EXPECT_EQ(object["gain"], gains[static_cast<size_t>(o)]);
    }
    for (int a = 0; a < 15; ++a) {
      EXPECT_EQ(elements[static_cast<size_t>(4 + a)]["id"], 0x400);
      EXPECT_EQ(elements[static_cast<size_t>(4 + a)]["audioDataID"], a + 1);
    }
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAB: 12 Bett-Kanäle, 3 Objekte"));
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAB: bed.iab — 12 Bett + 3 Objekte, 3 Frames @ 24 fps, 0.1s"));
  }
  {
    SCOPED_TRACE("a bed labelled with ADM codes, as an ADM file reads: the bed definition");
    const std::string out = dir + "/codes.iab";
    ASSERT_TRUE(writeIAB(sceneOf({bedOf("pair", bedFile, {"M+030", "M-030"})}, 0.01), out, 24));
    const auto w = walk(out, compared(1, bedFile, 0, 0));
    const auto& elements = w["first"]["elements"];
    ASSERT_GE(elements.size(), 1u);
    EXPECT_EQ(elements[0]["id"], 0x10);
    std::vector<int> ids;
    for (const auto& channel : elements[0]["channels"]) ids.push_back(channel["channelID"]);
    EXPECT_EQ(ids, (std::vector<int>{0, 4}));
  }
  {
    SCOPED_TRACE("objects only, and a bed channel without a ChannelID as an object at its bed position");
    const std::string out = dir + "/objects.iab";
    ASSERT_TRUE(writeIAB(
        sceneOf({objectAt("a", mono, 0, 0, 1), bedOf("cs", mono, {"Cs"}), objectAt("b", mono, 0, 0, 0)}), out, 48));
    const auto w = walk(out, compared(2, mono, 0, 0));
    const auto& elements = w["first"]["elements"];
    EXPECT_EQ(w["first"]["subElementCount"], 6);
    EXPECT_EQ(w["first"]["frameRate"], 3);
    ASSERT_EQ(elements.size(), 6u);
    for (int o = 0; o < 3; ++o) {
      EXPECT_EQ(elements[static_cast<size_t>(o)]["id"], 0x40);
      EXPECT_EQ(elements[static_cast<size_t>(o)]["metaID"], 1 + o);
    }
    EXPECT_EQ(elements[1]["pos"], (std::vector<int>{32768, 65535, 0}));  // straight behind, at the speaker
    EXPECT_TRUE(log.has(TALVENLogLevel::info, "IAB: 0 Bett-Kanäle, 3 Objekte"));
  }
  {
    SCOPED_TRACE("every frame rate: its code, samples per frame and pan sub-blocks");
    struct Rate {
      int fps, code, samples, subBlocks;
    };
    for (const Rate& r : std::vector<Rate>{{24, 0, 2000, 8}, {25, 1, 1920, 8}, {30, 2, 1600, 8},
                                           {48, 3, 1000, 4}, {50, 4, 960, 4}, {60, 5, 800, 4}}) {
      SCOPED_TRACE(r.fps);
      const std::string out = dir + "/rate.iab";
      std::vector<double> progress;
      ASSERT_TRUE(writeIAB(sceneOf({objectAt("a", mono, 0, 0, 1)}, 0.1), out, r.fps,
                           [&](double share) { progress.push_back(share); }));
      const auto w = walk(out, compared(1, mono, 0, 0));
      const int frames = static_cast<int>(std::ceil(4800.0 / r.samples - 1e-9));
      EXPECT_EQ(w["frames"], frames);
      EXPECT_EQ(w["first"]["frameRate"], r.code);
      const auto& elements = w["first"]["elements"];
      EXPECT_EQ(elements[1]["size"], 1 + 3 * r.samples);
      // Object: 18 bits of IDs and flags, 63 per unity-gain sub-block and one more from the second, aligned, 2 bytes.
      EXPECT_EQ(elements[0]["size"], (18 + 63 * r.subBlocks + (r.subBlocks - 1) + 7) / 8 + 2);
      ASSERT_EQ(progress.size(), static_cast<size_t>(frames));
      EXPECT_DOUBLE_EQ(progress.front(), 1.0 / frames);
      EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }
  }
  {
    SCOPED_TRACE("128 channels are written");
    std::vector<std::vector<float>> planes;
    for (int c = 0; c < 128; ++c) planes.push_back(ramp(300, 100 * c));
    const std::string wide = dir + "/wide.wav";
    testenv::writeFloatWav(wide, planes);
    TALVENNeutralElement all = element("all", "object", wide, 128);
    const std::string out = dir + "/wide.iab";
    ASSERT_TRUE(writeIAB(sceneOf({all}), out, 60));
    const auto w = walk(out, compared(128, wide, 127, 0) + compared(1, wide, 0, 0));
    EXPECT_EQ(w["first"]["maxRendered"], 128);
    EXPECT_EQ(w["first"]["subElementCount"], 256);
  }
}

// Clip timing against the frame grid, and the length in frames.
TEST(IABWriter, TimingAndLength) {
  const std::string dir = freshFolder("iab/timing");
  const std::string source = dir + "/ramp.wav";
  testenv::writeFloatWav(source, {ramp(72000)});
  {
    SCOPED_TRACE("10.01 s at 24 fps is 241 frames; samples past the clip are 0");
    TALVENNeutralElement e = objectAt("o", source, 0, 0, 1);
    e.audio.clipLen = 0.5;
    const std::string out = dir + "/long.iab";
    ASSERT_TRUE(writeIAB(sceneOf({e}, 10.01), out, 24));
    EXPECT_EQ(walk(out)["frames"], 241);
    // The walker compares the whole stream: the first 24,000 samples, then silence.
    std::vector<float> half = ramp(24000);
    const std::string halfFile = dir + "/half.wav";
    testenv::writeFloatWav(halfFile, {half});
    walk(out, compared(1, halfFile, 0, 0));
  }
  {
    SCOPED_TRACE("startOffset 0.05 s: frame 0 silent, frame 1 from index 400");
    TALVENNeutralElement e = objectAt("o", source, 0, 0, 1);
    e.audio.startOffset = 0.05;
    const std::string out = dir + "/late.iab";
    ASSERT_TRUE(writeIAB(sceneOf({e}, 0.1), out, 24));
    EXPECT_EQ(walk(out, compared(1, source, 0, 2400))["checked"], std::vector<int>{1});
  }
  {
    SCOPED_TRACE("trimStart 1 s: the first sample is file frame 48,000");
    TALVENNeutralElement e = objectAt("o", source, 0, 0, 1);
    e.audio.trimStart = 1.0;
    const std::string out = dir + "/trim.iab";
    ASSERT_TRUE(writeIAB(sceneOf({e}, 0.5), out, 25));
    const auto w = walk(out, compared(1, source, 0, -48000));
    EXPECT_EQ(w["frames"], 13);  // 24,000 samples
  }
}

TEST(IABWriter, RefusalsFailuresAndCancel) {
  LogCapture log;
  const std::string dir = freshFolder("iab/fail");
  const std::string out = dir + "/out.iab";
  const std::string old = "an older bitstream";
  std::ofstream(out) << old;
  const std::string good = dir + "/good.wav";
  testenv::writeFloatWav(good, {ramp(100000)});
  const TALVENNeutralScene scene = sceneOf({objectAt("o", good, 0, 0, 1)}, 2.5);

  EXPECT_FALSE(writeIAB(scene, out, 23));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAB: Bildrate 23 wird nicht unterstützt"));
  TALVENNeutralScene at441 = scene;
  at441.meta.sampleRate = 44100;
  log.clear();
  EXPECT_FALSE(writeIAB(at441, out, 0));  // the frame rate is named first
  EXPECT_EQ(log.messages(), std::vector<std::string>{"IAB: Bildrate 0 wird nicht unterstützt"});
  EXPECT_FALSE(writeIAB(at441, out, 24));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAB: nur 48 kHz, Szene hat 44100"));

  TALVENNeutralScene endless = scene;
  endless.meta.duration = 1e300;
  EXPECT_FALSE(writeIAB(endless, out, 24));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAB: 0 Frames"));

  TALVENNeutralElement silent = objectAt("s", good, 0, 0, 1);
  silent.audio.channels = {-1};
  EXPECT_FALSE(writeIAB(sceneOf({silent}), out, 24));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAB: keine Kanäle"));

  TALVENNeutralElement wide = element("w", "object", good, 129);
  EXPECT_FALSE(writeIAB(sceneOf({wide}), out, 24));
  EXPECT_TRUE(
      log.has(TALVENLogLevel::error, "IAB: 129 Kanäle — die Norm erlaubt höchstens 128. Vorher reduzieren."));

  EXPECT_FALSE(writeIAB(sceneOf({objectAt("o", good, 0, 0, 1), objectAt("x", dir + "/x.wav", 0, 0, 1)}), out, 24));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAB: kann x.wav nicht öffnen"));

  // A source whose audio ends long before the length its header states.
  const std::string cut = dir + "/cut.wav";
  const std::string bytes = readFile(good);
  std::ofstream(cut, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  EXPECT_FALSE(writeIAB(sceneOf({objectAt("o", cut, 0, 0, 1)}, 2.5), out, 24));
  EXPECT_TRUE(log.has(TALVENLogLevel::error, "IAB: kann cut.wav nicht lesen"));

  // Cancelled after the first frame.
  int frames = 0;
  EXPECT_FALSE(writeIAB(scene, out, 24, [&](double) {
    if (++frames == 1) jobCancelRequested = true;
  }));
  jobCancelRequested = false;
  EXPECT_EQ(frames, 1);

  EXPECT_EQ(readFile(out), old);
  EXPECT_EQ(entries(dir), 3u);  // the older file and the two sources
}

// The objects a scene keeps before its surplus folds into a 7.1.4 bed.
TEST(IABWriter, ObjectBudget) {
  const std::vector<std::string> k714{"L", "R", "C", "LFE", "Ls", "Rs", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};
  EXPECT_EQ(iabObjectBudget(sceneOf({element("o", "object", "o.wav")})), 116);
  EXPECT_EQ(iabObjectBudget(sceneOf({bedOf("b", "b.wav", k714), element("o", "object", "o.wav")})), 104);
  EXPECT_EQ(iabObjectBudget(sceneOf({element("b", "bed", "b.wav", 64), element("c", "bed", "c.wav", 64)})), 0);
}

}  // namespace iab_writer_test
