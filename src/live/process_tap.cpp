/*
 * Lists the JACK clients that can be tapped and turns one of them into an input device. Each query
 * takes a fresh captureSources() snapshot and finds the client in it by the name that the device
 * list gives for an id. start() ends the old tap, checks server and client, takes the client's
 * links if muting is asked for, and registers the device last. stop() undoes this in reverse,
 * using tapID and deviceID, where 0 means nothing to undo.
 */
#include "live/process_tap.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "live/capture_devices.h"
#include "platform/jack_capture.h"

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <algorithm>

namespace {

// A tap hands on 32-bit float, non-interleaved, packed: flags float | packed | non-interleaved.
constexpr int kBits = 32;
// 1 + 8 + 32 = 41 = 0x29.
constexpr unsigned kFormatFlags = 0x29;

void processTapInfo(const std::string& line) { talvenLog(TALVENLogLevel::info, line); }

// The kernel ends comm with a newline, hence the trim. An unknown pid or a process that has
// already gone gives an empty name.
std::string commandName(int pid) {
  if (pid <= 0) return {};
  QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
  if (!comm.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(comm.readAll()).trimmed().toStdString();
}

// Points into the list, so the caller must keep the snapshot in a variable of its own for as long
// as it uses the result; nullptr when the client is not in it.
const CaptureSource* tapSourceNamed(const CaptureSourceList& list, const std::string& client) {
  const auto found = std::find_if(list.sources.begin(), list.sources.end(),
                                  [&](const CaptureSource& s) { return s.client == client; });
  return found == list.sources.end() ? nullptr : &*found;
}

std::string formatText(double rate, size_t channels) {
  return formatC("%.0f Hz, %d ch, %d bit, flags 0x%X", rate, int(channels), kBits, kFormatFlags);
}

}  // namespace

void sortTapProcessesByName(std::vector<TALVENTapProcess>& processes) {
  QCollator collator{QLocale()};
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Stable, so names that compare equal, such as "mpv" and "MPV", keep the order they came in.
  std::stable_sort(processes.begin(), processes.end(), [&](const auto& a, const auto& b) {
    return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
  });
}

TALVENProcessTap& TALVENProcessTap::shared() {
  static TALVENProcessTap tap(TALVENCaptureDevices::shared());
  return tap;
}

std::vector<TALVENTapProcess> TALVENProcessTap::listProcesses(bool onlyPlaying) const {
  std::vector<TALVENTapProcess> processes;
  for (const auto& source : captureSources().sources) {
    // Hardware ports are no programs; they are left out whatever onlyPlaying says.
    if (source.physical || (onlyPlaying && !source.playing)) continue;
    processes.push_back({devices_.idForClient(source.client), source.pid, source.client, commandName(source.pid)});
  }
  sortTapProcessesByName(processes);
  return processes;
}

std::string TALVENProcessTap::probe(uint32_t id) const {
  const CaptureSourceList list = captureSources();
  if (!list.serverUp) return "kein Output-Gerät";
  const CaptureSource* source = tapSourceNamed(list, devices_.clientOf(id));
  if (!source) return "Format nicht lesbar";
  return formatText(list.sampleRate, source->ports.size());
}

// probe() here only feeds the log. The decision rests on the newer snapshot below, since the
// program may quit between the two.
QString TALVENProcessTap::start(uint32_t id, const std::string& name, const std::string& mute) {
  stop();
  processTapInfo("🔍 Quelle nativ: " + probe(id));
  // Used in log texts only, so a missing answer reads as 0 and stops nothing.
  const int64_t outputs = outputChannelCount().value_or(0);
  processTapInfo("🔍 Zielgerät: " + std::to_string(outputs) + " Ausgänge");

  const CaptureSourceList list = captureSources();
  if (!list.serverUp) {
    processTapInfo("🎧 Tap fehlgeschlagen: Status " + std::to_string(list.status) + " — JACK-Server läuft nicht?");
    return talvenLocalizedFormat(QStringLiteral("tap_err_create"), {list.status});
  }
  const CaptureSource* source = tapSourceNamed(list, devices_.clientOf(id));
  if (!source || source->ports.empty()) {
    processTapInfo("🎧 Tap ohne Ausgänge — Gerät nicht baubar");
    return talvenLocalized(QStringLiteral("tap_err_uid"));
  }
  // Set before muting: stop() gives links back only while tapID is not 0, so the failure path
  // below depends on it.
  tapID = id;
  processTapInfo("🎧 Clock-Device: JACK-Server");
  if (mute != "unmuted") {
    if (const int status = mute_.apply(source->ports); status != 0) {
      stop();
      processTapInfo("🎧 Aggregate fehlgeschlagen: Status " + std::to_string(status));
      return talvenLocalizedFormat(QStringLiteral("tap_err_aggregate"), {status});
    }
  }
  // Comes after muting, so a refused mute leaves no device to take down again.
  deviceID = devices_.addBuilt({source->client});
  processTapInfo("🎧 Tap-Format: " + formatText(list.sampleRate, source->ports.size()) + ", bpf " +
                 std::to_string(kBits / 8));
  processTapInfo("🎧 Aggregate hat keinen Volume-Regler (normal)");
  rate = list.sampleRate;
  channels = int64_t(source->ports.size());
  processName = name;
  mixdownComp = 1.0f;
  processTapInfo(formatC("🎧 Mixdown-Ausgleich: %.1fx (%.1f dB), Zielgerät %d ch", 1.0, 0.0, int(outputs)));
  processTapInfo("🎧 Tap läuft: " + name + " — Device " + std::to_string(deviceID) + ", " + formatC("%.0f", rate) +
                 " Hz, " + std::to_string(channels) + " Kanäle");
  return {};
}

// Does no harm when no tap runs, which lets start() call it first. The device goes before the
// links return, so its capture has ended by the time the program plays to its old targets again.
void TALVENProcessTap::stop() {
  if (deviceID != 0) {
    devices_.removeBuilt(deviceID);
    processTapInfo("🎧 Tap gestoppt: Device " + std::to_string(deviceID) + " abgeräumt");
    deviceID = 0;
  }
  if (tapID != 0) {
    mute_.restore();
    tapID = 0;
  }
  rate = 0.0;
  channels = 0;
  processName.clear();
  mixdownComp = 1.0f;
}

// The fields read here are filled by start() after the device is built, and deviceID alone tells
// whether they hold.
std::optional<AudioInputDevice> TALVENProcessTap::inputDevice() const {
  if (deviceID == 0) return std::nullopt;
  return AudioInputDevice{deviceID,
                          talvenLocalizedFormat(QStringLiteral("tap_device_name"), {QString::fromStdString(processName)})
                              .toStdString(),
                          channels, rate};
}
