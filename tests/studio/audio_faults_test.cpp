// Audio that is not what it claims, through every engine that reads audio:
// a float WAV that NumPy wrote with one NaN, +Inf or -Inf at frame 1,000, a
// WAV from sox cut to half the data its header states, and a good file under
// a Latin-1 name. Every row ends in the engine's own error for that file (the
// one text that names the file and the frame, for a non-finite sample), no
// output carries a final name made from the faulty file, and the other files
// of the same batch are measured and their report is written, as jq reads it.
// A good file of a Latin-1 name is measured and named, escaped, in the report.
#include "analysis/codec_preset.h"
#include "analysis/loudness_target.h"
#include "analysis/tool_report.h"
#include "core/audio_convert.h"
#include "export/transform_engine.h"
#include "export/transform_hub_model.h"
#include "lift/upmix_model.h"
#include "lift/upmix_render.h"
#include "lift/upmix_report.h"
#include "stems/stem_feature_analysis.h"
#include "support/audio_faults.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"
#include "syscheck/convert_batch.h"
#include "tools/checks/club_check.h"
#include "tools/checks/club_listening.h"
#include "tools/checks/codec_check.h"
#include "tools/checks/loudness_check_model.h"
#include "tools/checks/master_qc.h"
#include "tools/checks/qc_report.h"
#include "tools/delivery/delivery_pack_engine.h"
#include "tools/delivery/delivery_pack_report.h"
#include "tools/delivery/slicer.h"
#include "tools/delivery/slicer_log.h"
#include "tools/delivery/stem_doc.h"
#include "tools/delivery/stem_doc_report.h"
#include "tools/filetools/null_test.h"
#include "tools/filetools/null_test_report.h"
#include "tools/fold/fold_report.h"
#include "tools/fold/fold_run.h"
#include "tools/reference/ref_report.h"
#include "tools/reference/ref_track.h"
#include "tools/reference/refplus_report.h"
#include "tools/reference/refplus_run.h"
#include "tools/upmix/upmix_model.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace audio_faults_test {

namespace fs = std::filesystem;

namespace {

// What an engine made of a batch: per file the engine's error ("" when it
// measured the file), the report its pane saves when it has one, and the
// names of the outputs it wrote.
struct Outcome {
  std::vector<std::string> errors;
  std::optional<nlohmann::json> report;
};

using Run = std::function<Outcome(const std::vector<std::string>& files, const std::string& out)>;

// Marks of an outcome that has no text of its own.
constexpr const char* kFailedRow = "<failed row>";    // the conversion drops the reason, as its Part says
constexpr const char* kNoSlots = "<nothing to play>";  // the A/B player gets no slots
constexpr const char* kCutShort = "<cut short>";      // measured up to the cut, and the record says so

struct Engine {
  const char* name;
  // The engine's error for a file cut short: a key of the English bundle, or a mark.
  const char* shortRead;
  // Whether a non-finite sample gives the text that names the file (else `shortRead`'s mark).
  bool namesNonFinite;
  Run run;
};

std::string nameOf(const std::string& path) { return fs::path(path).filename().string(); }

std::vector<std::string> errorsOf(const std::vector<std::string>& files, const std::function<std::string(size_t)>& err) {
  std::vector<std::string> errors;
  for (size_t i = 0; i < files.size(); ++i) errors.push_back(err(i));
  return errors;
}

const std::vector<Engine>& engines() {
  static const std::vector<Engine> table = {
      {"Master QC", "sd_err_unreadable", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const TLVMasterQCRun run = runMasterQC(files, "streaming");
         return Outcome{errorsOf(files, [&](size_t i) { return run.results[i].err; }),
                        masterQCReport(run.results, run.release, TLVQCTarget::byID("streaming"))};
       }},
      {"loudness check", "ln_read_failed", true,
       [](const std::vector<std::string>& files, const std::string&) {
         std::vector<TALVENCheckRow> rows;
         for (const std::string& file : files) {
           const LoudnessMeasurement measured = measureCheckFile(file);
           TALVENCheckRow row;
           row.url = file;
           row.lufs = measured.loudness.lufs;
           row.truePeak = measured.truePeak;
           row.err = measured.loudness.err;
           row.done = true;
           rows.push_back(row);
         }
         return Outcome{errorsOf(files, [&](size_t i) { return rows[i].err; }),
                        loudnessCheckReport(rows, TALVENLoudnessTarget::all().front())};
       }},
      {"club check", "club_err_read", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const TLVClubResult result = runClubCheck(files[0], 0, {});
         return Outcome{{result.err}, clubCheckReport(result, nameOf(files[0]))};
       }},
      {"codec check", "cc_err_read", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const std::vector<TLVCodecResult> results = runCodecCheck(files[0], {*findCodecPreset("ytm_normal")}, {}, 0);
         return Outcome{{results.at(0).err}, std::nullopt};
       }},
      {"null test", "nt_err_b", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const TLVNullRun run = runNullTest(files[0], files[1], true, true);
         return Outcome{{"", run.result.err}, nullTestReport(run.result, nameOf(files[0]), nameOf(files[1]))};
       }},
      {"reference", "rf_err_read", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const std::vector<TLVRefTrack> tracks = measureReferenceSet(std::nullopt, files, std::nullopt, {}, 0);
         return Outcome{errorsOf(files, [&](size_t i) { return tracks[i].err; }),
                        referenceReport(tracks, std::nullopt, "", 0)};
       }},
      {"reference-plus", "rp_err_ref", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const TLVRefPlusResult result = runReferencePlus(files[0], files[1]);
         return Outcome{{"", result.err}, referencePlusReport(result)};
       }},
      {"fold", "fo_err_read", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const TLVFoldSetup setup;
         const TLVFoldRun run = runFold(files[0], setup);
         EXPECT_EQ(run.samples.empty(), !run.result.err.empty());
         return Outcome{{run.result.err}, foldReport(run.result, setup, nameOf(files[0]))};
       }},
      {"upmix", "up_err_read", true,
       [](const std::vector<std::string>& files, const std::string&) {
         const TLVUpmixModel model = TLVUpmixModel::builtIns().front();
         const TLVUpmixRun run = upmixStereo(files[0], upmixLayoutKeys().front(), model);
         EXPECT_EQ(run.samples.empty(), !run.result.err.empty());
         return Outcome{{run.result.err}, upmixReport(run.result, model, nameOf(files[0]))};
       }},
      {"transform", "tf_read_failed", true,
       [](const std::vector<std::string>& files, const std::string& out) {
         TALVENTransformOpts opts;
         opts.gainMode = "lufs";
         std::vector<std::string> errors;
         for (const std::string& file : files) errors.push_back(transformAudioFile(file, out, opts).err);
         return Outcome{errors, std::nullopt};
       }},
      {"transform without a scan", "tf_read_failed", true,
       [](const std::vector<std::string>& files, const std::string& out) {
         // No option needs the whole file first: its outputs are written as it is read.
         std::vector<std::string> errors;
         for (const std::string& file : files) errors.push_back(transformAudioFile(file, out, {}).err);
         return Outcome{errors, std::nullopt};
       }},
      {"conversion", kFailedRow, false,
       [](const std::vector<std::string>& files, const std::string& out) {
         std::vector<std::string> errors;
         for (size_t i = 0; i < files.size(); ++i) {
           // The source's own format is the target, so a whole file is copied byte for byte.
           const std::optional<AudioFileInfo> info = audioFileInfo(files[i]);
           ConvBatchSettings settings;
           settings.outDir = QString::fromStdString(out);
           settings.format = ConvFormat::byID(info && info->isFloat ? QStringLiteral("32f") : QStringLiteral("24"));
           const ConvBatchRow row = convertBatchSource(int(i), {files[i], ""}, settings);
           errors.push_back(row.ok ? "" : kFailedRow);
         }
         return Outcome{errors, std::nullopt};
       }},
      {"stem analyzer", kCutShort, true,
       [](const std::vector<std::string>& files, const std::string&) {
         const TLVStemFeatures features = analyzeStemFile(files[0], 0.34);
         return Outcome{{features.cutShort ? kCutShort : features.err}, std::nullopt};
       }},
      {"stem doctor", "sd_err_unreadable", true,
       [](const std::vector<std::string>& files, const std::string&) {
         std::vector<TLVDocFile> measured;
         for (const std::string& file : files) measured.push_back(stemDocAnalyzeFile(file));
         return Outcome{errorsOf(files, [&](size_t i) { return measured[i].err; }),
                        stemDocReport(measured, {}, 24, 48000)};
       }},
      {"delivery pack", "dp_err_unreadable", true,
       [](const std::vector<std::string>& files, const std::string& out) {
         const std::vector<TLVDeliveryPackStem> stems = probeDeliveryStems(files, {});
         std::vector<TLVDeliveryPackVersion> versions = defaultDeliveryVersions(stems);
         const TLVDeliveryPackResult result =
             writeDeliveryVersion(stems, versions.front(), out + "/song" + versions.front().suffix + ".wav", 24, -1);
         EXPECT_EQ(result.ok, result.err.empty());
         // The version mixes every stem: its error is the faulty stem's.
         return Outcome{{"", result.err}, deliveryPackReport({result}, stems, "song")};
       }},
      {"slicer", "sl_err_cut_short", true,
       [](const std::vector<std::string>& files, const std::string& out) {
         const TLVCutSetup setup;
         const std::vector<TLVCutJob> jobs = runSlicer(files, out, setup);
         return Outcome{errorsOf(files, [&](size_t i) { return jobs[i].err; }), slicerLogJSON(jobs, setup)};
       }},
      {"A/B player load", kNoSlots, false,
       [](const std::vector<std::string>& files, const std::string&) {
         return Outcome{{buildListeningSlots(files[0], 0, 120) ? "" : kNoSlots}, std::nullopt};
       }},
  };
  return table;
}

// The engines that take a list, or compare with a first file: they get the
// good file first. The rest get the faulty file alone.
bool takesTheGoodFileFirst(const std::string& engine) {
  for (const char* batch : {"Master QC", "loudness check", "null test", "reference", "reference-plus", "transform",
                            "transform without a scan", "conversion", "stem doctor", "delivery pack", "slicer"})
    if (engine == batch) return true;
  return false;
}

struct Fixture {
  const char* kind;
  std::string path;
  bool nonFinite = false;
  bool cutShort = false;
};

// A good stereo float WAV, then the faulty files: two seconds each.
std::vector<Fixture> makeFixtures(const std::string& folder, std::string& good) {
  good = folder + "/good.wav";
  testenv::writeNumpyFloatWav(good, 2, 2.0);
  std::vector<Fixture> fixtures = {{"nan", folder + "/nan.wav", true, false},
                                   {"+inf", folder + "/inf.wav", true, false},
                                   {"-inf", folder + "/minus_inf.wav", true, false},
                                   {"cut short", folder + "/cut.wav", false, true},
                                   {"Latin-1 name", testenv::latin1Name(folder), false, false}};
  testenv::writeNumpyFloatWav(fixtures[0].path, 2, 2.0, 1000, testenv::BadSample::nan);
  testenv::writeNumpyFloatWav(fixtures[1].path, 2, 2.0, 1000, testenv::BadSample::inf);
  testenv::writeNumpyFloatWav(fixtures[2].path, 2, 2.0, 1000, testenv::BadSample::minusInf);
  testenv::writeCutShortWav(fixtures[3].path);
  testenv::writeNumpyFloatWav(fixtures[4].path, 2, 2.0);
  return fixtures;
}

// Every file below the folder, by its path below it.
std::vector<std::string> outputsBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
  return files;
}

}  // namespace

TEST(AudioFaults, EveryEngineEndsInItsErrorForTheFileAndTheRestOfTheBatchIsReported) {
  std::string good;
  const std::vector<Fixture> fixtures = makeFixtures(testenv::scratchFolder("audio_faults"), good);
  ASSERT_FALSE(::testing::Test::HasFailure());
  testenv::BundleLanguage english{QStringLiteral("en")};
  const QMap<QString, QString> texts = testenv::readStringsBundle(QStringLiteral("en"));
  int row = 0;
  for (const Engine& engine : engines()) {
    for (const Fixture& fixture : fixtures) {
      SCOPED_TRACE(std::string(engine.name) + " × " + fixture.kind);
      const bool withGood = takesTheGoodFileFirst(engine.name);
      const std::vector<std::string> files =
          withGood ? std::vector<std::string>{good, fixture.path} : std::vector<std::string>{fixture.path};
      const std::string out = testenv::scratchFolder("audio_faults_out/" + std::to_string(++row));
      const Outcome outcome = engine.run(files, out);
      ASSERT_EQ(outcome.errors.size(), files.size());

      std::string expected;
      const std::string name = nameOf(fixture.path);
      if (fixture.nonFinite && engine.namesNonFinite)
        expected = name + " holds a sample that is not a finite number (NaN or infinity) at frame 1000.";
      else if (fixture.nonFinite || fixture.cutShort)
        expected = engine.shortRead[0] == '<' ? std::string(engine.shortRead)
                                              : texts.value(QLatin1String(engine.shortRead)).toStdString();
      EXPECT_EQ(outcome.errors.back(), expected);
      if (withGood) {
        EXPECT_EQ(outcome.errors.front(), "") << "the good file of the batch";
      }

      // Nothing made from a faulty file carries a final name; a good file's outputs are there.
      const std::string faultyBase = fs::path(fixture.path).stem().string();
      for (const std::string& output : outputsBelow(out)) {
        const bool fromFaulty = output.find(faultyBase) != std::string::npos ||
                                (std::string(engine.name) == "delivery pack" && !expected.empty());
        EXPECT_FALSE((fixture.nonFinite || fixture.cutShort) && fromFaulty) << output;
      }

      if (!outcome.report) continue;
      const QString reportPath = QString::fromStdString(out + "/report.json");
      ASSERT_TRUE(writeToolReport(*outcome.report, reportPath)) << "the report of the batch is written";
      std::string strings;
      ASSERT_EQ(testenv::run("jq -r '[.. | strings] | .[]' '" + reportPath.toStdString() + "'", &strings), 0);
      if (withGood) {
        EXPECT_NE(strings.find("good"), std::string::npos) << "the good file is in the report";
      }
      if (std::string(fixture.kind) == "Latin-1 name") {
        EXPECT_NE(strings.find("caf\\xE9"), std::string::npos) << "the report names the file, escaped:\n" << strings;
      }
    }
  }
}

}  // namespace audio_faults_test
