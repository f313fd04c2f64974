#pragma once
// Packages for the engine tests, written the way outside tools write them:
// WAV files by Python's scipy (32-bit float), the package by Info-ZIP
// ("zip -0 -r"). The fixture gives every test the shared engine with a clean
// player state and services that start no device.
#include "core/folders.h"
#include "core/play_queue.h"
#include "core/player_state.h"
#include "core/rig_gains.h"
#include "core/rig_state.h"
#include "core/settings_mirrors.h"
#include "core/slots.h"
#include "engine/engine.h"
#include "engine/player_status.h"
#include "engine/speaker_rig.h"
#include "wired_shared.h"
#include "mixer/transport.h"
#include "mixer/offline_render.h"
#include "mixer/transport_values.h"
#include "mixer/voice_mixer.h"
#include "support/log_capture.h"
#include "support/player_tracks_reset.h"
#include "support/test_env.h"

#include <QDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace enginetest {

namespace fs = std::filesystem;
using nlohmann::json;

// One channel of a test file: a sine of `hz` (a constant when hz is 0).
struct Tone {
  double hz = 0;
  float amplitude = 0;
};

inline void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A 48 kHz 32-bit float WAV written by scipy.
inline void writeWav(const fs::path& path, const std::vector<Tone>& channels, int64_t frames) {
  fs::create_directories(path.parent_path());
  std::string columns;
  for (const Tone& t : channels)
    columns += "np.full(n, " + testenv::numberText(t.amplitude) + ", np.float32)" +
               (t.hz > 0 ? " * np.sin(2 * np.pi * " + testenv::numberText(t.hz) + " * np.arange(n) / 48000)" : "") + ",";
  const std::string script = "import numpy as np\nfrom scipy.io import wavfile\nn = " + std::to_string(frames) +
                             "\nd = np.stack([" + columns + "], axis=1).astype(np.float32)\nwavfile.write('" +
                             path.string() + "', 48000, d)\n";
  ASSERT_EQ(testenv::runPython(script), 0) << script;
}

// A track of spatial.json with the keys the tests use.
inline json track(const std::string& id, const std::string& type, const std::string& file, float volume = 1.0f) {
  return {{"id", id}, {"filename", file}, {"name", id}, {"type", type}, {"initial_volume", volume}};
}

inline json manifestJson(const std::string& title, double duration, int64_t tracks) {
  return {{"package", {{"title", title}, {"duration", duration}}},
          {"audio", {{"codec", "wav"}, {"total_tracks", tracks}}}};
}

inline json spatialJson(json tracks, json movements = json::array()) {
  return {{"version", "1.0"},
          {"tracks", std::move(tracks)},
          {"movements", std::move(movements)},
          {"environment", {{"reverb_preset", "mediumRoom"}, {"reverb_mix", 0.2}}}};
}

// A package folder under the scratch root.
inline fs::path packageFolder(const std::string& name) {
  const fs::path folder = fs::path(testenv::scratchRoot().toStdString()) / "packages" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

inline void writeJsonFiles(const fs::path& folder, const json& manifest, const json& spatial) {
  writeText(folder / "manifest.json", manifest.dump(2));
  writeText(folder / "spatial.json", spatial.dump(2));
}

// Packs the folder's contents (not the folder itself) with Info-ZIP, stored.
inline fs::path zipFolder(const fs::path& folder) {
  const fs::path archive = folder.string() + ".tlv";
  fs::remove(archive);
  EXPECT_EQ(testenv::run("cd '" + folder.string() + "' && zip -q -0 -r -y '" + archive.string() + "' ."), 0);
  return archive;
}

// The engine's temporary base, without the trailing slash.
inline fs::path tempBase() { return fs::path(talvenTempFolder().toStdString()).parent_path(); }

// The files left in the engine's temporary base.
inline std::vector<std::string> tempFolderEntries() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(tempBase(), error))
    names.push_back(entry.path().filename().string());
  return names;
}

// Amplitude of a sine of `hz` in samples [from, from + count) (an integer
// number of cycles), by projection onto sine and cosine.
inline double toneAmplitude(const std::vector<float>& x, double hz, size_t from, size_t count) {
  double s = 0, c = 0;
  for (size_t i = from; i < from + count && i < x.size(); ++i) {
    const double phase = 2 * M_PI * hz * static_cast<double>(i) / 48000.0;
    s += x[i] * std::sin(phase);
    c += x[i] * std::cos(phase);
  }
  return 2 * std::sqrt(s * s + c * c) / static_cast<double>(count);
}

// A 7.1 rig in channel order: L R C LFE Lss Rss Lrs Rrs.
inline std::vector<TALVENRigSpeaker> rig71() {
  return {{"L", 1, -1, 0, 1},    {"R", 2, 1, 0, 1},     {"C", 3, 0, 0, 1},      {"LFE", 4, 0, -0.5f, 1},
          {"Lss", 5, -1, 0, 0},  {"Rss", 6, 1, 0, 0},   {"Lrs", 7, -1, 0, -1},  {"Rrs", 8, 1, 0, -1}};
}

// The shared engine on a clean player state, with services that start no
// device: the tests render the mixer themselves.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The speaker rig is up before any package plays; it routes the beds of a
    // feed. Made first, so that publishing its own rig cannot touch a test's.
    enginetest::wiredSharedRig();
    _TALVENEngine& e = enginetest::wiredSharedEngine();
    saved_ = e.services;
    e.services.outputChannels = [this] { return deviceChannels; };
    e.services.startMixerOutput = [] { return std::string(); };
    e.services.playMixer = [this] { calls.push_back("play"); };
    e.services.stopMixer = [this] { calls.push_back("stop"); };
    e.services.seekMixer = [this](int64_t frame) { calls.push_back("seek " + std::to_string(frame)); };
    resetState();
    log.clear();  // a test's lines start here
  }

  void TearDown() override {
    resetState();
    engine().services = saved_;
  }

  static _TALVENEngine& engine() { return _TALVENEngine::shared(); }
  static TALVENVoiceMixer& mixer() { return TALVENVoiceMixer::shared(); }

  void resetState() {
    // The slots first: they may hold closures over a finished test's locals.
    onStateChange.clear();
    onError.clear();
    onTimeUpdate.clear();
    onSpeakerLevels.clear();
    onObjectUpdate.clear();
    onQueueIndexChanged.clear();
    onPlaybackFinished.clear();
    onTrackLoaded.clear();
    onBeforeVoiceFeed.clear();
    spaceMonitorMoveObjectHook.clear();
    _TALVENEngine& e = engine();
    e.close();
    e.activeMovements.reset();
    mixer().isPlaying = false;
    mixer().resetObjects();
    mixer().seek(0);
    mixer().rigSpeakersSorted.clear();
    mixer().setDefaultSpeakers();
    mixer().maxFrames = mixerInitialMaxFrames;
    // A voice keeps the gains of channels its last rig had and a smaller rig
    // does not set again; start every test from silent gain rows.
    for (int32_t v = 0; v < mixerSlotCount; ++v)
      for (int k = 0; k < mixerChannelCount; ++k) {
        mixer().curGain(v, k).store(0.0f, std::memory_order_relaxed);
        mixer().tgtGain(v, k).store(0.0f, std::memory_order_relaxed);
      }
    // The render thread would have taken the commands of this test by now: a
    // silent render drains them, so the next test starts from an idle mixer.
    mixer().transportRamp = 0.0f;
    while (mixer().pendingCommandCount() != 0) renderOffline(mixer(), 64, 64);
    TALVEN_RIG_SPEAKERS.clear();
    rigOutputMode = "binaural";
    binauralOn = false;
    channelFXOn = false;
    mutedSpeakers = 0;
    outputMuted = false;
    outputDimmed = false;
    dimLevelDB = -10.0f;
    masterVolume = 1.0f;
    foldLawDB = -3.0f;
    streamingOn = false;
    currentTab = TALVENMainTab::welcome;
    motionEnabled = true;
    sceneObjectCount = 0;
    playerLoopOn = false;
    timelineLoopOn = false;
    timelineLoopStart = 0;
    timelineLoopEnd = 0;
    testenv::clearPlayerTracks();
    reverbPresetOverride.reset();
    useSceneReverbBlend = true;
    talvenQueueClear();
    repeatMode = TALVENRepeatMode::off;
    calls.clear();
  }

  // Every log line since SetUp that contains the text.
  std::vector<std::string> logLinesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const std::string& line : log.lines())
      if (line.find(text) != std::string::npos) found.push_back(line);
    return found;
  }

  uint32_t deviceChannels = 16;
  std::vector<std::string> calls;  // the mixer transport calls of the services, in order
  LogCapture log;

 private:
  _TALVENEngine::Services saved_;
};

}  // namespace enginetest
