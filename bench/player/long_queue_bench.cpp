// A long queue in the play tab, in two parts, with the program's own store,
// library and file jobs:
//  1. the lengths of a queue of 10,000 media files (WAV, MP3, FLAC, M4A, half
//     a second each), from the tab's scan and warm-up until every one is known,
//     beside ffprobe reading the same files (one process per file, as many at
//     once as there are cores) in the same run: wall time and CPU time (every
//     thread, every child) as ratios, targets at most 10 and at most 2;
//  2. the same 10,000 files dropped on the tab, which joins them to the queue
//     and the active playlist: the main thread's busy time from the drop until
//     the playlist holds them all and its file is written (a frame-time
//     probe: what 16 ms frames wait beyond their time; target at most 100 ms
//     in total), the longest frame, the main thread's own CPU time over the
//     same span (what the frames waited for work rather than for a busy
//     machine's scheduler), and how often the setlist file was written
//     (inotify counts; target once).
//   build/test/bench/player/bench_player_long_queue [--items=10000] [--folder=/var/tmp]
// Everything lives in a temporary folder with a home of its own, removed at the end.
#include "dj/setlists.h"
#include "player/player_library.h"
#include "player/player_tab_model.h"
#include "core/play_queue.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using benchsupport::option;
using benchsupport::run;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop, sleeping while it has nothing to do, until done says
// so (asked every 10 ms); false after the limit.
bool processUntil(const std::function<bool()>& done, double limit_s) {
  const Clock::time_point start = Clock::now();
  QEventLoop loop;
  QTimer poll;
  bool finished = false;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    finished = done();
    if (finished || secondsSince(start) > limit_s) loop.quit();
  });
  poll.start(10);
  loop.exec();
  return finished;
}

// A frame-time probe: a timer asks for the main thread every 16 ms; whatever
// a frame waits beyond that, the main thread was held.
struct FrameProbe {
  static constexpr double kFrame_s = 0.016;
  double held_s = 0, longest_s = 0;
  std::optional<Clock::time_point> last;
  QTimer timer;
  FrameProbe() {
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      if (last) {
        const double frame = std::chrono::duration<double>(now - *last).count();
        held_s += std::max(0.0, frame - kFrame_s);
        longest_s = std::max(longest_s, frame);
      }
      last = now;
    });
    timer.start(static_cast<int>(kFrame_s * 1000));
  }
};

// Writes of files named *.json in the folder, counted by the kernel: a file
// written in place, or one moved there under its name.
class JsonWrites {
 public:
  explicit JsonWrites(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
  }
  ~JsonWrites() {
    if (fd_ >= 0) close(fd_);
  }
  int count() {
    alignas(inotify_event) char buffer[65536];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        const std::string name = event->len ? event->name : "";
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) ++count_;
        at += sizeof(inotify_event) + event->len;
      }
    return count_;
  }

 private:
  int fd_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int items = std::max(1, std::atoi(option(argc, argv, "items", "10000").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-long-queue-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string home = pattern;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
  setenv("TMPDIR", (home + "/tmp").c_str(), 1);
  std::filesystem::create_directories(home + "/tmp");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  // The files: one of each kind made by FFmpeg, under 10,000 names (hard links).
  const std::string media = home + "/media";
  std::filesystem::create_directories(media + "/made");
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"wav", "-c:a pcm_s16le"}, {"mp3", "-c:a libmp3lame"}, {"flac", "-c:a flac"}, {"m4a", "-c:a aac"}};
  for (const auto& [extension, codec] : kinds)
    if (!run("ffmpeg -v error -y -f lavfi -i sine=f=440:d=0.5:sample_rate=48000 " + codec + " '" + media +
             "/made/tone." + extension + "'"))
      return 1;
  QStringList paths;
  for (int i = 0; i < items; ++i) {
    const std::string extension = kinds[static_cast<size_t>(i) % kinds.size()].first;
    const std::string path = media + "/track_" + std::to_string(i) + "." + extension;
    std::filesystem::create_hard_link(media + "/made/tone." + extension, path);
    paths << QString::fromStdString(path);
  }

  // ffprobe over the same files.
  const double probeCpu0 = cpuSeconds(RUSAGE_CHILDREN);
  const Clock::time_point probeStart = Clock::now();
  const std::string probed = home + "/ffprobe.txt";
  if (!run("cd '" + media + "' && ls track_* | xargs -P " + std::to_string(QThread::idealThreadCount()) +
           " -n 1 ffprobe -v error -show_entries format=filename,duration -of csv=p=0 > '" + probed + "'"))
    return 1;
  const double probeWall = secondsSince(probeStart);
  const double probeCpu = cpuSeconds(RUSAGE_CHILDREN) - probeCpu0;
  std::map<QString, double> judged;
  std::ifstream lines(probed);
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.rfind(',');
    if (comma != std::string::npos)
      judged[QString::fromStdString(media + "/" + line.substr(0, comma))] = std::atof(line.c_str() + comma + 1);
  }

  // 1. The tab's lengths of the same queue.
  double ownWall = 0, ownCpu = 0, worstDiff = 0;
  int known = 0;
  {
    talvenQueueClear();
    talvenQueueAddAll(paths);
    PlayerTabModel model(PlayerTabServices{});
    model.ticker().stop();
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const Clock::time_point start = Clock::now();
    model.scanQueue();
    model.warmAhead(-1);
    processUntil([&] { return model.durMap().size() >= items; }, 600);
    ownWall = secondsSince(start);
    ownCpu = cpuSeconds(RUSAGE_SELF) - cpu0;
    for (const QString& path : paths)
      if (const auto length = model.durMap().constFind(path); length != model.durMap().cend() && *length > 0) {
        ++known;
        worstDiff = std::max(worstDiff, std::fabs(*length - judged[path]));
      }
    talvenQueueClear();
  }

  // 2. The same files dropped on a tab whose library follows the program's store.
  double busyTotal = 0, busyLongest = 0, addWall = 0, idleHeld = 0, addCpu = 0;
  int writes = 0;
  qsizetype held = 0;
  {
    TALVENSetlists& store = TALVENSetlists::shared();
    PlayerLibrary library(&store);
    PlayerTabServices services;
    services.library = &library;
    PlayerTabModel model(std::move(services));
    model.ticker().stop();
    processUntil([] { return false; }, 0.2);
    JsonWrites counted(home + "/Music/talven/playlists");
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    {
      // What the machine's own load makes frames wait, over a second of nothing.
      FrameProbe idle;
      processUntil([] { return false; }, 1.0);
      idleHeld = idle.held_s;
    }
    FrameProbe probe;
    processUntil([] { return false; }, 0.1);  // the probe's first frames
    const auto mirrored = [&] {
      const std::optional<TLVSetlist> active = store.active();
      return active && active->items.size() >= items && !library.playlists().isEmpty() &&
             library.playlists().front().paths.size() >= items && counted.count() >= 1;
    };
    const Clock::time_point start = Clock::now();
    addCpu = benchsupport::threadSecondsOf([&] {
      QTimer::singleShot(0, &model, [&] { model.handleFileDrop(urls); });
      processUntil(mirrored, 600);
    });
    addWall = secondsSince(start);
    busyTotal = probe.held_s;
    busyLongest = probe.longest_s;
    probe.timer.stop();
    processUntil([] { return false; }, 0.5);  // a second write would show by now
    writes = counted.count();
    held = library.playlists().isEmpty() ? 0 : library.playlists().front().paths.size();
    talvenQueueClear();
  }

  std::string load;
  std::getline(std::ifstream("/proc/loadavg"), load);
  std::printf("%d files (wav, mp3, flac, m4a in turn), %d cores, load average %s\n", items,
              QThread::idealThreadCount(), load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1)).c_str());
  std::printf("lengths: ffprobe %.2f s wall, %.2f s CPU; the tab %.2f s wall, %.2f s CPU, %d of %d known "
              "(largest difference to ffprobe %.4f s)\n",
              probeWall, probeCpu, ownWall, ownCpu, known, items, worstDiff);
  std::printf("  wall ratio %.3f (target <= 10), CPU ratio %.3f (target <= 2)\n", ownWall / probeWall,
              ownCpu / probeCpu);
  std::printf("drop of %d files: main thread held %.1f ms in total (target <= 100; idle, the load alone holds it "
              "%.1f ms a second), longest frame %.1f ms, main thread CPU %.1f ms, %.2f s until mirrored, playlist holds %lld, setlist file "
              "written %d time(s) (target 1)\n",
              items, busyTotal * 1e3, idleHeld * 1e3, busyLongest * 1e3, addCpu * 1e3, addWall, static_cast<long long>(held),
              writes);
  std::filesystem::remove_all(home);
  return 0;
}
