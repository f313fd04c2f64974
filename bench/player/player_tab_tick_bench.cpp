// One tick of the play tab with 500 queue items and two decks in the object
// mixer: a current deck of 32 tracks and the next deck of 32 crossing into it
// (the tick reads the mixer and checks the hand-over), and one tick in the
// crossfade window while the next item is not unpacked yet (the tick looks for
// its cache entry every time). The median of the rounds of each as a share of
// the tick's 66 ms period (target below 2 %).
//   build/test/bench/player/bench_player_tab_tick [--rows=500] [--rounds=2000]
#include "core/play_queue.h"
#include "core/player_state.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/deck.h"
#include "player/player_tab_model.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QThreadPool>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::secondsOf;

constexpr int kTracks = 32;

// A package folder of kTracks mono tracks of a tenth of a second.
void writePackage(const QString& folder) {
  QDir().mkpath(folder + QStringLiteral("/tracks"));
  nlohmann::json tracks = nlohmann::json::array();
  std::vector<float> tone(4800, 0.1f);
  for (int i = 0; i < kTracks; ++i) {
    const std::string id = "t" + std::to_string(i);
    tracks.push_back({{"id", id}, {"filename", "tracks/" + id + ".wav"}, {"name", id}, {"type", "spatial_object"},
                      {"initial_volume", 1.0}});
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open((folder + "/tracks/").toStdString().append(id + ".wav").c_str(), SFM_WRITE, &info);
    sf_writef_float(file, tone.data(), static_cast<sf_count_t>(tone.size()));
    sf_close(file);
  }
  std::ofstream((folder + "/spatial.json").toStdString())
      << nlohmann::json{{"version", "1.0"}, {"tracks", tracks}, {"movements", nlohmann::json::array()},
                        {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0}}}}
             .dump();
  std::ofstream((folder + "/manifest.json").toStdString()) << R"({"package": {"title": "b", "duration": 240}})";
}

// The model over the mixer with the package playing as the current deck of 240 s.
std::unique_ptr<PlayerTabModel> currentDeck(TALVENVoiceMixer& mixer, TALVENStreamEngine& streams,
                                            const TALVENDeckOpening& tracks, const QString& folder) {
  PlayerTabServices services;
  services.mixer = &mixer;
  services.streams = &streams;
  services.studioPrepared = [] { return true; };
  services.studioTracks = [&tracks] {
    std::vector<StudioTrack> rows;
    for (const TALVENDeckBall& ball : tracks.balls)
      rows.push_back(StudioTrack{ball.id, 0, ball.id, "spatial_object", "", false, false});
    return rows;
  };
  services.feedVoiceMixer = [&] { TALVENDeck::loadIntoMixer(tracks, 0, 0, 1.0f, mixer, streams); };
  services.playMixer = [&mixer] { mixer.isPlaying = true; };
  auto model = std::make_unique<PlayerTabModel>(services, PlayerItemJobs{});
  model->ticker().stop();
  transportDuration = 240.0;
  model->openPlayerFolder(folder, playQueue[0], 0);
  return model;
}

// The median tick, seconds.
double tickTime(PlayerTabModel& model, int rounds) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) times.push_back(secondsOf([&] { model.tick(); }));
  return median(times);
}

void report(const char* what, double tick_s) {
  std::printf("  %s: %.2f us = %.5f %% of a %d ms tick (target < 2 %%)\n", what, tick_s * 1e6,
              100.0 * tick_s / (PlayerTabModel::kTickMs / 1000.0), PlayerTabModel::kTickMs);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int rows = std::max(2, std::atoi(option(argc, argv, "rows", "500").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "2000").c_str()));

  const QString root = QDir::tempPath() + QStringLiteral("/bench_player_tab_tick");
  QDir(root).removeRecursively();
  const QString folder = root + QStringLiteral("/package");
  writePackage(folder);
  talvenQueueClear();
  for (int i = 0; i < rows; ++i) talvenQueueAdd(QStringLiteral("%1/row%2.tlv").arg(root).arg(i));

  currentTab = TALVENMainTab::play;  // the tab shows: its tick works
  TALVENVoiceMixer mixer;
  mixer.setDefaultSpeakers();
  TALVENStreamEngine streams{mixer};
  const std::optional<TALVENDeckOpening> current = TALVENDeck::open(folder.toStdString(), "");
  const std::optional<TALVENDeckOpening> next = TALVENDeck::open(folder.toStdString(), "D0/");
  if (!current || !next) {
    std::fprintf(stderr, "the package does not open\n");
    return 1;
  }

  // Two decks: the next one installed 4.2 s before the current one's end.
  std::unique_ptr<PlayerTabModel> model = currentDeck(mixer, streams, *current, folder);
  mixer.masterPlayhead = 236 * 48000;
  model->installNextDeck(*next, 1, playQueue[1], 4.0, 1.0f);
  if (!model->nextDeck()) return 1;
  mixer.masterPlayhead = 238 * 48000;
  const double twoDecks = tickTime(*model, rounds);

  // The crossfade window with the next item not unpacked: no deck, a look each tick.
  model = currentDeck(mixer, streams, *current, folder);
  const double asking = tickTime(*model, rounds);
  if (model->overlapTried()) return 1;

  std::printf("%d queue items, %d tracks per deck, median of %d ticks:\n", rows, kTracks, rounds);
  report("two decks, before the hand-over", twoDecks);
  report("next item not unpacked, asked every tick", asking);
  QThreadPool::globalInstance()->waitForDone();
  streams.stop();
  talvenQueueClear();
  QDir(root).removeRecursively();
  return 0;
}
