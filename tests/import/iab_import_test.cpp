// The IAB import: iab.json read into room trajectories (the mapping, gains,
// repeats, short and foreign keys, missing rates, the failures), and whole
// streams imported into rows with their WAV files brought to 48 kHz.
#include "core/jobs.h"
#include "iab_fixtures.h"
#include "import/iab/iab_import.h"
#include "platform/audio_file.h"
#include "support/file_text.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <regex>

namespace iab_import_test {

namespace fs = std::filesystem;
using namespace iab_test;

namespace {

// Clears the named scratch folder before writing, so no file of an earlier run or case is left in
// it; the failure loop below relies on this when it reuses "bad". Returns the folder, since
// readIABJSON takes that and not the path of iab.json.
std::string folderWith(const std::string& name, const std::string& json) {
  const fs::path folder = fs::path(testenv::scratchFolder("iab_import")) / name;
  fs::remove_all(folder);
  writeText(folder / "iab.json", json);
  return folder.string();
}

// Splices both lists in as raw text, so a test can pass malformed entries. With no beds the "beds"
// key is left out altogether, not written as an empty list.
std::string objects(const std::string& list, const std::string& beds = "") {
  return R"({"sampleRate": 48000, "fps": 25, "frames": 1, "objects": [)" + list + "]" +
         (beds.empty() ? "" : R"(, "beds": [)" + beds + "]") + "}";
}

}  // namespace

TEST(IABImport, ReadIABJSONMapsKeys) {
  LogCapture log;
  // Objects 1 to 4 become tracks. Dropped are keys that are not a list, the fractional id 6.5, an
  // object without fields and a bare number. The sixth value of the first key, 99, is ignored.
  auto read = readIABJSON(folderWith("map", objects(R"({"id": 1, "keys": [[0.5, 0.5, 0, 0, 1, 99]]},
      {"id": 2, "keys": [[0, 0, 0, 0, 0], [1, 1, 0, 0, 0.0001], [2, 1, 1, 0, 0.5]]},
      {"id": 3, "keys": [[0, 0.2, 0.3, 0.4, 1], [0.1, 0.2, 0.3, 0.4, 1], [0.2, 0.2, 0.3, 0.4, 0.5], [0.3, 0.2, 0.3, 0.4, 1]]},
      {"id": 4, "keys": [[1, 2, 3, 4], []]},
      {"id": 5, "keys": "text"}, {"id": 6.5, "keys": []}, {}, 7)",
                                                   R"({"id": 8, "channel": 13}, {"id": 9}, {"id": "x", "channel": 0}, 3)")));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->fps, 25);
  ASSERT_EQ(read->tracks.size(), 4u);
  EXPECT_EQ(read->tracks[0].id, 1);
  // The unit cube spans the project's room, ±5 scene units.
  EXPECT_EQ(read->tracks[0].keys, (std::vector<TALVENNeutralKey>{{0.5, 0, 0, 5, 0}}));
  // Linear gain becomes decibels with a floor of -80: silence has no logarithm and lands on the
  // floor, 0.0001 is -80 dB by itself, and 0.5 gives 20·log10(0.5) = -6.0206.
  const auto& gains = read->tracks[1].keys;
  ASSERT_EQ(gains.size(), 3u);
  EXPECT_EQ(gains[0].gainDB, -80.0f);
  EXPECT_EQ(gains[1].gainDB, -80.0f);
  EXPECT_NEAR(gains[2].gainDB, -6.0206, 0.0001);
  // The key at 0.1 equals the one before it and is dropped. The one at 0.3 stays although it
  // matches the first, because the gain changed in between at 0.2.
  const auto& repeats = read->tracks[2].keys;
  ASSERT_EQ(repeats.size(), 3u);
  EXPECT_EQ(repeats[0].time, 0.0);
  EXPECT_EQ(repeats[1].time, 0.2);
  EXPECT_EQ(repeats[2].time, 0.3);
  // The second and third axes swap on the way into the room: 0.2 gives x = -3, the file's third
  // coordinate 0.4 gives the height y = 2, and its second, 0.3, gives z = 2.
  EXPECT_FLOAT_EQ(repeats[0].x, (2 * 0.2f - 1) * 5);
  EXPECT_FLOAT_EQ(repeats[0].y, 0.4f * 5);
  EXPECT_FLOAT_EQ(repeats[0].z, (1 - 2 * 0.3f) * 5);
  EXPECT_EQ(read->tracks[3].keys, (std::vector<TALVENNeutralKey>{{0, 0, 0, 0, 0}}));  // short keys only
  ASSERT_EQ(read->beds.size(), 1u);  // the bed channels with an integer id and channel
  EXPECT_EQ(read->beds[0].id, 8);
  EXPECT_EQ(read->beds[0].channel, 13);
  EXPECT_EQ(log.messages().back(), "IAB: 4 Objekte, 48000 Hz, 25 fps");

  // A stream of a bed alone is read too.
  read = readIABJSON(folderWith("bed", objects("", R"({"id": 1, "channel": 0})")));
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->tracks.empty());
  EXPECT_EQ(read->beds.size(), 1u);

  // Without rates the reader falls back to 48000 Hz and 24 fps. An empty key list still makes a
  // track, unlike keys of the wrong type.
  read = readIABJSON(folderWith("rates", R"({"objects": [{"id": 9, "keys": []}]})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(log.messages().back(), "IAB: 1 Objekte, 48000 Hz, 24 fps");

  const std::pair<std::string, std::string> failures[] = {
      {objects(R"({"id": 5, "keys": "text"})"), "IAB: alle Bahnen leer"},
      {objects(""), "IAB: alle Bahnen leer"},
      {R"({"objects": {}})", "IAB: keine Objekte in iab.json"},
      {"[1, 2]", "IAB: iab.json nicht lesbar"},
      {"{\"objects\": [", "IAB: iab.json nicht lesbar"},
  };
  for (const auto& [json, line] : failures) {
    EXPECT_FALSE(readIABJSON(folderWith("bad", json))) << json;
    EXPECT_EQ(log.messages().back(), line) << json;
  }
  EXPECT_FALSE(readIABJSON(testenv::scratchFolder("iab_import") + "/none"));
  EXPECT_EQ(log.messages().back(), "IAB: iab.json nicht lesbar");
}

TEST(IABImport, StreamsBecomeRowsAt48k) {
  // 96 kHz, 24 fps, two frames: object 3 with audio, object 12 without, a bed
  // of L on audio 1 and Lw on audio 2, which has none.
  TALVENBytes file;
  // One frame's worth at 96 kHz and 24 fps: 96000 / 24 = 4000 samples.
  const std::vector<float> audio(4000, 0.25f);
  for (int f = 0; f < 2; ++f) {
    // The last argument is the element count and must match the five elements passed to frameUnit
    // below.
    TALVENBytes header = iabFrameHeader(0, 4, 5);
    // The rate code is the top two bits of the second byte, after the eight-bit version. The
    // writer leaves it 0, so OR with 0x40 makes it 01.
    header[1] = static_cast<uint8_t>(header[1] | 0x40);  // sample-rate code 1
    // Frame-rate code 0 has eight sub-blocks per frame, so positions and gains need eight entries
    // each.
    const std::vector<TALVENIABPosition> at(8, TALVENIABPosition{0.5f, 0.0f, 0.0f});
    const std::vector<float> gains(8, 1.0f);
    TALVENBytes pcm3, pcm1;
    appendIABAudioDataPCMElement(pcm3, 3, audio);
    appendIABAudioDataPCMElement(pcm1, 1, audio);
    // Each entry is channel, audio id, gain. Only audio 1 and 3 get PCM elements, which leaves
    // channel 136 and object 12 without sound.
    const TALVENIABBedChannel bed[] = {{0, 1, 1.0f}, {136, 2, 1.0f}};
    appendBytes(file, frameUnit(header, {iabElement(kIABBedDefinitionID, iabBedDefinition(1, bed)),
                                         iabElement(kIABObjectDefinitionID, iabObjectDefinition(1, 3, at, gains)),
                                         iabElement(kIABObjectDefinitionID, iabObjectDefinition(2, 12, at, gains)),
                                         pcm3, pcm1}));
  }
  const std::string iab = writeFile("Film.iab", file);
  const std::string folder = testenv::scratchFolder("iab_import") + "/tracks/deeper";
  fs::remove_all(folder);
  LogCapture log;
  std::vector<double> steps;
  const auto rows = importIAB(iab, folder, [&](double fraction) { steps.push_back(fraction); });
  // The cancel case at the end waits for exactly 0.1, so a change to the first step must be made
  // there too.
  EXPECT_EQ(steps, (std::vector<double>{0.1, 0.7, 1.0}));
  ASSERT_EQ(rows.size(), 2u);
  const TLVADMClass& bedRow = rows[0];
  EXPECT_EQ(bedRow.name, "L");
  EXPECT_EQ(bedRow.kind, "bed");
  EXPECT_EQ(bedRow.category, "Bed");
  EXPECT_EQ(bedRow.url, (fs::path(folder) / "obj_1.wav").string());
  EXPECT_EQ((std::array{bedRow.x, bedRow.y, bedRow.z}), (std::array{-1.0f, 0.0f, 1.0f}));
  const TLVADMClass& row = rows[1];
  EXPECT_TRUE(std::regex_match(row.id, std::regex("adm_[0-9a-f]{8}"))) << row.id;
  // The number is the audio id, 3, not the object's own id, 1; the WAV file is named by it as
  // well.
  EXPECT_EQ(row.name, "Film_obj3");
  EXPECT_EQ(row.url, (fs::path(folder) / "obj_3.wav").string());
  EXPECT_EQ(row.kind, "object");
  EXPECT_EQ(row.category, "Object");
  EXPECT_EQ(row.trajectory.size(), 1u);  // sixteen equal keys
  // 32768 / 65535 is slightly above one half, which puts x near 0.00008 instead of 0, hence the
  // tolerance. The other two coordinates sit on the ends of the code range and come back exactly.
  EXPECT_NEAR(row.x, 0.0f, 1e-3);  // the cube's centre line, 32768 of 65535
  EXPECT_EQ(row.y, 0.0f);
  EXPECT_EQ(row.z, 5.0f);  // at the room's front wall
  const auto reader = AudioFileReader::open(row.url);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->sampleRate(), 48000.0);
  // Two frames of 4000 samples at 96 kHz are halved to 4000 at 48 kHz.
  EXPECT_EQ(reader->length(), 4000);
  const auto messages = log.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "IAB: obj_12.wav fehlt — Objekt übersprungen"), messages.end());
  EXPECT_NE(std::find(messages.begin(), messages.end(), "IAB: obj_2.wav fehlt — Objekt übersprungen"), messages.end());
  EXPECT_EQ(messages.back(), "IAB-Import: 2 Spuren aus Film.iab");

  // Failures: no bitstream file; a text file; a cancel during the extraction.
  EXPECT_TRUE(importIAB(iab + ".missing", folder).empty());
  EXPECT_EQ(log.messages().back(), "IAB: Extraktor meldet Fehler 1");
  const std::string text = "plain text\n";
  // Unlike the missing file, text does not make the extractor report an error; the import fails
  // later, when no track or bed is found.
  EXPECT_TRUE(importIAB(writeFile("notes.iab", TALVENBytes(text.begin(), text.end())), folder + "/text").empty());
  EXPECT_EQ(log.messages().back(), "IAB: alle Bahnen leer");
  // A cancelled import returns no rows and logs nothing, so the message count must stay as it is
  // here.
  const size_t before = log.messages().size();
  EXPECT_TRUE(importIAB(iab, folder + "/cancel", [](double fraction) {
                if (fraction == 0.1) jobCancelRequested = true;
              }).empty());
  // The flag is shared by the whole program; left set, it could cancel jobs in later tests.
  jobCancelRequested = false;
  EXPECT_EQ(log.messages().size(), before);
  // Cancelling does not remove what the extraction has already written.
  EXPECT_TRUE(fs::exists(folder + "/cancel/iab.json"));
}

}  // namespace iab_import_test
