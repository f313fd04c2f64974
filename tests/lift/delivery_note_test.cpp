// The delivery note beside a master: its members and numbers for an ADM file
// and a package, the duration and mixer cases, the file as jq sorts it, its
// date as date(1) reads it; and the export run that writes masters and notes
// in target order, with its progress, peak-safe trim and failures.
#include "lift/delivery_note.h"
#include "lift/lift_master_export.h"

#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>

#include "support/test_env.h"

namespace delivery_note_test {

namespace {

// Starts from an empty folder, because some tests check that a note does not exist and a file left
// by an earlier run would make them fail.
std::string folder(const std::string& name) {
  const std::string path = testenv::scratchFolder("delivery_note/" + name);
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// With -c jq prints each result on one line and ends it with a line break, hence the "\n" in the
// expected texts. Filter and path stand in single quotes for the shell, so neither may contain
// one.
std::string jq(const std::string& filter, const std::string& path) {
  return testenv::commandOutput("jq -c '" + filter + "' '" + path + "'");
}

TALVENLoudnessTarget atmos() { return *TALVENLoudnessTarget::byID("atmos"); }

TEST(DeliveryNote, MembersOfAnADMMasterAndAPackage) {
  ASSERT_TRUE(testenv::toolInstalled("jq"));
  const std::string dir = folder("members");
  // In order: the number of objects, the duration in seconds and the mixer gain in dB.
  const TLVDeliveryFacts facts{12, 75.96, 0};
  // The applied gain is the trim of 2.4 dB less the 1 dB held back for the peak. The last three
  // numbers are the file's channels: 26 in all, 10 of them bed and 16 objects.
  TLVDeliveryMaster adm{"lift_atmos_-18LUFS.wav", true, atmos(), -20.4f, -3.0f, 2.4f - 1.0f, 1.0f, {26, 10, 16}};
  ASSERT_TRUE(writeDeliveryNote(dir + "/lift_atmos_-18LUFS.wav", adm, facts));
  const std::string note = dir + "/lift_atmos_-18LUFS.wav.json";
  // keys_unsorted gives the members in the order of the file, so the alphabetical order is the
  // writer's and not jq's.
  EXPECT_EQ(jq("keys_unsorted", note), "[\"audio\",\"file\",\"measured\",\"note\",\"talven\",\"target\"]\n");
  // Sorted and pretty-printed as jq writes it; jq drops the ".0" of whole numbers
  // and ends with a line break.
  EXPECT_EQ(testenv::commandOutput("jq -S . '" + note + "' > '" + dir + "/sorted' && (sed -E 's/([0-9])\\.0(,?)$/\\1\\2/' '" +
                                   note + "'; echo) | cmp - '" + dir + "/sorted' && echo same"),
            "same\n");
  // Two different counts meet here: audio.objects is the 12 of the facts, while the layout text
  // speaks of the 16 object channels of the file.
  EXPECT_EQ(jq("[.file.name, .file.container, .audio.channels, .audio.objects, .audio.channel_layout]", note),
            "[\"lift_atmos_-18LUFS.wav\",\"RIFF/WAVE\",26,12,\"10-ch bed + 16 objects (9.1.6)\"]\n");
  // 75.96 s is cut to whole seconds for the clock text, 1:15, but rounded to a tenth for the
  // number, 76.0.
  EXPECT_EQ(jq("[.audio.duration_hms, .audio.duration_seconds, .audio.sample_rate_hz, .audio.bit_depth]", note),
            "[\"1:15\",76,48000,24]\n");
  // The trim is -18 - (-20.4) = 2.4. With 1.4 dB applied the loudness becomes -20.4 + 1.4 = -19
  // and the true peak -3 + 1.4 = -1.6.
  EXPECT_EQ(jq("[.measured.loudness_trim_db, .measured.applied_gain_db, .measured.peak_safe_extra_db,"
               " .measured.predicted_integrated_lufs, .measured.predicted_true_peak_dbtp]",
               note),
            "[2.4,1.4,1,-19,-1.6]\n");
  EXPECT_EQ(jq("[.target.id, .target.lufs_target, .target.true_peak_ceiling_dbtp, .target.use]", note),
            "[\"atmos\",-18,-1,\"Standard\"]\n");
  const std::string generated = testenv::commandOutput("jq -r .talven.generated '" + note + "'");
  // The last character is the line break after jq's output; it is cut so that only the date stands
  // inside the quotes. On a text it cannot read, date fails and "ok" is not printed.
  EXPECT_EQ(testenv::commandOutput("date -d '" + generated.substr(0, generated.size() - 1) + "' >/dev/null && echo ok"),
            "ok\n");

  // A package has no channel counts of its own, so its note takes the 12 objects of the facts for
  // channels and layout. It gets the whole trim: -20.4 + 2.4 = -18.
  TLVDeliveryMaster package{"lift_atmos_-18LUFS.tlv", false, atmos(), -20.4f, -3.0f, 2.4f, 0, {}};
  ASSERT_TRUE(writeDeliveryNote(dir + "/lift_atmos_-18LUFS.tlv", package, facts));
  const std::string packageNote = dir + "/lift_atmos_-18LUFS.tlv.json";
  EXPECT_EQ(jq("[.file.container, .file.kind, .audio.channels, .audio.channel_layout, .measured.applied_gain_db,"
               " .measured.peak_safe_extra_db, .measured.predicted_integrated_lufs]",
               packageNote),
            "[\"ZIP\",\"living object master\",12,\"12 objects\",2.4,0,-18]\n");
}

// The clock text is cut and the number rounded, so 59.95 s reads "0:59" beside 60. Minutes run on
// past the hour, giving "60:00", and a duration that is not a number counts as 0. The mixer gain
// is rounded to a tenth: -6.02 becomes -6.
TEST(DeliveryNote, DurationAndMixerGainRows) {
  const struct {
    double seconds;
    float mixerDB;
    const char* hms;
    double tenths;
    double mixer;
  } rows[] = {{0, 0, "0:00", 0, 0},
              {75.96, -120, "1:15", 76, -120},
              {59.95, 0, "0:59", 60, 0},
              {3600.04, -6.02f, "60:00", 3600, -6},
              {std::numeric_limits<double>::quiet_NaN(), 0, "0:00", 0, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.seconds);
    // Builds the note in memory with a given time stamp, so no file and no clock are involved.
    const nlohmann::json note =
        deliveryNote({"m.tlv", false, atmos(), -18, -1, 0, 0, {}}, {0, row.seconds, row.mixerDB}, "2026-12-17T05:00:00Z");
    EXPECT_EQ(note["audio"]["duration_hms"], row.hms);
    EXPECT_DOUBLE_EQ(note["audio"]["duration_seconds"].get<double>(), row.tenths);
    EXPECT_DOUBLE_EQ(note["measured"]["mixer_gain_db"].get<double>(), row.mixer);
    EXPECT_EQ(note["audio"]["channel_layout"], "0 objects");
  }
}

// Writers that record what they were asked and answer as told.
struct FakeWriters {
  std::vector<std::string> calls;
  std::set<std::string> failing;
  bool unreadable = false;  // a written ADM file that cannot be read back
  // The returned functions hold a pointer to this object, so it has to outlive them and must not
  // be moved in between.
  TLVLiftExportWriters writers() {
    return {[this](const TALVENNeutralScene& scene, const std::string& path, const std::function<void(double)>& p) {
              const std::string name = std::filesystem::path(path).filename().string();
              // An ADM file gets its gain through the scene, so the first element's gain in dB is
              // what shows the applied trim.
              calls.push_back(name + " " + testenv::fixedText(scene.elements.empty() ? 0 : scene.elements[0].gainDB, 1));
              // 0.004 is a step too small to be passed on: the progress lists expected below have
              // no entry for it.
              for (double f : {0.0, 0.004, 0.5, 1.0}) p(f);
              // A failing writer has reported its progress by now but leaves no file behind.
              if (failing.count(name)) return false;
              std::ofstream(path) << "wav";
              return true;
            },
            [this](const std::string& path, float gain) {
              const std::string name = std::filesystem::path(path).filename().string();
              // A package gets its gain as a linear factor: 2 dB is 10^(2/20) = 1.2589 and 4 dB is
              // 1.5849.
              calls.push_back(name + " " + testenv::fixedText(gain, 4));
              if (failing.count(name)) return false;
              std::ofstream(path) << "tlv";
              return true;
            },
            [this](const std::string&) {
              return unreadable ? std::nullopt : std::optional<TLVDeliveryChannels>{{13, 10, 3}};
            }};
  }
};

// At a measured -20 LUFS the trim is the target plus 20: 2 dB for -18 and 4 dB for -16.
TLVLiftExportJob job(const std::string& dir, std::vector<std::string> targets, bool adm, bool tlv) {
  TLVLiftExportJob j;
  j.targets = std::move(targets);
  j.adm = adm;
  j.tlv = tlv;
  j.folder = dir;
  // One element is enough to give the fake ADM writer a gain to record.
  j.scene.elements.resize(1);
  j.measuredLUFS = -20;
  j.measuredTruePeakDB = -3;
  j.facts = {3, 10, 0};
  return j;
}

// Each of the four files owns a quarter of the progress, so file k at fraction f reports (k + f) /
// 4: the third file halfway is (2 + 0.5) / 4 = 0.625. A package writer has no progress function,
// so a package reports only its start.
TEST(LiftExport, TwoTargetsInBothFormatsWriteFourMastersAndNotesInQuarters) {
  const std::string dir = folder("four");
  FakeWriters fake;
  std::vector<std::string> seen;
  const TLVLiftExportEnd end = runLiftExport(job(dir, {"atmos", "apple"}, true, true), fake.writers(),
                                             [&](const QString& file, double f) {
                                               seen.push_back(file.toStdString() + " " + testenv::fixedText(f, 3));
                                             });
  EXPECT_EQ(end.written, 4);
  EXPECT_TRUE(end.failed.empty());
  // atmos: trim 2, peak 2 − 3 − (−1) = 0 → safe 0; apple: trim 4, 4 − 3 + 1 = 2 → the ADM file 2 dB lower,
  // the package with the whole trim.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{"lift_atmos_-18LUFS.wav 2.0", "lift_atmos_-18LUFS.tlv 1.2589",
                                                  "lift_apple_-16LUFS.wav 2.0", "lift_apple_-16LUFS.tlv 1.5849"}));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "lift_atmos_-18LUFS.wav 0.000", "lift_atmos_-18LUFS.wav 0.125", "lift_atmos_-18LUFS.wav 0.250",
                      "lift_atmos_-18LUFS.tlv 0.250", "lift_apple_-16LUFS.wav 0.500", "lift_apple_-16LUFS.wav 0.625",
                      "lift_apple_-16LUFS.wav 0.750", "lift_apple_-16LUFS.tlv 0.750"}));
  for (const char* name : {"lift_atmos_-18LUFS.wav", "lift_atmos_-18LUFS.tlv", "lift_apple_-16LUFS.wav",
                           "lift_apple_-16LUFS.tlv"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".json")) << name;
  EXPECT_EQ(jq("[.measured.applied_gain_db, .measured.peak_safe_extra_db]", dir + "/lift_apple_-16LUFS.wav.json"),
            "[2,2]\n");
  EXPECT_EQ(jq("[.measured.applied_gain_db, .measured.peak_safe_extra_db]", dir + "/lift_apple_-16LUFS.tlv.json"),
            "[4,0]\n");
}

TEST(LiftExport, OneFileFollowsItsWriterEmptySetsWriteNothingAFailureLeavesNoNote) {
  const std::string dir = folder("single");
  FakeWriters fake;
  std::vector<double> fractions;
  const auto record = [&](const QString&, double f) { fractions.push_back(f); };
  EXPECT_EQ(runLiftExport(job(dir, {"ebu"}, true, false), fake.writers(), record).written, 1);
  // With one file its fractions are those of the whole run.
  EXPECT_EQ(fractions, (std::vector<double>{0, 0.5, 1}));
  fractions.clear();
  EXPECT_EQ(runLiftExport(job(dir, {"ebu"}, false, true), fake.writers(), record).written, 1);
  EXPECT_EQ(fractions, (std::vector<double>{0}));

  // Cleared so that the check after the next three runs covers them alone: no targets, no format,
  // and a target id that does not exist.
  fake.calls.clear();
  EXPECT_EQ(runLiftExport(job(dir, {}, true, true), fake.writers(), record).written, 0);
  EXPECT_EQ(runLiftExport(job(dir, {"atmos"}, false, false), fake.writers(), record).written, 0);
  EXPECT_EQ(runLiftExport(job(dir, {"nowhere"}, true, true), fake.writers(), record).written, 0);
  EXPECT_TRUE(fake.calls.empty());

  const std::string failing = folder("failing");
  // Only the ADM file fails. The run goes on to the package of the same target, and the failed
  // master gets no note.
  fake.failing = {"lift_youtube_-14LUFS.wav"};
  const TLVLiftExportEnd end = runLiftExport(job(failing, {"youtube"}, true, true), fake.writers(), record);
  EXPECT_EQ(end.written, 1);
  EXPECT_EQ(end.failed, std::vector<std::string>{"lift_youtube_-14LUFS.wav"});
  EXPECT_FALSE(std::filesystem::exists(failing + "/lift_youtube_-14LUFS.wav.json"));
  EXPECT_TRUE(std::filesystem::exists(failing + "/lift_youtube_-14LUFS.tlv.json"));

  // A master its note cannot describe is written but gets no note.
  const std::string undescribed = folder("undescribed");
  // The writer succeeds again, so the read-back is the only thing left to fail.
  fake.failing.clear();
  fake.unreadable = true;
  const TLVLiftExportEnd silent = runLiftExport(job(undescribed, {"youtube"}, true, false), fake.writers(), record);
  EXPECT_EQ(silent.written, 1);
  // The failure carries the note's name, not the master's, which still counts as written.
  EXPECT_EQ(silent.failed, std::vector<std::string>{"lift_youtube_-14LUFS.wav.json"});
  EXPECT_FALSE(std::filesystem::exists(undescribed + "/lift_youtube_-14LUFS.wav.json"));
}

}  // namespace

}  // namespace delivery_note_test
