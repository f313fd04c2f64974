// The IAB hand-off folder: streams built with the writer's element builders
// (and fields written bit by bit) extracted, the WAV files compared byte for
// byte with the PCM that went in, iab.json compared with the expected text
// (under a comma-decimal locale too) and checked by jq; rates, DLC audio,
// repeated identifiers, the bounds and the failures.
#include "formats/iab/bit_writer.h"
#include "iab_fixtures.h"
#include "import/iab/iab_extract.h"
#include "import/iab/iab_reader.h"
#include "support/file_text.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <random>

namespace iab_extract_test {

namespace fs = std::filesystem;
using namespace iab_test;

namespace {

std::string outFolder(const std::string& name) {
  const fs::path folder = fs::path(testenv::scratchFolder("iab_extract")) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

uint32_t le32At(const std::string& bytes, size_t at) {
  return uint32_t{static_cast<uint8_t>(bytes[at])} | uint32_t{static_cast<uint8_t>(bytes[at + 1])} << 8 |
         uint32_t{static_cast<uint8_t>(bytes[at + 2])} << 16 | uint32_t{static_cast<uint8_t>(bytes[at + 3])} << 24;
}

std::vector<float> tone(size_t count, int from) {
  std::vector<float> v(count);
  for (size_t i = 0; i < count; ++i) v[i] = static_cast<float>(from + static_cast<int>(i * 7 % 5000) - 2500) / 8388608.0f;
  return v;
}

TALVENBytes pcmElement(uint32_t id, std::span<const float> samples) {
  TALVENBytes out;
  appendIABAudioDataPCMElement(out, id, samples);
  return out;
}

// An IAFrame header at any sample-rate and frame-rate code, 24 bits unless
// bit-depth code 0 (16 bits) is asked for.
TALVENBytes frameHeader(uint32_t sampleRateCode, uint32_t frameRateCode, uint32_t count, uint32_t bitDepthCode = 1) {
  TALVENBitWriter h;
  h.write(1, 8);
  h.write(sampleRateCode, 2);
  h.write(bitDepthCode, 2);
  h.write(frameRateCode, 4);
  h.writePlex(1, 8);
  h.writePlex(count, 8);
  return h.take();
}

TALVENBytes object(uint32_t metaID, uint32_t id, size_t blocks, TALVENIABPosition at, float gain) {
  const std::vector<TALVENIABPosition> positions(blocks, at);
  const std::vector<float> gains(blocks, gain);
  return iabElement(kIABObjectDefinitionID, iabObjectDefinition(metaID, id, positions, gains));
}

}  // namespace

TEST(IABExtract, ObjectsBedAndExactText) {
  // 24 fps, three frames: objects 1 and 2, a bed channel with audio 3.
  TALVENBytes file;
  std::string expected[4];
  for (int f = 0; f < 3; ++f) {
    std::vector<std::vector<float>> audio{tone(2000, f), tone(2000, 100 + f), tone(2000, 200 + f)};
    const TALVENIABBedChannel bed[] = {{2, 3, 1.0f}};
    appendBytes(file, frameUnit(iabFrameHeader(0, 3, 6),
                                {iabElement(kIABBedDefinitionID, iabBedDefinition(1, bed)),
                                 object(2, 1, 8, {0.25f, 0.5f, 0.75f}, 1.0f), object(3, 2, 8, {0, 1, 0}, 0.5f),
                                 pcmElement(1, audio[0]), pcmElement(2, audio[1]), pcmElement(3, audio[2])}));
    for (size_t i = 0; i < 3; ++i) expected[i] += [&] {
        const TALVENBytes pcm = iabAudioDataPCM(static_cast<uint32_t>(i + 1), audio[i]);
        return std::string(pcm.begin() + 1, pcm.end());
      }();
  }
  const std::string folder = outFolder("bed");
  ASSERT_EQ(talven_iab_extract(writeFile("bed.iab", file).c_str(), folder.c_str()), 0);
  for (int id = 1; id <= 3; ++id) {
    SCOPED_TRACE(id);
    const std::string wav = readFile(folder + "/obj_" + std::to_string(id) + ".wav");
    ASSERT_EQ(wav.size(), 44u + 18000u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32At(wav, 4), 18036u);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32At(wav, 16), 16u);
    EXPECT_EQ(le32At(wav, 20), 0x10001u);  // integer PCM, one channel
    EXPECT_EQ(le32At(wav, 24), 48000u);
    EXPECT_EQ(le32At(wav, 28), 144000u);
    EXPECT_EQ(le32At(wav, 32), 0x180003u);  // block align 3, 24 bits
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32At(wav, 40), 18000u);
    EXPECT_TRUE(wav.substr(44) == expected[id - 1]);
  }
  const nlohmann::json json = nlohmann::json::parse(readFile(folder + "/iab.json"));
  EXPECT_EQ(json["frames"], 3);
  ASSERT_EQ(json["objects"].size(), 2u);  // the bed's audio is no object
  EXPECT_EQ(json["beds"], nlohmann::json::parse(R"([{"id": 3, "channel": 2}])"));
  const nlohmann::json& keys = json["objects"][1]["keys"];
  ASSERT_EQ(keys.size(), 24u);
  for (size_t k = 0; k < keys.size(); ++k) EXPECT_NEAR(keys[k][0].get<double>(), static_cast<double>(k) / 192, 0.00006);  // four decimals
  EXPECT_NE(readFile(folder + "/iab.json").find("],[0.0833,0.00000,1.00000,0.00000,0.50000],"), std::string::npos);

  // The exact text of a one-frame 48 fps stream of two objects.
  const TALVENBytes small = frameUnit(iabFrameHeader(3, 2, 2), {object(1, 7, 4, {0.25f, 0.5f, 0.75f}, 1.0f),
                                                                  object(2, -3 & 0xFF, 4, {0, 1, 0}, 0.5f)});
  const std::string smallFolder = outFolder("text");
  ASSERT_EQ(talven_iab_extract(writeFile("text.iab", small).c_str(), smallFolder.c_str()), 0);
  EXPECT_EQ(readFile(smallFolder + "/iab.json"),
            "{\n"
            "  \"sampleRate\": 48000,\n"
            "  \"fps\": 48,\n"
            "  \"frames\": 1,\n"
            "  \"objects\": [\n"
            // 0.5 is the code 32768 of 65535 steps.
            "    { \"id\": 7, \"keys\": [[0.0000,0.25000,0.50001,0.75000,1.00000],[0.0052,0.25000,0.50001,0.75000,1."
            "00000],[0.0104,0.25000,0.50001,0.75000,1.00000],[0.0156,0.25000,0.50001,0.75000,1.00000]] },\n"
            "    { \"id\": 253, \"keys\": [[0.0000,0.00000,1.00000,0.00000,0.50000],[0.0052,0.00000,1.00000,0.00000,0."
            "50000],[0.0104,0.00000,1.00000,0.00000,0.50000],[0.0156,0.00000,1.00000,0.00000,0.50000]] }\n"
            "  ]\n"
            "}\n");
  EXPECT_EQ(testenv::run("jq -e . '" + smallFolder + "/iab.json' >/dev/null"), 0);
  EXPECT_FALSE(fs::exists(smallFolder + "/obj_7.wav"));  // an object without audio
}

TEST(IABExtract, RatesDLCRepeatedIDsAndLongElements) {
  // 96 kHz, frame-rate code 7 (100 fps: two sub-blocks, 960 samples a frame,
  // times taken as 24 fps): object 4 defined twice per frame, DLC audio 5, an
  // unknown element, PCM of 960 samples; a third frame with a PCM element one
  // sample too long ends it.
  TALVENBitWriter dlc;
  dlc.writePlex(5, 8);
  dlc.write(0xABCD, 16);
  TALVENBytes file;
  for (int f = 0; f < 2; ++f)
    appendBytes(file, frameUnit(frameHeader(1, 7, 5),
                                {object(1, 4, 2, {1, 1, 1}, 1.0f), object(2, 4, 2, {0, 0, 0}, 0.0f),
                                 iabElement(kIABAudioDataDLCID, dlc.data()), iabElement(0x123, TALVENBytes{1, 2, 3}),
                                 pcmElement(4, tone(960, f))}));
  appendBytes(file, frameUnit(frameHeader(1, 7, 1), {pcmElement(4, tone(961, 9))}));
  const std::string folder = outFolder("rates");
  LogCapture log(TALVENLogLevel::warning);
  ASSERT_EQ(talven_iab_extract(writeFile("rates.iab", file).c_str(), folder.c_str()), 0);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"IAB: DLC-Audio 5 übersprungen", "IAB: 2 DLC-Elemente übersprungen"}));
  const std::string wav = readFile(folder + "/obj_4.wav");
  ASSERT_EQ(wav.size(), 44u + 2 * 960 * 3);
  EXPECT_EQ(le32At(wav, 24), 96000u);
  EXPECT_EQ(le32At(wav, 28), 288000u);
  EXPECT_FALSE(fs::exists(folder + "/obj_5.wav"));
  const std::string text = readFile(folder + "/iab.json");
  EXPECT_NE(text.find("\"sampleRate\": 96000,\n  \"fps\": 24,\n  \"frames\": 2,"), std::string::npos) << text;
  EXPECT_NE(text.find("{ \"id\": 4, \"keys\": [[0.0000,1.00000,1.00000,1.00000,1.00000],"
                      "[0.0208,1.00000,1.00000,1.00000,1.00000],[0.0000,0.00000,0.00000,0.00000,0.00000],"
                      "[0.0208,0.00000,0.00000,0.00000,0.00000],[0.0417,"),
            std::string::npos)
      << text;
}

TEST(IABExtract, ElementsAsLongAsTheirFrame) {
  // Three frames of whole elements are kept, a fourth with one sample more ends
  // the reading: the length is the frame's at its own rate, 2,002 samples at
  // 23.976 fps although its times count as 24 fps.
  struct Case {
    uint32_t sampleRateCode, frameRateCode;
    size_t samples;
  };
  for (const Case& c : std::vector<Case>{{0, 9, 2002}, {1, 9, 4004}, {0, 0, 2000}, {0, 5, 800}, {1, 8, 800},
                                         {0, 12, 2000}}) {
    SCOPED_TRACE(std::to_string(c.sampleRateCode) + "/" + std::to_string(c.frameRateCode));
    EXPECT_EQ(iabFrameSamples(c.sampleRateCode, c.frameRateCode), c.samples);
    TALVENBytes file;
    for (int f = 0; f < 3; ++f)
      appendBytes(file, frameUnit(frameHeader(c.sampleRateCode, c.frameRateCode, 1), {pcmElement(2, tone(c.samples, f))}));
    appendBytes(file, frameUnit(frameHeader(c.sampleRateCode, c.frameRateCode, 1), {pcmElement(2, tone(c.samples + 1, 3))}));
    const std::string folder = outFolder("frame_length");
    ASSERT_EQ(talven_iab_extract(writeFile("frame_length.iab", file).c_str(), folder.c_str()), 0);
    EXPECT_EQ(readFile(folder + "/obj_2.wav").size(), 44 + 3 * c.samples * 3);
    EXPECT_NE(readFile(folder + "/iab.json").find("\"fps\": " + std::string(c.frameRateCode == 5 ? "60" : "24") +
                                                  ",\n  \"frames\": 3,"),
              std::string::npos);
  }
}

TEST(IABExtract, SixteenBitAudioIsWidenedToTwentyFourBits) {
  TALVENBitWriter payload;
  payload.writePlex(3, 8);
  const int16_t samples[] = {0, 1, -1, 32767, -32768, 0x1234};
  for (const int16_t v : samples) {
    payload.write(static_cast<uint16_t>(v) & 0xFFu, 8);
    payload.write(static_cast<uint16_t>(v) >> 8, 8);
  }
  TALVENBytes file;
  for (int f = 0; f < 2; ++f)
    appendBytes(file, frameUnit(frameHeader(0, 0, 1, 0), {iabElement(kIABAudioDataPCMID, payload.data())}));
  const std::string folder = outFolder("sixteen");
  ASSERT_EQ(talven_iab_extract(writeFile("sixteen.iab", file).c_str(), folder.c_str()), 0);
  std::string expected;
  for (const int16_t v : samples) {
    const auto u = static_cast<uint16_t>(v);
    expected += {'\0', static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  }
  const std::string wav = readFile(folder + "/obj_3.wav");
  ASSERT_EQ(wav.size(), 44u + 2 * expected.size());
  EXPECT_EQ(le32At(wav, 40), 2 * expected.size());
  EXPECT_EQ(wav.substr(44), expected + expected);
}

TEST(IABExtract, WavRoomEndsAtTheRIFFSizeLimit) {
  // The 4 GiB of one full file are not written here; the bound is: samples ×
  // 3 + 36 fits in 32 bits, one sample more does not.
  EXPECT_LE(uint64_t{kIABMaxWavSamples} * 3 + 36, 0xFFFFFFFFull);
  EXPECT_GT((uint64_t{kIABMaxWavSamples} + 1) * 3 + 36, 0xFFFFFFFFull);
  for (const auto& [written, room] : std::vector<std::pair<uint32_t, size_t>>{
           {0, kIABMaxWavSamples}, {kIABMaxWavSamples - 1, 1}, {kIABMaxWavSamples, 0}, {0xFFFFFFFFu, 0}})
    EXPECT_EQ(iabWavRoom(written), room) << written;
}

TEST(IABExtract, FailuresAndHostileInput) {
  const std::string folder = outFolder("hostile");
  EXPECT_EQ(talven_iab_extract((folder + "/none.iab").c_str(), folder.c_str()), 1);

  const std::string text = "not a bitstream at all\n";
  const std::string textFile = writeFile("text.txt", TALVENBytes(text.begin(), text.end()));
  ASSERT_EQ(talven_iab_extract(textFile.c_str(), folder.c_str()), 0);
  EXPECT_EQ(readFile(folder + "/iab.json"),
            "{\n  \"sampleRate\": 48000,\n  \"fps\": 24,\n  \"frames\": 0,\n  \"objects\": [\n\n  ]\n}\n");
  EXPECT_EQ(talven_iab_extract(textFile.c_str(), (folder + "/missing").c_str()), 3);
  // A full disk under iab.json is a failure too, not a finished hand-off.
  const std::string full = outFolder("full");
  fs::create_symlink("/dev/full", full + "/iab.json");
  EXPECT_EQ(talven_iab_extract(textFile.c_str(), full.c_str()), 3);
  // So is a WAV file the disk takes only part of (here the kernel's file size
  // limit, as a full disk would): a short file is never handed off as done.
  const std::vector<float> second = tone(1920, 0);
  const std::string wavStream = writeFile("wav.iab", frameUnit(iabFrameHeader(0, 1, 1), {pcmElement(1, second)}));
  const std::string shortWav = outFolder("short_wav");
  rlimit kept{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
  const auto keptSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = kept;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int shortResult = talven_iab_extract(wavStream.c_str(), shortWav.c_str());
  setrlimit(RLIMIT_FSIZE, &kept);
  std::signal(SIGXFSZ, keptSignal);
  EXPECT_EQ(shortResult, 4);
  EXPECT_FALSE(fs::exists(shortWav + "/iab.json"));

  // One frame bringing more identifiers than kept ends the reading before it.
  std::vector<TALVENBytes> many;
  const std::vector<float> one{0.5f};
  for (uint32_t id = 1; id <= kIABMaxAudioDataIDs + 1; ++id) many.push_back(pcmElement(id, one));
  TALVENBytes file = frameUnit(iabFrameHeader(0, 1, 1), {pcmElement(1, one)});
  appendBytes(file, frameUnit(iabFrameHeader(0, 1, static_cast<uint32_t>(many.size())), many));
  const std::string manyFolder = outFolder("many");
  ASSERT_EQ(talven_iab_extract(writeFile("many.iab", file).c_str(), manyFolder.c_str()), 0);
  EXPECT_NE(readFile(manyFolder + "/iab.json").find("\"frames\": 1,"), std::string::npos);
  EXPECT_FALSE(fs::exists(manyFolder + "/obj_2.wav"));

  // Seeded mutations of a two-frame stream: every one extracts (result 0)
  // into a JSON text, whatever it breaks.
  TALVENBytes two;
  for (int f = 0; f < 2; ++f)
    appendBytes(two, frameUnit(iabFrameHeader(0, 2, 3), {object(1, 1, 8, {0.25f, 0.5f, 0.75f}, 0.5f),
                                                         pcmElement(1, tone(2000, f)), pcmElement(2, tone(300, f))}));
  std::mt19937 random(22098);
  const std::string mutatedFolder = outFolder("mutated");
  for (int round = 0; round < 60; ++round) {
    TALVENBytes mutated = two;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int c = 0; c < changes; ++c) mutated[random() % mutated.size()] = static_cast<uint8_t>(random());
    if (random() % 4 == 0) mutated.resize(random() % mutated.size());
    ASSERT_EQ(talven_iab_extract(writeFile("mutated.iab", mutated).c_str(), mutatedFolder.c_str()), 0) << round;
    EXPECT_TRUE(nlohmann::json::accept(readFile(mutatedFolder + "/iab.json"))) << round;
  }
}

TEST(IABExtract, IndependentlyWrittenStream) {
  const std::string iab = testenv::scratchFolder("iab_extract") + "/python.iab";
  std::string out;
  ASSERT_EQ(testenv::runPythonFile(testenv::sourceFile("tests/import/iab_stream.py"), "'" + iab + "'", &out), 0) << out;
  const std::string folder = outFolder("python");
  LogCapture log(TALVENLogLevel::warning);
  ASSERT_EQ(talven_iab_extract(iab.c_str(), folder.c_str()), 0);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"IAB: DLC-Audio 5 übersprungen", "IAB: 2 DLC-Elemente übersprungen"}));
  const std::string a = "[1.00000,0.00000,0.00000,0.25000]", b = "[0.00000,1.00000,1.00000,0.25000]";
  const auto key = [](const std::string& time, const std::string& rest) { return "[" + time + "," + rest.substr(1); };
  EXPECT_EQ(readFile(folder + "/iab.json"),
            "{\n  \"sampleRate\": 96000,\n  \"fps\": 24,\n  \"frames\": 2,\n  \"objects\": [\n    { \"id\": 4, \"keys\": [" +
                key("0.0000", a) + "," + key("0.0208", a) + "," + key("0.0000", b) + "," + key("0.0208", b) + "," +
                key("0.0417", a) + "," + key("0.0625", a) + "," + key("0.0417", b) + "," + key("0.0625", b) +
                "] }\n  ],\n  \"beds\": [\n    { \"id\": 6, \"channel\": 0 },\n    { \"id\": 7, \"channel\": 136 }\n  ]\n}\n");
  const std::string wav = readFile(folder + "/obj_4.wav");
  ASSERT_EQ(wav.size(), 44u + 2 * 960 * 3);
  EXPECT_EQ(le32At(wav, 24), 96000u);
  EXPECT_EQ(le32At(wav, 28), 288000u);
  std::string expected;
  for (uint32_t f = 0; f < 2; ++f)
    for (uint32_t i = 0; i < 960; ++i) {
      const uint32_t v = 1000 * f + i;
      expected += {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v >> 16)};
    }
  EXPECT_TRUE(wav.substr(44) == expected);
}

}  // namespace iab_extract_test
