// MIDI input at a jog wheel's rate: 1,000 control changes a second through
// the service's receive path (bytes to word, decoder, 10 maps × 100 rows) on a
// thread of its own, each matching one row whose handler runs on the main
// thread. Reports the receive thread's time per message (target < 50 µs) and
// the delay from a message's arrival to its handler call on the main thread.
//   build/test/bench/dj/bench_midi_route [--messages=3000] [--rate=1000]
// The maps are written under a private home in a temporary folder, removed at the end.
#include "dj/midi_service.h"
#include "support/bench_options.h"
#include "support/scripted_midi.h"
#include "support/wall_time.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using benchsupport::median;
using benchsupport::option;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMaps = 10;
constexpr int kRows = 100;

// Map m listens on channel m + 1; its rows take controllers 0…99, every other one relative.
void writeMaps(const QString& folder) {
  QDir().mkpath(folder);
  for (int m = 0; m < kMaps; ++m) {
    nlohmann::json rows = nlohmann::json::array();
    for (int k = 0; k < kRows; ++k)
      rows.push_back({{"type", "cc"}, {"ch", m + 1}, {"num", k}, {"mode", k % 2 ? "rel" : "abs"},
                      {"action", "bench." + std::to_string(m) + "." + std::to_string(k)}});
    QFile file(folder + QString("/bench%1.json").arg(m));
    if (!file.open(QIODevice::WriteOnly)) std::exit(1);
    file.write(QByteArray::fromStdString(nlohmann::json{{"id", "bench" + std::to_string(m)}, {"rows", rows}}.dump()));
  }
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int messages = std::max(1, std::atoi(option(argc, argv, "messages", "3000").c_str()));
  const int rate = std::max(1, std::atoi(option(argc, argv, "rate", "1000").c_str()));
  std::string home = (QDir::tempPath() + "/talven-bench-midi-XXXXXX").toStdString();
  if (!mkdtemp(home.data())) return 1;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  QCoreApplication app(argc, argv);

  ScriptedMidiBackend* backend = nullptr;
  TALVENMIDI service([&] {
    auto made = std::make_unique<ScriptedMidiBackend>();
    backend = made.get();
    return made;
  });
  writeMaps(TALVENMIDI::mapsFolder());
  // The ready-made map, emptied as a user may: only the bench's rows act.
  QFile ready(TALVENMIDI::mapsFolder() + "/generic_two_deck.json");
  if (!ready.open(QIODevice::WriteOnly) || ready.write(R"({"rows": []})") < 0) return 1;
  ready.close();
  service.start();
  if (!service.running() || service.maps().size() != kMaps + 1) return 1;

  std::vector<std::atomic<int64_t>> arrived(static_cast<size_t>(messages));  // ns, writer: receive thread
  std::vector<double> delays_us;
  delays_us.reserve(static_cast<size_t>(messages));
  for (int m = 0; m < kMaps; ++m)
    for (int k = 0; k < kRows; ++k)
      TALVENMIDI::handlers()["bench." + std::to_string(m) + "." + std::to_string(k)] = [&](float) {
        const int64_t sent = arrived[delays_us.size()].load(std::memory_order_acquire);
        delays_us.push_back(static_cast<double>(Clock::now().time_since_epoch().count() - sent) / 1000.0);
      };

  std::vector<double> receive_us(static_cast<size_t>(messages));
  std::thread receiver([&] {
    const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
    auto next = Clock::now();
    for (int i = 0; i < messages; ++i) {
      std::this_thread::sleep_until(next);
      next += period;
      // Channel and controller walk every row of every map.
      const std::vector<uint8_t> bytes{static_cast<uint8_t>(0xB0 | (i % kMaps)), static_cast<uint8_t>((i / kMaps) % kRows),
                                       static_cast<uint8_t>(i % 2 ? 1 : 64)};
      const auto start = Clock::now();
      arrived[static_cast<size_t>(i)].store(start.time_since_epoch().count(), std::memory_order_release);
      backend->deliver(bytes);
      receive_us[static_cast<size_t>(i)] = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    }
  });
  const auto deadline = Clock::now() + std::chrono::seconds(30 + messages / rate);
  while (delays_us.size() < static_cast<size_t>(messages) && Clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  receiver.join();
  QDir(QString::fromStdString(home)).removeRecursively();
  if (delays_us.size() != static_cast<size_t>(messages)) {
    std::printf("only %zu of %d handler calls arrived\n", delays_us.size(), messages);
    return 1;
  }
  std::printf("MIDI route: %d messages at %d/s, %d maps x %d rows\n", messages, rate, kMaps, kRows);
  std::printf("  receive thread per message: median %.2f us, p99 %.2f us, max %.2f us (target < 50 us)\n",
              median(receive_us), percentile(receive_us, 0.99), percentile(receive_us, 1.0));
  std::printf("  arrival to handler on the main thread: median %.1f us, p99 %.1f us, max %.1f us\n",
              median(delays_us), percentile(delays_us, 0.99), percentile(delays_us, 1.0));
  return 0;
}
