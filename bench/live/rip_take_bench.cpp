// A take of 64 armed channels: a 64-channel program plays 10 s into a JACK
// server of the bench's own (dummy driver, 48 kHz, 1,024-frame periods) that
// freewheels, and the recorder writes one 24-bit file per channel. Freewheel
// waits for every client each cycle, and the program holds a cycle while the
// last channel's file lags the capture by more than a second (the rings hold
// two): the capture never outruns the writer, nothing is dropped, and the time
// is that of the whole take, capture to files, as fast as the writer goes.
// Beside it, in the same run, sox splits a 64-channel 24-bit file of the same
// length into 64 mono files (one sox per channel, as a user would).
//
//   build/…/bench/live/bench_rip [--seconds S]
//
// Prints the take's speed as times real time (target ≥ 10, with no overrun and
// no write error) and its wall time over sox's (target ≤ 1.5).
#include "live/capture_devices.h"
#include "live/ripper_engine.h"
#include "support/child_process.h"
#include "support/jack_tone_player.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

void runToEnd(const std::vector<std::string>& argv, const std::string& logFile) {
  const pid_t pid = benchsupport::spawnLogged(argv, logFile);
  if (pid > 0) waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int seconds = 10;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(1, std::atoi(argv[i + 1]));
  constexpr int channels = 64;
  const std::string folder = (fs::temp_directory_path() / ("talven-rip-bench-" + std::to_string(getpid()))).string();
  fs::create_directories(folder + "/ours");
  fs::create_directories(folder + "/sox");

  const std::string server = "talven-rip-bench-" + std::to_string(getpid());
  const pid_t jackd = benchsupport::spawnLogged(
      {"jackd", "--no-realtime", "-n", server, "-d", "dummy", "-r", "48000", "-p", "1024", "-C", "0", "-P", "2"},
      folder + "/jackd.log");
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
  int result = 1;
  {
    std::unique_ptr<JackTonePlayer> source;
    for (int attempt = 0; attempt < 100 && !(source && source->ok()); ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      source = std::make_unique<JackTonePlayer>("Source", channels);
    }
    if (!source || !source->ok()) {
      std::fprintf(stderr, "the JACK server did not start (%s/jackd.log)\n", folder.c_str());
      benchsupport::terminate(jackd);
      return 1;
    }
    const size_t frames = size_t(seconds) * 48'000;
    JackTonePlayer::Planes planes(channels, std::vector<float>(frames));
    for (size_t c = 0; c < planes.size(); ++c)
      for (size_t i = 0; i < frames; ++i)
        planes[c][i] = float(0.5 * std::sin(double(i) * 0.01 * double(c + 1)));

    RipperEngine engine(TALVENCaptureDevices::shared());
    std::vector<int64_t> armed(channels);
    for (int c = 0; c < channels; ++c) armed[size_t(c)] = c;
    const QString error =
        engine.start("bench", TALVENCaptureDevices::shared().idForClient("Source"), channels, armed,
                     QString::fromStdString(folder + "/ours"), "take", false, 0, 48000);
    if (!error.isEmpty()) {
      std::fprintf(stderr, "the recorder did not start: %s\n", error.toStdString().c_str());
    } else {
      const std::string last = folder + "/ours/take_64.wav";
      const uint64_t before = source->framesRun();
      source->holdInFreewheel([last, before](uint64_t run) {
        std::error_code missing;
        const uintmax_t bytes = fs::file_size(last, missing);
        const uint64_t written = missing ? 0 : uint64_t(bytes / 3);  // 24-bit mono, a header of a few frames
        return run - before > written + 48'000;
      });
      // The player enters freewheel once the server has reported no late cycle
      // for a second: that wait is the server's, not the take's, so it stays
      // outside the time.
      const bool freewheeling = source->freewheel(true);
      const double ours = benchsupport::secondsOf([&] {
        source->play(std::move(planes));
        while (!source->finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        source->freewheel(false);
        engine.stop("bench");
      });
      const uint64_t overruns = engine.counters().overruns.load(), errors = engine.counters().writeErrors.load(),
                     late = engine.counters().lateCycles.load();

      const std::string wide = folder + "/wide.wav";
      runToEnd({"sox", "-n", "-r", "48000", "-b", "24", "-c", std::to_string(channels), wide,
                                  "synth", std::to_string(seconds), "sine", "440"},
                                 folder + "/sox.log");
      const double sox = benchsupport::secondsOf([&] {
        for (int c = 1; c <= channels; ++c)
          runToEnd({"sox", wide, folder + "/sox/take_" + std::to_string(c) + ".wav", "remix",
                                      std::to_string(c)},
                                     folder + "/sox.log");
      });
      std::printf("64 armed channels, %d s from a freewheeling capture: %.2f s wall, %.1f x real time "
                  "(target >= 10), %llu overruns, %llu write errors, %llu late cycles\n",
                  seconds, ours, double(seconds) / ours, static_cast<unsigned long long>(overruns),
                  static_cast<unsigned long long>(errors), static_cast<unsigned long long>(late));
      std::printf("sox splitting a 64-channel file of %d s into 64 files: %.2f s wall; ours / sox = %.2f "
                  "(target <= 1.5)\n",
                  seconds, sox, ours / sox);
      if (!freewheeling) std::fprintf(stderr, "the JACK server never freewheeled: the take ran in real time\n");
      result = freewheeling && overruns == 0 && errors == 0 ? 0 : 1;
    }
  }
  benchsupport::terminate(jackd);
  fs::remove_all(folder);
  return result;
}
