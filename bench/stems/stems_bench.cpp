// The stem feature measurement of a five-minute 24-bit stereo 48 kHz WAV
// (noise), beside two peers in the same run on the same file, warm in the page
// cache: `sox -n stats` measuring the file, and one plain libsndfile read of
// the whole file into float in blocks of the analysis's length (65,536
// frames). The analysis reads every third block (fraction 0.34). 11 rounds run
// the three one after the other; the medians of the per-round ratios give
// analysis / sox (target at most 0.4) and analysis / plain read (target at
// most 0.5). The preview waveform (600 bins) reads the whole file and is
// compared with the same plain read (target at most 1.2). Last, the preview
// player's render step plays 4,000 blocks of 512 frames of the same file,
// plainly and spatialised, each timed alone on the calling thread: the median
// as a share of the block's period at 48 kHz (target below 1 %). And the
// import window's steps on the main thread: classifying 2,000 stem names and
// sorting 10,000 paths by file name, as shares of a 60 Hz frame. And the
// preview's seeks while it plays on a JACK server of the benchmark's own (the
// dummy driver, 512-frame periods): 24 seeks half a second apart, each timed on
// the main thread, median and worst (target: at most 5 ms a seek), beside an
// empty turn of the event loop; the worst also as the main thread's own CPU
// time, which a busy machine's preemption does not lengthen.
//   build/test/bench/stems/bench_stems
// The file is made with sox in a temporary folder and removed afterwards.
#include "stems/file_name_sort.h"
#include "stems/instrument_dictionary.h"
#include "stems/stem_classification.h"
#include "stems/stem_feature_analysis.h"
#include "stems/stem_player.h"
#include "platform/audio_output_rtaudio.h"
#include "stems/waveform_peaks.h"
#include "support/child_process.h"
#include "support/scripted_audio.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <jack/jack.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 11;

using benchsupport::median;
using benchsupport::secondsOf;
using benchsupport::threadSecondsOf;

bool plainRead(const std::string& path) {
  SF_INFO info{};
  SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
  if (!sf) return false;
  std::vector<float> block(static_cast<size_t>(kStemAnalysisBlockFrames * info.channels));
  sf_count_t frames = 0;
  for (sf_count_t got; (got = sf_readf_float(sf, block.data(), kStemAnalysisBlockFrames)) > 0;) frames += got;
  sf_close(sf);
  return frames == info.frames;
}

// The median time of the player's render step for one 512-frame block, as a
// share of the block's period. The device is pulled by hand, so only the
// render step runs on this thread; between blocks the reader refills its ring.
double renderShare(const std::string& path, bool spatialise) {
  constexpr uint32_t kBlock = 512;
  TALVENStemPlayer player(TLVABOutput{[] {
                                        auto backend = std::make_unique<ScriptedAudioBackend>("JACK");
                                        backend->listed = std::vector<AudioBackendDevice>{{"out", 2, true}};
                                        std::vector<std::unique_ptr<AudioBackend>> list;
                                        list.push_back(std::move(backend));
                                        return list;
                                      },
                                      NullDevicePace::realTime, {}});
  player.setSpatialize(spatialise);
  player.load(path);
  if (!player.isPlaying()) return -1;
  std::vector<float> left(kBlock), right(kBlock);
  float* const planes[2] = {left.data(), right.data()};
  std::vector<double> times;
  for (int k = 0; k < 4000; ++k) {
    while (player.bufferedFrames() < kBlock) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (spatialise && k % 16 == 0) player.setSourcePosition({float(k % 7) - 3, 0, 2});  // a moving source
    times.push_back(secondsOf([&] { player.render(planes, 2, kBlock); }));
  }
  return median(times) / (kBlock / TALVENStemPlayer::outputRate);
}

void runEventsFor(int ms) {
  QElapsedTimer since;
  since.start();
  while (since.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct SeekTimes {
  double median = -1, worst = -1, emptyTurn = -1;  // seconds
  double worstOwnTime = -1;                         // the main thread's CPU time in the worst seek
};

// Seeks of the preview while it plays the file on a JACK server started here.
SeekTimes seekTimes(const std::string& path, const std::string& folder) {
  const std::string server = "talven-bench-stems-" + std::to_string(getpid());
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  const pid_t jackd = benchsupport::spawnLogged(
      {"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "512", "-C", "0", "-P", "2"},
      folder + "/jackd.log");
  const auto answers = [] {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("talven-bench-probe", JackNoStartServer, &status);
    if (client) jack_client_close(client);
    return client != nullptr;
  };
  SeekTimes result;
  // libjack reports every refused connection while the server comes up.
  jack_set_error_function([](const char*) {});
  jack_set_info_function([](const char*) {});
  for (int i = 0; i < 200 && !answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (answers()) {
    TALVENStemPlayer player(
        TLVABOutput{[] { return systemAudioBackends("talven-bench-stem"); }, NullDevicePace::realTime, {}});
    player.load(path);
    runEventsFor(500);
    if (player.isPlaying() && player.output() && !player.output()->isOnNullDevice()) {
      std::vector<double> seeks, ownTimes, turns;
      for (int k = 0; k < 24; ++k) {
        double wall = 0;
        ownTimes.push_back(threadSecondsOf([&] { wall = secondsOf([&] { player.seek(10.0 * (k + 1)); }); }));
        seeks.push_back(wall);
        turns.push_back(secondsOf([] { QCoreApplication::processEvents(); }));
        runEventsFor(500);
      }
      const auto worst = std::max_element(seeks.begin(), seeks.end());
      result = {median(seeks), *worst, median(turns), ownTimes[size_t(worst - seeks.begin())]};
    }
  }
  benchsupport::terminate(jackd);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  char base[] = "/tmp/talven-bench-stems-XXXXXX";
  if (!mkdtemp(base)) return 1;
  const std::string path = std::string(base) + "/stem.wav";
  const std::string make = "sox -n -r 48000 -c 2 -b 24 '" + path + "' synth 300 noise noise vol 0.5 && cat '" +
                           path + "' > /dev/null";
  if (std::system(make.c_str()) != 0) return 1;
  const std::string sox = "sox '" + path + "' -n stats 2> /dev/null";

  std::vector<double> analysis, soxStats, plain, toSox, toPlain, waveform, waveformToPlain;
  bool ok = true;
  for (int round = 0; round < kRounds && ok; ++round) {
    soxStats.push_back(secondsOf([&] { ok &= std::system(sox.c_str()) == 0; }));
    plain.push_back(secondsOf([&] { ok &= plainRead(path); }));
    analysis.push_back(secondsOf([&] { ok &= analyzeStemFile(path, 0.34).channels == 2; }));
    toSox.push_back(analysis.back() / soxStats.back());
    toPlain.push_back(analysis.back() / plain.back());
    waveform.push_back(secondsOf([&] { ok &= waveformPeaks(path).size() == kWaveformBins; }));
    waveformToPlain.push_back(waveform.back() / plain.back());
  }
  const double plainShare = renderShare(path, false), spatialShare = renderShare(path, true);

  // Names like a session's bounces: a prefix, an instrument, a take and an extension.
  const char* parts[] = {"Kick", "Snare", "Lead Vox", "BGV", "Bass DI", "Pad L", "Pad R", "Gtr", "Keys", "Perc"};
  std::vector<std::string> names, paths;
  for (int i = 0; i < 10000; ++i) {
    const std::string name = "Song_" + std::string(parts[i % 10]) + "_" + std::to_string(i * 7919 % 10000) + ".wav";
    if (i < 2000) names.push_back(name);
    paths.push_back("/home/user/Music/Session " + std::to_string(i % 3) + "/" + name);
  }
  const TLVDictionary dictionary = defaultDictionary();
  std::vector<double> classifying, sorting;
  for (int round = 0; round < kRounds; ++round) {
    classifying.push_back(secondsOf([&] { ok &= classifyFolder(names, dictionary).size() == names.size(); }));
    std::vector<std::string> list = paths;
    sorting.push_back(secondsOf([&] { sortURLsByFileName(list); }));
  }
  const SeekTimes seeks = seekTimes(path, base);
  ok &= plainShare >= 0 && spatialShare >= 0;
  std::filesystem::remove_all(base);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  std::printf("5 min 24-bit stereo 48 kHz WAV, median of %d rounds:\n", kRounds);
  std::printf("  analysis %.1f ms, sox stats %.1f ms, plain libsndfile read %.1f ms\n", median(analysis) * 1e3,
              median(soxStats) * 1e3, median(plain) * 1e3);
  std::printf("  analysis / sox stats = %.3f (target <= 0.4); analysis / plain read = %.3f (target <= 0.5)\n",
              median(toSox), median(toPlain));
  std::printf("  waveform %.1f ms; waveform / plain read = %.3f (target <= 1.2)\n", median(waveform) * 1e3,
              median(waveformToPlain));
  std::printf("  player render step of 512 frames: %.3f %% of its period, spatialised %.3f %% (target < 1 %%)\n",
              plainShare * 100, spatialShare * 100);
  std::printf("  classifyFolder of 2,000 names %.2f ms = %.1f %% of a 60 Hz frame; sortURLsByFileName of 10,000 paths "
              "%.2f ms = %.1f %%\n",
              median(classifying) * 1e3, median(classifying) * 60 * 100, median(sorting) * 1e3,
              median(sorting) * 60 * 100);
  if (seeks.median < 0)
    std::printf("  preview seek while playing on JACK: not measured (no JACK server started here)\n");
  else
    std::printf("  preview seek while playing on JACK: median %.3f ms, worst %.3f ms (%.3f ms of the main thread's CPU "
                "time) on the main thread (target <= 5 ms); an empty event-loop turn %.3f ms\n",
                seeks.median * 1e3, seeks.worst * 1e3, seeks.worstOwnTime * 1e3, seeks.emptyTurn * 1e3);
  return 0;
}
