// Loading a deck: 64 stereo stems of float WAV loaded into the shared mixer's
// streamer by TALVENDeck::loadIntoMixer, the prefill of their rings (3 s of
// look-ahead each, both channels of every file) included, against reading the
// same 3 s of every file once with libsndfile, in the same run and with the
// files in the page cache for both. A slot's first load makes its rings; each
// later one takes back the rings of the deck before it once that deck is gone
// (retired past a render block and a disk pass, as in the running program),
// and the rounds measure those. Reports the first load, the median of the
// rounds and the ratio of the later loads (target at most 2×).
//   build/test/bench/player/bench_deck [--stems=64] [--seconds=10] [--rounds=7]
#include "core/settings_mirrors.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "platform/memory_reuse.h"
#include "player/deck.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QDir>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::secondsOf;

void writeStereo(const std::string& path, int64_t frames, int seed) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<float> block(2 * 48000);
  for (int64_t done = 0; done < frames; done += 48000) {
    const int64_t n = std::min<int64_t>(48000, frames - done);
    for (int64_t i = 0; i < n; ++i) {
      block[static_cast<size_t>(2 * i)] = 0.1f * std::sin(0.01f * static_cast<float>(done + i + seed));
      block[static_cast<size_t>(2 * i + 1)] = 0.1f * std::cos(0.013f * static_cast<float>(done + i + seed));
    }
    sf_writef_float(file, block.data(), n);
  }
  sf_close(file);
}

// The frames a prefill reads ahead of the playhead, read once per file.
double readOnce(const std::vector<std::string>& files, int64_t frames) {
  std::vector<float> buffer(static_cast<size_t>(2 * frames));
  double sum = 0;
  for (const std::string& path : files) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    sf_readf_float(file, buffer.data(), frames);
    sf_close(file);
    sum += buffer[static_cast<size_t>(frames)];
  }
  return sum;
}

}  // namespace

// The deck's sources out of the streamer and, as the render thread and the
// disk thread would let them, freed: one block rendered, two disk passes.
void dropDeck(TALVENVoiceMixer& mixer, TALVENStreamEngine& streams) {
  streams.removeAllSources();
  mixer.resetObjects();
  std::vector<std::vector<float>> out(16, std::vector<float>(512));
  std::vector<float*> planes;
  for (auto& plane : out) planes.push_back(plane.data());
  mixer.renderBlock(planes.data(), static_cast<int>(planes.size()), 512);
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * TALVENStreamEngine::passPeriodMs));
  mixer.collectRetired();
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  keepFreedMemoryForReuse();  // as the program does at start-up
  const int stems = std::max(1, std::atoi(option(argc, argv, "stems", "64").c_str()));
  const int seconds = std::max(4, std::atoi(option(argc, argv, "seconds", "10").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "7").c_str()));

  std::string pattern = QDir::tempPath().toStdString() + "/bench_deck-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::filesystem::path folder = pattern;
  std::filesystem::create_directories(folder / "tracks");
  nlohmann::json tracks = nlohmann::json::array();
  std::vector<std::string> files;
  for (int i = 0; i < stems; ++i) {
    const std::string name = "tracks/t" + std::to_string(i) + ".wav";
    writeStereo((folder / name).string(), int64_t{seconds} * 48000, i);
    files.push_back((folder / name).string());
    tracks.push_back({{"id", "t" + std::to_string(i)}, {"filename", name}, {"name", "t"}, {"type", "spatial_object"},
                      {"initial_volume", 1.0}});
  }
  std::ofstream(folder / "spatial.json") << nlohmann::json{{"version", "1.0"}, {"tracks", tracks},
                                                           {"movements", nlohmann::json::array()},
                                                           {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0}}}}
                                                .dump();
  const auto opened = TALVENDeck::open(folder.string(), "B/");
  if (!opened) {
    std::fprintf(stderr, "the deck did not open\n");
    return 1;
  }

  streamRingSeconds = 4.0;  // 3 s of look-ahead
  TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
  TALVENStreamEngine& streams = TALVENStreamEngine::shared();
  const int64_t lookahead = TALVENStreamEngine::lookaheadFrames(4.0, TALVENStreamSource::ringFramesFor(48000, 4.0));
  // The files in the page cache first; then the slot's first load, which makes its rings.
  double sink = readOnce(files, lookahead);
  const double first = secondsOf([&] { TALVENDeck::loadIntoMixer(*opened, 0, 0, 1.0f, mixer, streams); });
  std::vector<double> load, read;
  for (int round = 0; round < rounds; ++round) {
    dropDeck(mixer, streams);
    load.push_back(secondsOf([&] { TALVENDeck::loadIntoMixer(*opened, 0, 0, 1.0f, mixer, streams); }));
    read.push_back(secondsOf([&] { sink += readOnce(files, lookahead); }));
  }
  streams.stop();
  const double load_s = median(load), read_s = median(read);
  std::printf("%d stereo stems (%zu streams), %.1f s of look-ahead each, median of %d rounds (%g):\n", stems,
              opened->stems.size(), static_cast<double>(lookahead) / 48000.0, rounds, sink > 1e300 ? sink : 0.0);
  std::printf("  loadIntoMixer with prefill: %.1f ms (the slot's first load, making the %zu rings: %.1f ms)\n",
              load_s * 1e3, opened->stems.size(), first * 1e3);
  std::printf("  libsndfile, the same frames once: %.1f ms\n", read_s * 1e3);
  std::printf("  ratio %.2f (target at most 2)\n", load_s / read_s);
  std::filesystem::remove_all(folder);
  return 0;
}
