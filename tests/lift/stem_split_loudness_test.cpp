// The ADM masters of the stem split tools window are as loud as their targets
// say: each master, read back and rendered on the rig the mix was measured on,
// lands at the target minus its peak-safe reduction, and libebur128 reads the
// same loudness from that render's speaker feeds.
#include "lift/stem_split_tools_view.h"
#include "lift_window_fixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include <algorithm>
#include <cmath>

#include "analysis/loudness_target.h"
#include "analysis/loudness.h"
#include "core/rig_gains.h"
#include "formats/adm/adm_bwf_reader.h"
#include "platform/audio_file.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/test_signals.h"

namespace stem_split_loudness_test {

using namespace liftfixture;
using testsignals::Channels;

namespace {

// Three generated stems go through the window's own measure and export buttons, and each ADM
// master that comes out is turned back into scan rows and speaker feeds to be measured again. One
// rig and one focus serve the scripted scan, the panning of the feeds and the second measurement,
// so a deviation points at the master and not at the listening setup. The measurement comes before
// the export, because its loudness and true peak give the level each master is expected to reach.
const std::vector<TALVENRigSpeaker> rig = {
    {"L", 1, -1, 0, 1.7320509f},           {"R", 2, 1, 0, 1.7320509f},           {"C", 3, 0, 0, 2},
    {"LFE", 4, 0, -0.6840402f, 1.8793852f}, {"Lss", 5, -1.9696156f, 0, -0.34729615f},
    {"Rss", 6, 1.9696156f, 0, -0.34729615f}, {"Lrs", 7, -1.2313232f, 0, -1.5760212f},
    {"Rrs", 8, 1.2313232f, 0, -1.5760212f},  {"Ltf", 9, -1, 1.4142135f, 1},
    {"Rtf", 10, 1, 1.4142135f, 1},            {"Ltr", 11, -1, 1.4142135f, -1},
    {"Rtr", 12, 1, 1.4142135f, -1}};
constexpr float kFocus = 1;

// Gives one vector per channel, read in a single call; a file that does not open or comes up short
// gives no channels at all, which renderMaster takes as a failure.
Channels readAll(const std::string& path) {
  std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path);
  if (!reader) return {};
  Channels channels(static_cast<size_t>(reader->channelCount()), std::vector<float>(static_cast<size_t>(reader->length())));
  std::vector<float*> pointers;
  for (auto& channel : channels) pointers.push_back(channel.data());
  if (reader->read(pointers.data(), reader->length()) != reader->length()) return {};
  return channels;
}

// The master's objects as rows of the scan (one mono file each) and the
// speaker feeds of the same rows, panned by the rig panning.
struct MasterRender {
  std::vector<TALVENSpatialScanTrack> rows;
  Channels feeds;
};

MasterRender renderMaster(const std::string& master, const std::string& scratch) {
  MasterRender render;
  const std::optional<TALVENNeutralScene> scene = readADMBWF(master);
  const Channels channels = readAll(master);
  if (!scene || channels.empty()) return render;
  const size_t frames = channels[0].size();
  render.feeds.assign(rig.size(), std::vector<float>(frames, 0.0f));
  for (const TALVENNeutralElement& element : scene->objects()) {
    if (element.audio.channels.empty() || element.trajectory.empty()) continue;
    const std::vector<float>& samples = channels.at(static_cast<size_t>(element.audio.channels[0]));
    const TALVENNeutralKey& at = element.trajectory[0];
    // Decibels of the element and of its key add up before they become one factor: -4 and -2 dB
    // give -6 dB, about 0.5.
    const float gain = std::pow(10.0f, (element.gainDB + at.gainDB) / 20);
    const std::string file = scratch + "/" + element.id + ".wav";
    // The samples are written without the gain, as the row carries it; the feeds below apply it
    // themselves. The element's id keeps the files of one master apart.
    testenv::writeFloatWav(file, {samples}, 48000);
    render.rows.push_back({file, 0, 0, gain, at.x, at.y, at.z, element.size});
    const std::vector<float> pans = rigPanGains(rig, at.x, at.y, at.z, element.size, kFocus);
    for (size_t k = 0; k < rig.size(); ++k)
      for (size_t i = 0; i < frames; ++i) render.feeds[k][i] += gain * samples[i] * pans[k];
  }
  return render;
}

TEST(StemSplitLoudness, EachADMMasterRendersAtItsTargetLessItsPeakSafeReduction) {
  Dialogs dialogs;
  EditProject edit{makeDetachedEditContext()};
  EditTracks tracks;
  const struct {
    const char* role;
    double amplitude;
    float x, y, z;
  } stems[] = {{"stem.vocals", 0.025, 0, 0, 2}, {"stem.bass", 0.015, -1, 0.2f, 1}, {"stem.drums", 0.005, 1.5f, 1, -1}};
  uint64_t seed = 3;
  for (const auto& stem : stems) {
    std::vector<float> audio = testsignals::noise(stem.amplitude, 4, 48000, seed++);
    // Hits far above the noise: the true peak stands well above the loudness.
    if (std::string(stem.role) == "stem.drums")
      for (size_t i = 1000; i < audio.size(); i += 12000) audio[i] = 0.5f;
    EditTrack t;
    t.type = "spatial_object";
    t.name = t.role = stem.role;
    t.filename = std::string(stem.role) + ".wav";
    t.duration = 4;
    t.volume = 0.5f;
    t.x = stem.x, t.y = stem.y, t.z = stem.z;
    testenv::writeFloatWav(edit.projectDir().toStdString() + "/tracks/" + t.filename,
                           {audio}, 48000);
    tracks.push_back(t);
  }
  edit.setTracks(tracks);

  StemSplitToolsServices services;
  // Runs the real measurement within the call, so the result is there as soon as the click on the
  // button returns.
  services.scan = [](std::vector<TALVENSpatialScanTrack> rows, TALVENSpatialScanProgress,
                     TALVENSpatialScanCompletion done) {
    const TALVENSpatialScanResult result = measureSpatialLoudness(rows, rig, kFocus, {});
    done(result.integratedLUFS, result.peakDB);
  };
  // The model adds this to the measured loudness. A master that left it out would land 3 dB away
  // from its target, far beyond the tolerance.
  services.mixerGainDB = [] { return -3.0f; };
  StemSplitToolsView view(std::make_unique<StemSplitToolsModel>(edit, services), {});
  view.resize(560, 900);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  click(view.findChild<QWidget*>(QStringLiteral("measureButton")));
  ASSERT_TRUE(view.model().measured());
  const float measured = *view.model().measured(), truePeak = view.model().measuredTP();
  ASSERT_GT(measured, -50.0f);
  // Quiet noise with loud hits: both targets ask for more gain than the hits' ceiling allows.
  click(view.findChild<QWidget*>(QStringLiteral("row_apple")));
  // A click toggles the box, so the check after it makes sure that the packages are off and only
  // ADM masters get written.
  click(view.findChild<QWidget*>(QStringLiteral("tlvCheck")));
  ASSERT_FALSE(view.findChild<QCheckBox*>(QStringLiteral("tlvCheck"))->isChecked());
  const QString folder = freshFolder("loudness");
  dialogs.script.folderAnswers.push_back(folder);
  click(view.findChild<QWidget*>(QStringLiteral("exportButton")));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !view.model().exportProgress(); }, 120000));

  bool heldBack = false;
  for (const char* id : {"atmos", "apple"}) {
    SCOPED_TRACE(id);
    const TALVENLoudnessTarget target = *TALVENLoudnessTarget::byID(id);
    const float trim = target.lufsTarget - measured;
    // With a mix at -24 LUFS peaking at -4 dB, a target of -18 LUFS and a ceiling of -1 dB, the
    // trim is 6 dB and the peak would reach 2 dB; 3 dB are held back, and the master is expected
    // at -21 LUFS.
    const float peakSafe = std::max(trim + truePeak - target.truePeakDB, 0.0f);
    heldBack = heldBack || peakSafe > 0.5f;
    const std::string master = folder.toStdString() + "/lift_" + id + "_" +
                               std::to_string(static_cast<int>(target.lufsTarget)) + "LUFS.wav";
    const MasterRender render = renderMaster(master, testenv::scratchFolder(std::string("loudness-") + id));
    // Also catches a master that could not be read, as its render comes back without rows.
    ASSERT_EQ(render.rows.size(), 3u);
    const TALVENSpatialScanResult scanned = measureSpatialLoudness(render.rows, rig, kFocus, {});
    EXPECT_NEAR(scanned.integratedLUFS, target.lufsTarget - peakSafe, 0.5);
    // A second opinion from the feeds, which the scan never sees. Both read the same signal, so
    // the margin is narrower than that for the target.
    const testsignals::Ebur128Reading judge =
        testsignals::ebur128Measure(render.feeds, 48000, loudnessIndexWeights(static_cast<int64_t>(rig.size())));
    EXPECT_NEAR(judge.integrated, scanned.integratedLUFS, 0.1);
  }
  // Had no target been held back by more than the 0.5 dB tolerance, masters without the peak
  // reduction could pass as well.
  EXPECT_TRUE(heldBack);
}

}  // namespace

}  // namespace stem_split_loudness_test
