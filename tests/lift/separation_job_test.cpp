// The separation job as the separation window's model runs it: stems written
// where the layout says with their roles, the six-source request that no
// installed kit serves, and a cancel that leaves no files.
#include "core/jobs.h"
#include "core/localized_text.h"
#include "lift/demucs_test_model.h"
#include "separation_fake_kit.h"
#include "support/float_wav.h"
#include "support/log_capture.h"
#include "support/strings_bundle.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <filesystem>

namespace separation_job_test {

namespace {

namespace fs = std::filesystem;

// Writes 1.5 seconds of stereo, 66150 frames at 44100 Hz, and returns the path so that the call
// can stand in an initializer.
std::string stereoSource(const std::string& path, double rate) {
  const auto frames = static_cast<size_t>(rate * 1.5);
  std::vector<std::vector<float>> planes(2, std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i) {
    // A click every 9000 frames, in the left channel only. With the sine it can exceed 1.0, which
    // a float file holds without clipping.
    planes[0][i] = 0.3f * std::sin(static_cast<float>(i) * 0.01f) + (i % 9000 == 0 ? 0.8f : 0.0f);
    planes[1][i] = 0.3f * std::sin(static_cast<float>(i) * 0.013f);
  }
  testenv::writeFloatWav(path, planes, rate);
  return path;
}

// The spy is attached before the job starts, so an early finish is counted too. The event loop
// must run for the signal to arrive; the result is true once exactly one has come.
bool runToEnd(DemucsTestModel& model, const std::string& source, const std::string& outDir, bool use6s) {
  QSignalSpy finished(&model, &DemucsTestModel::finished);
  model.runSeparation(QString::fromStdString(source), QString::fromStdString(outDir), use6s);
  return testenv::processEventsUntil([&] { return finished.count() == 1; });
}

// With no kit installed, a four-stem request falls back to the DSP split. The source has 44100 Hz
// but the stems must have 48000, so the job's resampling is covered as well.
TEST(SeparationJob, TheDSPSplitWritesFloatStereoStemsWithTheirRoles) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  const std::string dir = testenv::scratchFolder("separation_job") + "/written";
  const std::string source = stereoSource(dir + "/in/Song One.wav", 44100);
  DemucsTestModel model;
  ASSERT_TRUE(runToEnd(model, source, dir + "/out", false));
  EXPECT_FALSE(model.running());
  EXPECT_EQ(model.status(), talvenLocalized(QStringLiteral("sep_status_dsp")));
  // A text missing from the bundle could come back as its key, and the check above would still
  // pass.
  EXPECT_NE(model.status(), QStringLiteral("sep_status_dsp"));
  EXPECT_EQ(model.progress(), 1.0f);
  EXPECT_GT(model.elapsed(), 0);
  // Describes the source at its own rate, not at that of the stems.
  EXPECT_EQ(model.srcInfo(), QStringLiteral("44100 Hz · 2 ch · 1.5 s"));
  const std::string folder = dir + "/out/Song One_stems/";
  const char* names[] = {"drums", "bass", "other", "vocals"};
  const char* roles[] = {"stem.drums", "stem.bass", "stem.other", "stem.vocals"};
  // Both sizes must hold before the loop indexes the lists.
  ASSERT_EQ(model.stems().size(), 4);
  ASSERT_EQ(model.liftStems().size(), 4u);
  EXPECT_TRUE(model.showLift());
  for (int i = 0; i < 4; ++i) {
    const std::string path = folder + "Song One_" + names[i] + ".wav";
    SCOPED_TRACE(path);
    EXPECT_EQ(model.stems()[i].toStdString(), path);
    EXPECT_EQ(model.liftStems()[size_t(i)], (TALVENLiftStem{path, roles[i], names[i]}));
    // The quotes are needed because the song's name contains a space.
    EXPECT_EQ(testenv::commandOutput("ffprobe -v error -show_entries stream=channels,codec_name,sample_rate "
                                     "-of default=noprint_wrappers=1 '" + path + "'"),
              "codec_name=pcm_f32le\nsample_rate=48000\nchannels=2\n");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

TEST(SeparationJob, SixSourcesAskForAModelNoKitOffers) {
  const testenv::BundleLanguage english(QStringLiteral("en"));
  // The capture must exist before the job runs, or the message would be missed.
  const LogCapture log;
  const std::string dir = testenv::scratchFolder("separation_job") + "/six";
  const std::string source = stereoSource(dir + "/in/song.wav", 48000);
  DemucsTestModel model;
  ASSERT_TRUE(runToEnd(model, source, dir + "/out", true));
  EXPECT_TRUE(model.use6s());
  EXPECT_EQ(model.status(), talvenLocalized(QStringLiteral("sep_err_no_model")));
  EXPECT_TRUE(model.stems().isEmpty());
  EXPECT_FALSE(model.showLift());
  // The refusal has to come before the output folder is created.
  EXPECT_FALSE(fs::exists(dir + "/out"));
  EXPECT_FALSE(log.startingWith("Trennung: kein Trennmodell installiert — ").empty());
}

TEST(SeparationJob, ACancelDuringTheSeparationLeavesNoFiles) {
  // Declared before the model and therefore destroyed after it. Its constructor clears the hold,
  // so the hold is set afterwards, and its destructor also removes the factory assigned below.
  const testkit::FakeKitInstalled kit;
  testkit::FakeKitScript& script = testkit::fakeKitScript();
  script.hold = true;
  separationKitFactory = [] {
    // The job loads the shipped descriptor; the fake kit takes it as four sources.
    struct Named final : SeparationKit {
      testkit::FakeKit inner;
      // The fake kit accepts only its own two names, so the path is replaced with the four-source
      // one.
      bool load(const std::string&) override { return inner.load("fake-4"); }
      bool fourSources() const override { return true; }
      std::vector<float> infer(std::span<const float> mix, int64_t frames, int workers,
                               std::string_view prefix) override {
        return inner.infer(mix, frames, workers, prefix);
      }
    };
    return std::unique_ptr<SeparationKit>(std::make_unique<Named>());
  };
  const testenv::BundleLanguage english(QStringLiteral("en"));
  const std::string dir = testenv::scratchFolder("separation_job") + "/cancel";
  const std::string source = stereoSource(dir + "/in/song.wav", 48000);
  DemucsTestModel model;
  QSignalSpy finished(&model, &DemucsTestModel::finished);
  model.runSeparation(QString::fromStdString(source), QString::fromStdString(dir + "/out"), false);
  EXPECT_TRUE(model.running());
  // Waits until inference has begun, so that the cancel falls in the middle of it and not before
  // the job gets there.
  ASSERT_TRUE(testenv::processEventsUntil([&] { return script.inside.load(); }));
  // The cancel must come before the hold is released; otherwise the job could finish and write its
  // stems first. The fake inference ignores the flag and returns a full result, which the job then
  // has to discard.
  requestJobCancel();
  script.hold = false;
  ASSERT_TRUE(testenv::processEventsUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(model.status(), talvenLocalized(QStringLiteral("job_aborted")));
  EXPECT_TRUE(model.stems().isEmpty());
  EXPECT_FALSE(fs::exists(dir + "/out"));
  EXPECT_FALSE(jobCancelRequested);  // the job's end clears it
}

}  // namespace

}  // namespace separation_job_test
