// Loading a deck: 64 stereo stems of float WAV loaded into the shared mixer's
// streamer by TALVENDeck::loadIntoMixer, the prefill of their rings (3 s of
// look-ahead each, both channels of every file) included, against reading the
// same 3 s of every file once with libsndfile, in the same run and with the
// files in the page cache for both. Reports the median of the rounds and the
// ratio (target at most 2×).
//   build/test/bench/player/bench_deck [--stems=64] [--seconds=10] [--rounds=7]
#include "core/settings_mirrors.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/deck.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QDir>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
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

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int stems = std::max(1, std::atoi(option(argc, argv, "stems", "64").c_str()));
  const int seconds = std::max(4, std::atoi(option(argc, argv, "seconds", "10").c_str()));
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "7").c_str()));

  const std::filesystem::path folder = QDir::tempPath().toStdString() + "/bench_deck";
  std::filesystem::remove_all(folder);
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
  // Both once, so every file is in the page cache.
  TALVENDeck::loadIntoMixer(*opened, 0, 0, 1.0f, mixer, streams);
  double sink = readOnce(files, lookahead);
  std::vector<double> load, read, rings;
  for (int round = 0; round < rounds; ++round) {
    // The share of the rings alone: every stem's source made (file opened,
    // ring mapped, populated and locked) and dropped.
    rings.push_back(secondsOf([&] {
      for (const TALVENDeckStem& stem : opened->stems)
        sink += static_cast<double>(TALVENStreamSource::create(stem.url, stem.mode, 48000, 4.0)->ringFrames);
    }));
    load.push_back(secondsOf([&] { TALVENDeck::loadIntoMixer(*opened, 0, 0, 1.0f, mixer, streams); }));
    read.push_back(secondsOf([&] { sink += readOnce(files, lookahead); }));
    streams.removeAllSources();
    mixer.resetObjects();
    mixer.collectRetired();
  }
  streams.stop();
  const double load_s = median(load), read_s = median(read);
  std::printf("%d stereo stems (%zu streams), %.1f s of look-ahead each, median of %d rounds (%g):\n", stems,
              opened->stems.size(), static_cast<double>(lookahead) / 48000.0, rounds, sink > 1e300 ? sink : 0.0);
  std::printf("  loadIntoMixer with prefill: %.1f ms, of which making the %zu rings alone takes %.1f ms\n", load_s * 1e3,
              opened->stems.size(), median(rings) * 1e3);
  std::printf("  libsndfile, the same frames once: %.1f ms\n", read_s * 1e3);
  std::printf("  ratio %.2f (target at most 2)\n", load_s / read_s);
  std::filesystem::remove_all(folder);
  return 0;
}
