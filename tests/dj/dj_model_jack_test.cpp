// The DJ model's display-only controls on the tests' JACK server: two playing
// decks recorded by an independent JACK client sound the same (level within
// 0.05 dB, the same FFT peak bin per deck) at rest and after tempo +1, EQ 0,
// filter -1, "sync" and "nudge" reached them through their MIDI actions.
#include "core/settings_mirrors.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "dj/midi_service.h"
#include "mixer/output_engine.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "mixer/voice_pool.h"
#include "platform/audio_output_rtaudio.h"
#include "support/jack_output_device.h"
#include "support/jack_recorder.h"
#include "support/jack_test_server.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace dj_model_jack_test {

namespace {

// A bin of -1 is no FFT bin, so it marks a peak that was not read.
struct Peak {
  int bin = -1;
  double amplitude = 0;
};

// The highest bin and its amplitude below and above 800 Hz (deck a's 500 Hz
// and deck b's 1,100 Hz) in frames [from, from + count) of the channel sum,
// by NumPy's real FFT.
std::pair<Peak, Peak> deckPeaks(const JackRecorder::Planes& planes, size_t from, size_t count) {
  // Summing the channels makes the result one signal, however the mixer spreads a deck over them.
  // Every plane must hold at least from + count frames.
  std::vector<float> sum(count, 0.0f);
  for (const auto& plane : planes)
    for (size_t i = 0; i < count; ++i) sum[i] += plane[from + i];
  const std::string path = testenv::scratchFolder("dj_model_jack") + "/sum.f32";
  // The temporary stream closes at the end of the statement, so the file is complete before Python
  // reads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(sum.data()), std::streamsize(count * sizeof(float)));
  std::string out;
  // The factor 2 / len(x) turns a bin's magnitude into the amplitude of the sine. That is exact
  // without a window when the sine fits a whole number of cycles: 24,000 frames at 48 kHz are 0.5
  // s, so bins are 2 Hz apart, 500 Hz falls on bin 250 and 1,100 Hz on bin 550.
  const std::string script = "import numpy as np\n"
                             "x = np.fromfile('" + path + "', dtype='<f4').astype(np.float64)\n"
                             "X = np.abs(np.fft.rfft(x)) * 2 / len(x)\n"
                             "hz = np.fft.rfftfreq(len(x), 1 / 48000)\n"
                             "for lo, hi in ((20, 800), (800, 24000)):\n"
                             "    band = np.where((hz >= lo) & (hz < hi))[0]\n"
                             "    k = band[np.argmax(X[band])]\n"
                             "    print('%d %.12e' % (k, X[k]))\n";
  EXPECT_EQ(testenv::runPython(script, &out), 0);
  std::istringstream words(out);
  Peak a, b;
  words >> a.bin >> a.amplitude >> b.bin >> b.amplitude;
  return {a, b};
}

// The floor keeps the logarithm finite: a ratio of 0 gives -6000 dB instead of minus infinity.
double dB(double ratio) { return 20 * std::log10(std::max(ratio, 1e-300)); }

TEST(DJModelJack, DisplayOnlyControlsLeaveTheSoundAsItIs) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  // The process id keeps the client names of test runs on the same server apart.
  const std::string recorderName = "talven-djm-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());

  // The two tones lie on either side of the 800 Hz split in deckPeaks, so one recording measures
  // both decks. Their 20 s fit into the 28 s ring set below.
  const QString packageA = djtest::makePackage("model_a.tlv", {{"kick", "kick"}}, {500, 0.05f, 20});
  const QString packageB = djtest::makePackage("model_b.tlv", {{"kick", "kick"}}, {1100, 0.05f, 20});
  // Rings that hold each deck whole: freewheel outruns the disk thread.
  streamRingSeconds = 28.0;

  auto live = std::make_unique<TALVENVoiceMixer>();
  TALVENStreamEngine streams(*live);
  double now = 0;
  // Each read moves this clock on by 1, so the engine's time does not depend on how fast the test
  // runs.
  TALVENDJEngine dj({live.get(), &streams, [&live] { live->isPlaying = true; }, [&now] { return now += 1; }});
  TALVENOutputEngine output(*live, TALVENVoicePool::shared(),
                            systemAudioBackends("talven-djm-mix-" + std::to_string(getpid())));
  output.stopWatching();
  // The recorder is the output device here, so it has to exist before the engine is asked for a
  // device of its name.
  const uint32_t recorderId = jacktest::listedDeviceId(output, recorderName);
  ASSERT_NE(recorderId, 0u);
  output.setOutputDevice(recorderId);
  ASSERT_EQ(output.startEngine(), "");
  ASSERT_TRUE(jacktest::waitForSilentBlocks(*live));

  for (const auto& [package, slot] : {std::pair{packageA, DJSlot::a}, std::pair{packageB, DJSlot::b}}) {
    std::optional<std::string> result;
    dj.load(package, slot, [&result](const std::string& key) { result = key; });
    // The wait also keeps result in scope until the callback has written to it.
    ASSERT_TRUE(testenv::processEventsUntil([&] { return result.has_value(); }));
    ASSERT_EQ(*result, "");
  }
  // The factory returns no backend, so no MIDI device takes part and the actions arrive through
  // dispatch alone.
  TALVENMIDI midi([] { return std::unique_ptr<MidiBackend>(); });
  DJModel model(dj, midi);
  model.bindEngine(dj);
  model.registerMidiActions();
  // Refreshing shows a deck as stopped, and play is a toggle, so this comes before the two play
  // actions.
  model.refreshDeck(DJSlot::a);
  model.refreshDeck(DJSlot::b);
  TALVENMIDI::dispatch("deck.a.play", 1.0f);
  TALVENMIDI::dispatch("deck.b.play", 1.0f);
  ASSERT_TRUE(dj.isPlaying(DJSlot::a) && dj.isPlaying(DJSlot::b));
  // The transport runs only while a recording listens.
  live->isPlaying = false;
  const auto record = [&] {
    // 36,000 frames are 0.75 s. The transport starts from the recorder's callback and stops right
    // after, so the decks do not run on during the analysis.
    auto planes = recorder.record(36000, [&live] { live->isPlaying = true; }, {});
    live->isPlaying = false;
    return planes;
  };

  const auto rest = record();
  ASSERT_TRUE(rest);
  // The first 12,000 frames (0.25 s) are skipped to leave out the start; the 24,000 after them
  // reach exactly to the end of the recording.
  const auto [restA, restB] = deckPeaks(*rest, 12000, 24000);
  // Without a level check, two silent recordings could not be told from an unchanged sound.
  EXPECT_GT(dB(restA.amplitude), -60.0);
  EXPECT_GT(dB(restB.amplitude), -60.0);

  for (const char* deck : {"deck.a.", "deck.b."}) {
    const std::string d = deck;
    // These are control values from 0 to 1: filter 0 becomes -1 in the model, and tempo 1 becomes
    // +1.
    for (const auto& [action, value] : std::vector<std::pair<std::string, float>>{{"tempo", 1.0f},
                                                                                  {"eq.hi", 0.0f},
                                                                                  {"eq.mid", 0.0f},
                                                                                  {"eq.lo", 0.0f},
                                                                                  {"filter", 0.0f},
                                                                                  {"sync", 1.0f},
                                                                                  {"nudge", 1.0f}})
      TALVENMIDI::dispatch(d + action, value);
  }
  // Shows that the actions reached the model; otherwise an unchanged sound would prove nothing.
  ASSERT_EQ(model.a().tempo, 1.0f);
  ASSERT_EQ(model.b().filter, -1.0f);
  const auto moved = record();
  ASSERT_TRUE(moved);
  const auto [movedA, movedB] = deckPeaks(*moved, 12000, 24000);
  // A tempo change that reached the audio would move the peak to another bin. The 0.05 dB below
  // allow about 0.6 % in amplitude, enough to catch EQ or filter.
  EXPECT_EQ(movedA.bin, restA.bin);
  EXPECT_EQ(movedB.bin, restB.bin);
  EXPECT_NEAR(dB(movedA.amplitude / restA.amplitude), 0.0, 0.05);
  EXPECT_NEAR(dB(movedB.amplitude / restB.amplitude), 0.0, 0.05);

  DJModel::unregisterMidiActions();
  output.stopEngine();
  dj.eject(DJSlot::a);
  dj.eject(DJSlot::b);
  streams.stop();
  // The ring length is a global, so it is set back for the tests that follow in the same process.
  streamRingSeconds = 4.0;
}

}  // namespace

}  // namespace dj_model_jack_test
