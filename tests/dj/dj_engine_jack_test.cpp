// Two DJ decks through the object mixer on the tests' JACK server, recorded by
// an independent JACK client: each deck's sine, measured by NumPy's FFT against
// the deck alone at full lane gain, follows the crossfade law; a stopped deck,
// and a deck installed into the playing mixer, stay silent until they start.
#include "core/settings_mirrors.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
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

namespace dj_engine_jack_test {

namespace {

constexpr double kHzA = 500, kHzB = 1100;

// The amplitudes of deck a's and deck b's sine in frames [from, from + count)
// of the recording's channel sum (NumPy's real FFT; both tones fall on bins).
std::pair<double, double> toneAmplitudes(const JackRecorder::Planes& planes, size_t from, size_t count) {
  std::vector<float> sum(count, 0.0f);
  for (const auto& plane : planes)
    for (size_t i = 0; i < count; ++i) sum[i] += plane[from + i];
  const std::string path = testenv::scratchFolder("dj_jack") + "/sum.f32";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(sum.data()), std::streamsize(count * sizeof(float)));
  std::string out;
  const std::string script = "import numpy as np\n"
                             "x = np.fromfile('" + path + "', dtype='<f4').astype(np.float64)\n"
                             "X = np.abs(np.fft.rfft(x)) * 2 / len(x)\n"
                             "hz = np.fft.rfftfreq(len(x), 1 / 48000)\n"
                             "print('%.12e %.12e' % (X[np.argmin(abs(hz - 500))], X[np.argmin(abs(hz - 1100))]))\n";
  EXPECT_EQ(testenv::runPython(script, &out), 0);
  std::istringstream words(out);
  double a = -1, b = -1;
  words >> a >> b;
  return {a, b};
}

double dB(double ratio) { return 20 * std::log10(std::max(ratio, 1e-300)); }

// What the mixer holds of a deck's track, for a recording that never heard it.
std::string stateOf(TALVENVoiceMixer& mixer, const std::string& key) {
  const auto it = mixer.objectSlots().find(key);
  if (it == mixer.objectSlots().end()) return key + ": no object";
  const TALVENVoiceMixer::SoundObject& o = mixer.object(it->second);
  const TALVENVoicePlayback& p = o.playback;
  return key + ": gain " + std::to_string(o.gain) + ", voice " + std::to_string(o.voice) + ", ring " +
         std::to_string(p.streamVF ? p.streamVF->load() : -1) + " … " + std::to_string(p.streamVT ? p.streamVT->load() : -1) +
         ", playhead " + std::to_string(mixer.masterPlayhead.load());
}

TEST(DJEngineJack, DecksFollowTheCrossfadeLawAndStaySilentUntilTheyStart) {
  const auto jack = testenv::JackTestServer::acquire();
  ASSERT_TRUE(jack) << "no JACK test server (run through scripts/test.sh)";
  const std::string recorderName = "talven-dj-rec-" + std::to_string(getpid());
  JackRecorder recorder(recorderName, 16);
  ASSERT_TRUE(recorder.ok());

  const QString packageA = djtest::makePackage("deck_a.tlv", {{"kick", "kick"}}, {kHzA, 0.05f, 20});
  const QString packageB = djtest::makePackage("deck_b.tlv", {{"kick", "kick"}}, {kHzB, 0.05f, 20});
  // Freewheel runs the server far faster than the disk thread tops the rings
  // up: rings that hold each deck whole (filled at the load) keep the
  // recordings free of underruns, which would end the tones early and spread
  // clicks over every bin.
  streamRingSeconds = 28.0;

  auto live = std::make_unique<TALVENVoiceMixer>();
  TALVENStreamEngine streams(*live);
  double now = 0;
  TALVENDJEngine dj({live.get(), &streams, [&live] { live->isPlaying = true; }, [&now] { return now += 1; }});
  TALVENOutputEngine output(*live, TALVENVoicePool::shared(),
                            systemAudioBackends("talven-dj-mix-" + std::to_string(getpid())));
  output.stopWatching();
  const uint32_t recorderId = jacktest::listedDeviceId(output, recorderName);
  ASSERT_NE(recorderId, 0u);
  output.setOutputDevice(recorderId);
  ASSERT_EQ(output.startEngine(), "");
  ASSERT_TRUE(jacktest::waitForSilentBlocks(*live));

  const auto load = [&dj](const QString& package, DJSlot slot) {
    std::optional<std::string> result;
    dj.load(package, slot, [&result](const std::string& key) { result = key; });
    return testenv::processEventsUntil([&] { return result.has_value(); }) ? *result : std::string("timeout");
  };
  // The transport runs only while a recording listens, so the decks' time
  // is spent in the recordings alone. A recording starts once the transport's
  // fade-out after the last one has played: until the server has run its
  // blocks (at once on a quiet machine, later on a busy one), that tail would
  // be the first sound heard, and its dip spreads deck a's tone over every bin.
  const auto recordPlaying = [&](size_t frames, const JackRecorder::Cue& cue = {}) {
    EXPECT_TRUE(testenv::processEventsUntil([&] { return live->transportRamp.load() == 0.0f; }));
    auto planes = recorder.record(frames, [&live] { live->isPlaying = true; }, cue);
    live->isPlaying = false;
    return planes;
  };
  const std::vector<DJGroupLane> lanes = {{"drums", 0.5f, 0.3f, false, false}};
  ASSERT_EQ(load(packageA, DJSlot::a), "");
  dj.setMix("power", lanes, 0.0f);
  dj.setPlaying(DJSlot::a, true);
  ASSERT_TRUE(live->isPlaying);  // the deck's start started the transport
  live->isPlaying = false;

  {
    // Deck a sounds (the recording starts at its first block).
    const TALVENVoiceMixer::SoundObject& kick = live->object(live->objectSlots().at("DJA0/kick"));
    ASSERT_TRUE(recordPlaying(4800, {})) << stateOf(*live, "DJA0/kick") << " (voice " << kick.voice << ")";
  }
  // Deck b arrives while deck a plays: installed between two blocks of the
  // recording, it must not sound until it starts.
  std::string loadedB;
  const auto arrival = recordPlaying(48000, {4800, [&] { loadedB = load(packageB, DJSlot::b); }});
  ASSERT_TRUE(arrival) << stateOf(*live, "DJA0/kick") << "; " << stateOf(*live, "DJB1/kick");
  ASSERT_EQ(loadedB, "");
  const auto [aAlone, bStopped] = toneAmplitudes(*arrival, 24000, 24000);
  EXPECT_LT(dB(toneAmplitudes(*arrival, 0, 48000).second), -90.0);
  EXPECT_LT(dB(bStopped), -90.0);
  EXPECT_GT(dB(aAlone), -60.0);

  // Deck b at full lane gain, deck a's lane closed.
  dj.setPlaying(DJSlot::b, true);
  live->isPlaying = false;
  dj.setMix("power", lanes, 1.0f);
  const auto full = recordPlaying(36000, {});
  ASSERT_TRUE(full) << stateOf(*live, "DJA0/kick") << "; " << stateOf(*live, "DJB1/kick");
  const double bAlone = toneAmplitudes(*full, 12000, 24000).second;
  EXPECT_GT(dB(bAlone), -60.0);

  for (const float xfade : {0.0f, 0.35f, 0.5f, 0.575f, 1.0f}) {
    SCOPED_TRACE(xfade);
    dj.setMix("power", lanes, xfade);
    const auto recorded = recordPlaying(36000, {});
    ASSERT_TRUE(recorded) << stateOf(*live, "DJA0/kick") << "; " << stateOf(*live, "DJB1/kick");
    // After the glide (1/30 s) the gains hold.
    const auto [a, b] = toneAmplitudes(*recorded, 12000, 24000);
    const float t = djLanePosition(xfade, 0.5f, 0.3f);
    const double wantA = djDeckAGain("power", t), wantB = djDeckBGain("power", t);
    if (wantA > 1e-3)
      EXPECT_NEAR(dB(a / aAlone), dB(wantA), 0.3);
    else
      EXPECT_LT(dB(a), -90.0);
    if (wantB > 1e-3)
      EXPECT_NEAR(dB(b / bAlone), dB(wantB), 0.3);
    else
      EXPECT_LT(dB(b), -90.0);
  }

  // A stopped deck is silent again.
  dj.setPlaying(DJSlot::b, false);
  dj.setMix("power", lanes, 0.5f);
  const auto stopped = recordPlaying(36000, {});
  ASSERT_TRUE(stopped);
  const auto [aHalf, bOff] = toneAmplitudes(*stopped, 12000, 24000);
  EXPECT_NEAR(dB(aHalf / aAlone), dB(djDeckAGain("power", 0.5f)), 0.3);
  EXPECT_LT(dB(bOff), -90.0);

  output.stopEngine();
  dj.eject(DJSlot::a);
  dj.eject(DJSlot::b);
  streams.stop();
  streamRingSeconds = 4.0;
}

}  // namespace

}  // namespace dj_engine_jack_test
