// The DJ mix law's cost per applied mix: two decks of 200 object keys each
// (100 stereo tracks) playing with voices in the mixer, four group lanes, the
// crossfader moving a little every mix. Reports the mean time of one applyMix
// and its share of the mix timer's 1/30 s period (target < 0.2 %).
//   build/test/bench/dj/bench_dj_mix
#include "dj/dj_engine.h"
#include "mixer/voice_mixer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTracks = 100;

void addDeck(TALVENVoiceMixer& mixer, TALVENDJEngine& engine, DJSlot slot,
             const std::shared_ptr<std::vector<float>>& samples) {
  static const char* const groups[] = {"drums", "bass", "vocal", "atmo"};
  TLVDJDeck deck;
  deck.slot = slot;
  deck.deck = TALVENDeck{};
  for (int t = 0; t < kTracks; ++t) {
    const std::string key = "DJ" + djSlotText(slot) + "0/t" + std::to_string(t);
    for (const std::string& k : {key, key + "#R"}) {
      TALVENVoiceMixer::ObjectDescription sound;
      sound.playback.samples = samples->data();
      sound.playback.frameCount = static_cast<int64_t>(samples->size());
      sound.x = static_cast<float>(t % 10) / 10.0f - 0.5f;
      sound.z = 1.0f;
      sound.keepAlive = samples;
      mixer.addObject(k, std::move(sound));
      deck.deck->keys.push_back(k);
      deck.groups[k] = groups[t % 4];
      deck.base[k] = 0.9f;
    }
  }
  deck.muted = false;
  deck.gain = deck.userGain = 0.8f;
  engine.decks[slot] = std::move(deck);
}

void ApplyMixTwoDecks(benchmark::State& state) {
  auto mixer = std::make_unique<TALVENVoiceMixer>();
  mixer->setDefaultSpeakers();
  double now = 0;
  TALVENDJEngine engine({mixer.get(), nullptr, {}, [&now] { return now += 1; }});
  const auto samples = std::make_shared<std::vector<float>>(48000, 0.1f);
  addDeck(*mixer, engine, DJSlot::a, samples);
  addDeck(*mixer, engine, DJSlot::b, samples);
  mixer->updateAudibility();
  mixer->reallocVoices();
  engine.lastLanes = {{"drums", 0.4f, 0.3f, false, false},
                      {"bass", 0.5f, 0.2f, true, false},
                      {"vocal", 0.6f, 0.3f, false, false},
                      {"atmo", 0.5f, 1.0f, false, false}};
  float xfade = 0;
  for (auto _ : state) {
    xfade = xfade >= 1.0f ? 0.0f : xfade + 0.01f;
    engine.lastXfade = xfade;
    engine.applyMix();
    // The voice commands the mix queued would be drained by the render thread.
    benchmark::DoNotOptimize(mixer->object(0).gain);
  }
  // seconds / (iterations / 3000) = 100 × (seconds per mix) / (1/30 s).
  state.counters["share_of_period_%"] = benchmark::Counter(static_cast<double>(state.iterations()) / 3000.0,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ApplyMixTwoDecks)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
