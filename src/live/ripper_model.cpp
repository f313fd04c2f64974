/*
 * Holds what the recorder pane shows and turns its controls into runs of the shared engine. A
 * change of source, device or process empties the armed channels, sets up or drops the tap or duo
 * rig, and ends in restartMonitor, which starts a monitor run on whatever recordingDevice then
 * returns. A take goes through requestRecording, the access answer and finishStart, and ends in
 * stopRecording, which brings the monitor back. A timer copies levels and time from the engine;
 * changed announces state, ticked the fast values.
 */
#include "live/ripper_model.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "live/rip_consent.h"
#include "live/rip_rules.h"
#include "live/ripper_engine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>
#include <algorithm>

namespace {

void ripperInfo(const QString& line) { talvenLog(TALVENLogLevel::info, line.toStdString()); }
QString fromStd(const std::string& text) { return QString::fromStdString(text); }
const QString kOwner = QString::fromLatin1(RipperModel::owner);

}  // namespace

RipperModel::RipperModel(const LiveServices& live, QObject* parent) : QObject(parent), live_(live) {
  clock = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
  meterTimer_.setInterval(50);
  // Runs for the model's whole life, 20 times a second; meterTick returns at once when this pane
  // has no run.
  meterTimer_.setTimerType(Qt::PreciseTimer);
  connect(&meterTimer_, &QTimer::timeout, this, &RipperModel::meterTick);
  meterTimer_.start();
  connect(&live_.consent, &TALVENRipConsent::changed, this, &RipperModel::changed);
  connect(&mgr_, &AudioInputManager::devicesChanged, this, &RipperModel::changed);
  connect(&live_.ripper, &RipperEngine::runEnded, this, [this](const QString& runOwner) {
    // The engine tells all its listeners, so runs of other owners are passed over. For a take,
    // stopRecording finds the engine already idle and still does the rest: status, clock and
    // monitor. After a monitor run only the levels are cleared; starting it again here would
    // occupy the engine before the owner that stopped it could start its own run.
    if (runOwner != kOwner) return;
    if (isRec_) {
      stopRecording();
    } else {
      levels_.clear();
      Q_EMIT changed();
    }
  });
}

// A model that goes ends its take or monitor run: a take never runs unseen.
RipperModel::~RipperModel() { live_.ripper.stop(kOwner); }

void RipperModel::setSrcMode(const QString& mode) {
  if (mode == srcMode_) return;
  srcMode_ = mode;
  sourceChanged(mode);
}

void RipperModel::chooseDevice(uint32_t id) {
  // Picking the same device again also empties the armed channels, but leaves a running monitor
  // alone.
  emptyArmed();
  if (deviceID_ == id) {
    Q_EMIT changed();
    return;
  }
  deviceID_ = id;
  restartMonitor();
}

void RipperModel::setTapMute(const QString& mute) {
  if (mute == tapMute_) return;
  tapMute_ = mute;
  // The mute mode is handed over when the tap starts, so a change starts the tap again, which
  // empties the armed channels too.
  if (procID_ != 0)
    chooseProcess(procID_);
  else
    Q_EMIT changed();
}

void RipperModel::setOutDir(const QString& folder) {
  outDir_ = folder;
  Q_EMIT changed();
}

void RipperModel::setPrefix(const QString& prefix) {
  if (prefix == prefix_) return;
  prefix_ = prefix;
  Q_EMIT changed();
}

void RipperModel::setMonitor(bool on) {
  if (on == monitor_) return;
  monitor_ = on;
  restartMonitor();
}

void RipperModel::chooseDuoMic(uint32_t id) {
  duoMic_ = id;
  rebuildDuo();
}

void RipperModel::chooseDuoProcess(uint32_t id) {
  // The same field as the app source uses, so a process picked in one mode stays picked in the
  // other while it is listed.
  procID_ = id;
  rebuildDuo();
}

void RipperModel::refreshDevices() { mgr_.setDevices(AudioInputManager::listDevices(live_.devices)); }

void RipperModel::refreshDuoLists() {
  refreshDevices();
  refreshProcesses();
}

bool RipperModel::duoUsable() const { return duoRig_.deviceID != 0 && duoRig_.err.isEmpty(); }

std::optional<AudioInputDevice> RipperModel::recordingDevice() const {
  if (srcMode_ == QLatin1String("app")) return tapDevice_;
  if (srcMode_ == QLatin1String("duo")) {
    if (!duoUsable()) return std::nullopt;
    // One device that carries both parts: a microphone of 1 channel and a tap of 2 give 3
    // channels.
    return AudioInputDevice{duoRig_.deviceID, "TALVEN Duo Rip", duoRig_.micChannels + duoRig_.tapChannels,
                            duoRig_.rate};
  }
  const QList<AudioInputDevice>& devices = mgr_.devices();
  if (devices.isEmpty()) return std::nullopt;
  // No device picked yet: the first one shown, which the picker shows too.
  if (!deviceID_) return devices.front();
  for (const AudioInputDevice& device : devices)
    if (device.id == *deviceID_) return device;
  // A picked device that has left the list gives none, not the first one, so a take cannot move to
  // another input unnoticed.
  return std::nullopt;
}

bool RipperModel::canRecord() const {
  return recordingDevice() && !armed_.empty() && outDir_ && live_.consent.accepted() &&
         (srcMode_ != QLatin1String("duo") || live_.consent.duoAccepted());
}

// The leading "::" reaches the free function; without it the name would find this member, which
// takes one argument.
double RipperModel::levelFraction(int64_t channel) const { return ::levelFraction(levels_, channel); }

void RipperModel::emptyArmed() { armed_.clear(); }

void RipperModel::sourceChanged(const QString& mode) {
  emptyArmed();
  if (mode == QLatin1String("app") || mode == QLatin1String("duo"))
    refreshProcesses();
  else
    stopTap();
  if (mode != QLatin1String("duo")) duoTeardown();
  restartMonitor();
}

void RipperModel::refreshProcesses() {
  procs_ = live_.tap.listProcesses(true);
  // An empty list counts as gone too, so the tap is dropped when no process is left.
  if (std::none_of(procs_.begin(), procs_.end(), [this](const TALVENTapProcess& p) { return p.id == procID_; }))
    stopTap();
  Q_EMIT changed();
}

void RipperModel::stopTap() {
  // Only the pane's own tap: the live window may hold the shared one.
  TALVENProcessTap& tap = live_.tap;
  if (tap.deviceID != 0 && tapDevice_ && tapDevice_->id == tap.deviceID) tap.stop();
  tapDevice_.reset();
  procID_ = 0;
  Q_EMIT changed();
}

void RipperModel::chooseProcess(uint32_t id) {
  procID_ = id;
  emptyArmed();
  const auto process =
      std::find_if(procs_.begin(), procs_.end(), [id](const TALVENTapProcess& p) { return p.id == id; });
  // Id 0 is the picker's first entry, which stands for no source.
  if (id == 0 || process == procs_.end()) {
    stopTap();
    return;
  }
  const QString error = live_.tap.start(process->id, process->name, tapMute_.toStdString());
  if (!error.isEmpty()) {
    // procID_ stays on the chosen process, so the picker still shows it beside the error.
    tapDevice_.reset();
    status_ = error;
    Q_EMIT changed();
    return;
  }
  tapDevice_ = live_.tap.inputDevice();
  status_.clear();
  ripperInfo(QStringLiteral("Rip: Tap auf ") + fromStd(process->name) + QStringLiteral(" — ") +
             QString::number(tapDevice_ ? tapDevice_->channels : 0) + QStringLiteral(" Kanaele"));
  restartMonitor();
}

void RipperModel::rebuildDuo() {
  duoTeardown();
  emptyArmed();
  const auto process =
      std::find_if(procs_.begin(), procs_.end(), [this](const TALVENTapProcess& p) { return p.id == procID_; });
  if (process == procs_.end()) {
    Q_EMIT changed();
    return;
  }
  uint32_t mic = duoMic_;
  // duoMic_ itself stays 0, so the default follows the first device of the list, as the picker
  // does.
  if (mic == 0 && !mgr_.devices().isEmpty()) mic = mgr_.devices().front().id;
  duoRig_ = TLVDuoRig::build(live_.devices, {mic, *process, "unmuted", "native"});
  if (!duoUsable()) {
    Q_EMIT changed();
    return;
  }
  // Arms all channels up to the limit: 2 and 2 arm channels 0 to 3, while 18 and 2 arm only 0 to
  // 15.
  const int64_t n = std::min(duoRig_.micChannels + duoRig_.tapChannels, maxArm);
  for (int64_t c = 0; c < n; ++c) armed_.insert(c);
  restartMonitor();
}

void RipperModel::duoTeardown() {
  // The recorder stops itself when the device it captures ends.
  duoRig_.destroy();
  ripperInfo(QStringLiteral("Duo: Geraet abgebaut"));
  Q_EMIT changed();
}

void RipperModel::toggleArm(bool armedFlag, int64_t channel) {
  // The flag is the state before the click, so true disarms. Disarming is tested first and thus
  // works at the limit as well.
  if (armedFlag)
    armed_.erase(channel);
  else if (int64_t(armed_.size()) >= maxArm)
    status_ = talvenLocalized(QStringLiteral("rip_max16"));
  else
    armed_.insert(channel);
  Q_EMIT changed();
}

void RipperModel::restartMonitor() {
  // Ends a take of this model too; the view disables the controls that lead here while one runs.
  // When another owner's take holds the engine, this stop is refused and the start below fails,
  // which is logged and not shown as status.
  live_.ripper.stop(kOwner);
  levels_.clear();
  const std::optional<AudioInputDevice> device = monitor_ && !isRec_ ? recordingDevice() : std::nullopt;
  if (device) {
    // Folder, prefix and file rate go unused in a monitor run, which makes no writer.
    const QString error = live_.ripper.start(kOwner, device->id, device->channels, {}, QDir::tempPath(), QString(),
                                             true, device->nominalRate, 48000.0);
    if (!error.isEmpty())
      ripperInfo(QStringLiteral("Rip: Monitor nicht moeglich — ") + error);
    else
      ripperInfo(QStringLiteral("Rip: Monitor laeuft auf ") + fromStd(device->name) + QStringLiteral(", ") +
                 QString::number(device->channels) + QStringLiteral(" Kanaele"));
  }
  Q_EMIT changed();
}

void RipperModel::paneAppeared() {
  // The list must be fresh before restartMonitor looks up the device in it.
  refreshDevices();
  if (srcMode_ == QLatin1String("app")) refreshProcesses();
  restartMonitor();
}

void RipperModel::paneDisappeared() {
  // A take never runs unseen: hiding the pane ends it as the stop button does.
  if (isRec_) stopRecording();
  // Not redundant after a take: stopRecording has just started the monitor again.
  live_.ripper.stop(kOwner);
  stopTap();
  duoTeardown();
}

void RipperModel::toggleRecording() {
  if (isRec_)
    stopRecording();
  else
    requestRecording();
}

void RipperModel::requestRecording() {
  const std::optional<AudioInputDevice> device = recordingDevice();
  if (!device || !outDir_) return;
  // Device and folder are fixed at the click, while armed channels and prefix are read when the
  // answer arrives.
  const QString folder = *outDir_;
  QPointer<RipperModel> self(this);
  // The answer may come on any thread: it reaches finishStart through the main queue.
  ripCaptureAccessRequest([self, chosen = *device, folder](bool granted) {
    QMetaObject::invokeMethod(
        qApp,
        [self, granted, chosen, folder] {
          // The model may have gone while the question was open; the pointer is tested on the main
          // thread, where the model lives.
          if (self) self->finishStart(granted, chosen, folder);
        },
        Qt::QueuedConnection);
  });
}

void RipperModel::finishStart(bool granted, const AudioInputDevice& device, const QString& folder) {
  if (!granted) {
    status_ = talvenLocalized(QStringLiteral("rip_perm_denied"));
    Q_EMIT changed();
    return;
  }
  // The engine refuses a start while the monitor runs, so the monitor ends first.
  live_.ripper.stop(kOwner);
  const std::vector<int64_t> channels(armed_.begin(), armed_.end());  // ascending
  const QString prefix = prefix_.isEmpty() ? QStringLiteral("take") : prefix_;
  const QString error = live_.ripper.start(kOwner, device.id, device.channels, channels, folder, prefix, false,
                                           device.nominalRate, 48000.0);
  if (!error.isEmpty()) {
    status_ = error;
    levels_.clear();
    Q_EMIT changed();
    return;
  }
  isRec_ = true;
  status_.clear();
  recStart_ = clock();
  elapsed_ = 0;
  ripperInfo(QStringLiteral("Rip: Aufnahme laeuft — ") + fromStd(device.name) + QStringLiteral(", ") +
             QString::number(armed_.size()) + QStringLiteral(" Kanaele"));
  Q_EMIT changed();
}

QString RipperModel::takeTrouble() const {
  const RipTakeCounters& counters = live_.ripper.counters();
  // The first kind of trouble found is the one shown, so lost file data outranks dropped pieces.
  if (const uint64_t errors = counters.writeErrors.load(); errors > 0)
    return talvenLocalizedFormat(QStringLiteral("rip_write_error"), {qulonglong(errors)});
  if (const uint64_t overruns = counters.overruns.load(); overruns > 0)
    return talvenLocalizedFormat(QStringLiteral("rip_overrun"), {qulonglong(overruns)});
  // Samples the input sent as no numbers before late cycles: a busy machine
  // reports these often, and they would hide the other for the whole take.
  if (const uint64_t silenced = counters.nonFinite.load(); silenced > 0)
    return talvenLocalizedFormat(QStringLiteral("rip_non_finite"), {qulonglong(silenced)});
  if (const uint64_t late = counters.lateCycles.load(); late > 0)
    return talvenLocalizedFormat(QStringLiteral("rip_xrun"), {qulonglong(late)});
  return {};
}

void RipperModel::stopRecording() {
  live_.ripper.stop(kOwner);
  isRec_ = false;
  levels_.clear();
  // The time of the last meter tick, so it can trail the true length by about 50 ms.
  const double e = elapsed_;
  recStart_.reset();
  status_ = talvenLocalizedFormat(QStringLiteral("rip_done_time"),
                                  {qlonglong(armed_.size()), QString::fromStdString(formatElapsed(e))});
  // A take that lost blocks says so after it ended too.
  if (const QString trouble = takeTrouble(); !trouble.isEmpty()) status_ += QStringLiteral("  ·  ") + trouble;
  // Must follow takeTrouble, because starting the monitor resets the engine's counters, and must
  // follow isRec_ = false, because no monitor starts while that is set.
  restartMonitor();
  ripperInfo(QStringLiteral("Rip: Aufnahme gestoppt nach ") + fromStd(formatElapsed(e)));
}

void RipperModel::meterTick() {
  // Levels of a run that belongs to another owner are not taken over.
  if (!isRec_ && !(live_.ripper.monitoring() && live_.ripper.owner() == kOwner)) return;
  levels_ = live_.ripper.levels();
  if (meterLineDue(clock())) talvenLog(TALVENLogLevel::info, meterLine(levels_));
  if (recStart_) elapsed_ = clock() - *recStart_;
  if (isRec_) {
    // Compared with the shown status, so the pane is refreshed when the text changes and not 20
    // times a second.
    if (const QString trouble = takeTrouble(); !trouble.isEmpty() && trouble != status_) {
      status_ = trouble;
      Q_EMIT changed();
    }
  }
  Q_EMIT ticked();
}
