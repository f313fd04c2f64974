/*
 * Drives one shared capture engine through two kinds of run, a monitor that only meters and a take
 * that writes files, and mirrors the result into fields a view can read. Choosing a device stops
 * the current run, picks a matching array and starts the monitor; a take replaces the monitor and
 * hands back to it when it ends. A timer polls levels, losses and free space in between. The
 * engine is shared, so calls pass kOwner and polled levels are used only while the run is ours.
 */
#include "arrays/array_recorder_model.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/pending_array_import.h"
#include "live/capture_devices.h"
#include "live/ripper_engine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kOwner = QString::fromLatin1(ArrayRecorderModel::owner);
RipperEngine& engine() { return RipperEngine::shared(); }

void recorderLogLine(TALVENLogLevel level, const QString& line) {
  talvenLog(level, (QStringLiteral("ArrayRecorder: ") + line).toStdString());
}

QString lastComponent(const QString& folder) { return QFileInfo(QDir::cleanPath(folder)).fileName(); }

}  // namespace

ArrayRecorderModel::ArrayRecorderModel(std::function<void(const QString& id)> openWindow, QObject* parent)
    : QObject(parent),
      openWindow_(std::move(openWindow)),
      array_(TALVENMicArray::builtIns().front()) {
  // The volume reports a negative count when it cannot tell, which counts as a failed query here,
  // just like a volume that is not ready.
  freeBytes = [](const QString& folder) -> std::optional<int64_t> {
    const QStorageInfo volume(folder);
    if (!volume.isValid() || !volume.isReady() || volume.bytesAvailable() < 0) return std::nullopt;
    return volume.bytesAvailable();
  };
  // The call outlives the window that asked for it.
  later = [](int delayMs, std::function<void()> call) { QTimer::singleShot(delayMs, qApp, std::move(call)); };
  tick_.setInterval(tickMs);
  tick_.setTimerType(Qt::PreciseTimer);
  connect(&tick_, &QTimer::timeout, this, &ArrayRecorderModel::pollMeters);
  connect(&inputs_, &AudioInputManager::devicesChanged, this, &ArrayRecorderModel::changed);
  // The engine signals the end of runs of other owners too, so the owner is compared before this
  // model reacts.
  connect(&engine(), &RipperEngine::runEnded, this, [this](const QString& runOwner) {
    if (runOwner == kOwner) runEnded();
  });
}

ArrayRecorderModel::~ArrayRecorderModel() { stopOnDisappear(); }

void ArrayRecorderModel::chooseDevice(const std::optional<AudioInputDevice>& device) {
  device_ = device;
  deviceChanged();
}

void ArrayRecorderModel::chooseArray(const TALVENMicArray& array) {
  array_ = array;
  Q_EMIT changed();
}

void ArrayRecorderModel::setPrefix(const QString& prefix) {
  if (prefix == prefix_) return;
  prefix_ = prefix;
  Q_EMIT changed();
}

bool ArrayRecorderModel::canStart() const { return device_ && outDir_ && !recording_; }

QString ArrayRecorderModel::headerStatus() const {
  if (!device_) return talvenLocalized(QStringLiteral("rec_pick_device"));
  if (device_->channels == array_.channels)
    return talvenLocalizedFormat(QStringLiteral("rec_ready"), {qlonglong(device_->channels)});
  return talvenLocalizedFormat(QStringLiteral("rec_ch_mismatch"), {qlonglong(device_->channels), array_.channels});
}

QString ArrayRecorderModel::elapsedText(double seconds) {
  // Both parts are cut off, not rounded: 75.38 s gives 75 whole seconds and 3 tenths, shown as
  // "01:15.3".
  const auto whole = int64_t(seconds);
  const int tenths = int(std::fmod(seconds * 10, 10));
  return QString::asprintf("%02lld:%02lld.%01d", static_cast<long long>(whole / 60),
                           static_cast<long long>(whole % 60), tenths);
}

// True for a monitor as well as a take, as long as the engine's current run carries our owner
// name.
bool ArrayRecorderModel::ownsRun() const {
  return (engine().recording() || engine().monitoring()) && engine().owner() == kOwner;
}

void ArrayRecorderModel::loadOnAppear() {
  arrays_ = TALVENMicArray::all();
  inputs_.setDevices(AudioInputManager::listDevices(TALVENCaptureDevices::shared()));
  const QList<AudioInputDevice>& devices = inputs_.devices();
  // The first device with at least 4 channels is preferred, as a likely microphone array; without
  // one the first listed device is taken, and with an empty list none.
  const auto wide = std::find_if(devices.begin(), devices.end(), [](const AudioInputDevice& d) { return d.channels >= 4; });
  if (wide != devices.end())
    device_ = *wide;
  else if (!devices.isEmpty())
    device_ = devices.front();
  else
    device_.reset();
  tick_.start();
  deviceChanged();
}

void ArrayRecorderModel::stopOnDisappear() {
  tick_.stop();
  // Only a run of ours: another window's monitor or take goes on.
  if (ownsRun() || recording_) engine().stop(kOwner);
  recording_ = false;
}

void ArrayRecorderModel::pollMeters() {
  bool shown = false;
  // Another window's run meters its own device, not ours.
  if (ownsRun()) {
    std::vector<float> now = engine().levels();
    if (!now.empty()) {
      // A new channel count starts the peaks afresh from the current levels, which also keeps
      // peaks_[c] in range below.
      if (peaks_.size() != now.size()) peaks_ = now;
      bool clip = false;
      for (size_t c = 0; c < now.size(); ++c) {
        peaks_[c] = std::max(peaks_[c], now[c]);
        clip = clip || now[c] >= clipLevel;
      }
      levels_ = std::move(now);
      // The clip mark latches: it is set once, at a level of 0.99 or more, and stays until
      // clearClip, so a steady clip does not emit changed on each tick.
      if (clip && !clipped_) {
        clipped_ = true;
        shown = true;
      }
    }
  }
  if (recording_) {
    // Adds the nominal tick length, so 20 polls make one second.
    elapsed_ += double(tickMs) / 1000.0;
    // Comparing with the shown status limits changed to new text; a loss counter that keeps
    // growing changes its number and so passes again.
    if (const QString trouble = takeTrouble(); !trouble.isEmpty() && trouble != status_) {
      status_ = trouble;
      shown = true;
    }
  }
  // A failed query leaves the last known figure standing. The unit is the decimal gigabyte, so
  // 2,500,000,000 bytes become 2.5.
  if (outDir_)
    if (const std::optional<int64_t> bytes = freeBytes(*outDir_)) freeGB_ = double(*bytes) / 1e9;
  Q_EMIT ticked();
  if (shown) Q_EMIT changed();
}

void ArrayRecorderModel::reloadArrays() {
  if (recording_) return;
  std::vector<TALVENMicArray> arrays = TALVENMicArray::all();
  // Matches by id rather than by equality, so an array that was edited and saved is found and its
  // new version taken.
  const auto same =
      std::find_if(arrays.begin(), arrays.end(), [this](const TALVENMicArray& a) { return a.id == array_.id; });
  TALVENMicArray array = array_;
  if (same != arrays.end())
    array = *same;
  else
    arrays.push_back(array_);  // the generic array of the device, or one deleted meanwhile, stays pickable
  // This runs whenever a window gains focus; without the early return each focus change would make
  // the view rebuild its pickers.
  if (arrays == arrays_ && array == array_) return;
  arrays_ = std::move(arrays);
  array_ = std::move(array);
  Q_EMIT changed();
}

void ArrayRecorderModel::deviceChanged() {
  // Ends our run or another window's monitor; another window's take goes on
  // (the recorder refuses), and the monitor below then cannot start.
  engine().stop(kOwner);
  recording_ = false;
  if (device_) {
    array_ = TALVENMicArray::detect(QString::fromStdString(device_->name), int(device_->channels));
    // A detected array that is not in the list is appended, so that the picker has a row for it.
    if (std::find(arrays_.begin(), arrays_.end(), array_) == arrays_.end()) {
      arrays_ = TALVENMicArray::all();
      arrays_.push_back(array_);
    }
    // Sized to the device at once, so the strip shows the right number of bars before the first
    // poll; a negative channel count becomes zero.
    levels_.assign(size_t(std::max<int64_t>(device_->channels, 0)), 0.0f);
    peaks_ = levels_;
    startMonitor();
  } else {
    levels_.clear();
    peaks_.clear();
  }
  Q_EMIT changed();
}

void ArrayRecorderModel::refreshDevices() {
  inputs_.setDevices(AudioInputManager::listDevices(TALVENCaptureDevices::shared()));
}

void ArrayRecorderModel::openArrayEditor() {
  if (openWindow_) openWindow_(QStringLiteral("arrayEditor"));
}

void ArrayRecorderModel::clearClip() {
  // Peaks drop to zero and the next poll lifts them to the levels of that moment.
  peaks_.assign(levels_.size(), 0.0f);
  clipped_ = false;
  Q_EMIT changed();
}

void ArrayRecorderModel::pickOutputFolder() {
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("adm.pick.folder.ok"));
  panel.message = talvenLocalized(QStringLiteral("rec_pick_dir_msg"));
  if (const std::optional<QString> chosen = talvenDialogs().chooseFolder(panel)) {
    outDir_ = *chosen;
    Q_EMIT changed();
  }
}

void ArrayRecorderModel::toggleRecording() {
  if (recording_)
    stopRecording();
  else
    startRecording();
}

void ArrayRecorderModel::startMonitor() {
  if (!device_ || recording_) return;
  // An empty channel list and the true flag set the monitor apart from a take, which passes its
  // channels and false. A failure goes to the log only and leaves status_ as it is.
  const QString error = engine().start(kOwner, device_->id, device_->channels, {}, QDir::tempPath(),
                                       QStringLiteral("mon"), true, device_->nominalRate, 48000.0);
  if (!error.isEmpty()) recorderLogLine(TALVENLogLevel::error, QStringLiteral("Monitor fehlgeschlagen: ") + error);
}

void ArrayRecorderModel::startRecording() {
  if (!device_ || !outDir_ || recording_) return;
  // The monitor is a run on the same engine, so it has to end before the take can start.
  engine().stop(kOwner);
  // Clip and peaks seen while monitoring must not count against the new take.
  clearClip();
  std::vector<int64_t> armed(size_t(std::max<int64_t>(device_->channels, 0)));
  // Arms every channel by its index: a device with 4 channels gives 0, 1, 2, 3.
  for (size_t c = 0; c < armed.size(); ++c) armed[c] = int64_t(c);
  // The recorder refuses a prefix that would put the files outside the folder ("bad prefix").
  const QString error = engine().start(kOwner, device_->id, device_->channels, armed, *outDir_, prefix_, false,
                                       device_->nominalRate, 48000.0);
  if (!error.isEmpty()) {
    status_ = talvenLocalizedFormat(QStringLiteral("rec_failed"), {error});
    recorderLogLine(TALVENLogLevel::error, QStringLiteral("Start fehlgeschlagen: ") + error);
    // The monitor was stopped above, so it is started again to keep the meters moving after a
    // failed start.
    startMonitor();
    Q_EMIT changed();
    return;
  }
  recording_ = true;
  elapsed_ = 0;
  status_ = talvenLocalized(QStringLiteral("rec_running"));
  recorderLogLine(
      TALVENLogLevel::info,
      QStringLiteral("Aufnahme laeuft, %1 Kanaele nach %2").arg(device_->channels).arg(lastComponent(*outDir_)));
  Q_EMIT changed();
}

QString ArrayRecorderModel::takeTrouble() const {
  const RipTakeCounters& counters = engine().counters();
  // The first counter above zero decides the text, so write errors hide overruns, and overruns
  // hide late cycles and silenced samples.
  if (const uint64_t errors = counters.writeErrors.load(); errors > 0)
    return talvenLocalizedFormat(QStringLiteral("rec_write_error"), {qulonglong(errors)});
  if (const uint64_t overruns = counters.overruns.load(); overruns > 0)
    return talvenLocalizedFormat(QStringLiteral("rec_overrun"), {qulonglong(overruns)});
  // A late cycle can cost the channels a period each at different frames, which
  // the placement, relying on the timing between capsules, cannot tell.
  if (const uint64_t late = counters.lateCycles.load(); late > 0)
    return talvenLocalizedFormat(QStringLiteral("rec_xrun"), {qulonglong(late)});
  if (const uint64_t silenced = counters.nonFinite.load(); silenced > 0)
    return talvenLocalizedFormat(QStringLiteral("rec_non_finite"), {qulonglong(silenced)});
  return {};
}

void ArrayRecorderModel::stopRecording() {
  engine().stop(kOwner);
  recording_ = false;
  // Once set, this lets the view offer the hand-off to the import.
  lastTake_ = outDir_;
  status_ = talvenLocalizedFormat(QStringLiteral("rec_saved"), {qlonglong(device_ ? device_->channels : 0)});
  // A take that lost blocks says so after it ended too.
  if (const QString trouble = takeTrouble(); !trouble.isEmpty()) status_ += QStringLiteral("  ·  ") + trouble;
  recorderLogLine(TALVENLogLevel::info,
                  QStringLiteral("Aufnahme gestoppt nach %1 s").arg(static_cast<long long>(elapsed_)));
  // Comes after takeTrouble, because the loss counters live in the same engine that this new run
  // uses, and after recording_ is cleared, because startMonitor returns at once while it is set.
  startMonitor();
  Q_EMIT changed();
}

void ArrayRecorderModel::runEnded() {
  if (recording_) {
    stopRecording();
    return;
  }
  // A monitor that ended is not restarted. Its bars fall to zero but keep their number, since the
  // vector keeps its size.
  levels_.assign(levels_.size(), 0.0f);
  Q_EMIT ticked();
}

void ArrayRecorderModel::handOffToImport() {
  if (ownsRun()) engine().stop(kOwner);
  recording_ = false;
  tick_.stop();
  // Set before the import window is asked for, with a copy of the array that later changes to
  // array_ do not reach.
  pendingArrayImport = TALVENPendingArrayImport{outDir_, std::make_shared<const TALVENMicArray>(array_)};
  // Copied so that the delayed call does not touch this model, which may be destroyed together
  // with its window before the 200 ms are over.
  const std::function<void(const QString&)> open = openWindow_;
  Q_EMIT dismissRequested();
  later(handOffDelayMs, [open] {
    if (open) open(QStringLiteral("arrayImport"));
  });
}
