/*
 * Carries one capture run from the warning through the tap to the lift, and takes it down again on
 * stop or when the tap's device ends. The mix and level setters store their value, hand it to the
 * shared lift and emit changed, whether or not a capture runs. The tick works apart from that: it
 * reads the live input, smooths the levels and emits ticked, so that moving meters don't cause a
 * full redraw of the window. runDevice_ ties the run to the device it was started with.
 */
#include "live/live_tap_model.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/prefs.h"
#include "live/capture_devices.h"
#include "live/live_in.h"
#include "live/live_lift.h"

#include <algorithm>
#include <cmath>

namespace {

QString tapModelText(const char* key) { return talvenLocalized(QLatin1String(key)); }
void tapModelInfo(const QString& line) { talvenLog(TALVENLogLevel::info, line.toStdString()); }

// Takes the magnitude, so a negative value gives the same figure as its positive twin. 0.01 gives
// −40, and at or below 0.000001 the result is −120, which also keeps zero away from the logarithm.
double decibels(double linear) { return std::fabs(linear) > 0.000001 ? 20.0 * std::log10(std::fabs(linear)) : -120.0; }

}  // namespace

// The level is compared without its magnitude, so a negative one counts as vanishing and gives
// −120 dB. A pass needs the level within 0.1 dB of full: 1.01 is 0.086 dB and passes, 1.02 is
// 0.172 dB and doesn't. A check whose code is "ok" but which misses a limit keeps an empty text
// key.
LiveTapVerdict ituVerdict(const TALVENITUCheck& check, bool ituOn) {
  LiveTapVerdict v;
  v.levelDB = check.level > 0.000001f ? 20.0 * std::log10(double(check.level)) : -120.0;
  v.residualDB = decibels(check.residual);
  v.pass = ituOn && check.code == "ok" && std::fabs(v.levelDB) < 0.1 && v.residualDB < -40;
  if (v.pass)
    v.textKey = QStringLiteral("itu_ok");
  else if (!ituOn)
    v.textKey = QStringLiteral("itu_off");
  else if (check.code == "delay")
    v.textKey = QStringLiteral("itu_delay");
  else if (check.code == "lfe")
    v.textKey = QStringLiteral("itu_lfe");
  return v;
}

LiveTapModel::LiveTapModel(const LiveServices& live, TALVENPrefs& prefs,
                           std::function<void(const QString& id)> openWindow, QObject* parent)
    : QObject(parent), tap_(live.tap), lift_(live.lift), input_(live.in), prefs_(prefs),
      openWindow_(std::move(openWindow)) {
  // An ending device counts only when it is the one this run began with. err_ is left as it was,
  // since clearRun doesn't touch it.
  connect(&live.devices, &TALVENCaptureDevices::deviceEnding, this, [this](uint32_t id) {
    if (!running_ || id != runDevice_) return;
    lift_.stop();  // its input ended with the device
    clearRun();
    Q_EMIT changed();
  });
}

// The first settings leave 1 − 0.35 − 0.15 − 0.1 = 0.4. Shares of 0.6, 0.3 and 0.3 would leave
// −0.2, so the floor of 0.05 applies.
float LiveTapModel::direct() const { return std::max(1.0f - space_ - rear_ - top_, 0.05f); }

void LiveTapModel::setPick(std::optional<uint32_t> id) {
  // A repeated pick emits nothing and so causes no redraw.
  if (id == pick_) return;
  pick_ = id;
  Q_EMIT changed();
}

void LiveTapModel::setOnlyPlaying(bool on) {
  onlyPlaying_ = on;
  refreshProcesses();
}

// Only stored here; start hands the value to the tap.
void LiveTapModel::setMute(const QString& mute) {
  mute_ = mute;
  Q_EMIT changed();
}

void LiveTapModel::setVariant(const QString& variant) {
  variant_ = variant;
  variantChanged(variant);
  Q_EMIT changed();
}

void LiveTapModel::setTrim(float db) {
  trim_ = db;
  trimChanged(db);
  Q_EMIT changed();
}

void LiveTapModel::setCenter(float db) {
  center_ = db;
  centerChanged(db);
  Q_EMIT changed();
}

void LiveTapModel::setSpace(float share) {
  space_ = share;
  pushMix();
  Q_EMIT changed();
}

void LiveTapModel::setRear(float share) {
  rear_ = share;
  pushMix();
  Q_EMIT changed();
}

void LiveTapModel::setTop(float share) {
  top_ = share;
  pushMix();
  Q_EMIT changed();
}

void LiveTapModel::refreshProcesses() {
  procs_ = tap_.listProcesses(onlyPlaying_);
  // A pick that is missing from the new list is dropped, which can also happen when the filter for
  // playing programs is switched on.
  if (pick_ && std::none_of(procs_.begin(), procs_.end(), [&](const TALVENTapProcess& p) { return p.id == *pick_; }))
    pick_.reset();
  Q_EMIT changed();
}

void LiveTapModel::toggleITU() {
  itu_ = !itu_;
  lift_.ituOn = itu_;
  lift_.rampSettings(0);
  Q_EMIT changed();
}

void LiveTapModel::variantChanged(const QString& variant) {
  lift_.variant = variant.toStdString();
  lift_.rampSettings(0);
}

void LiveTapModel::trimChanged(float db) { lift_.setTrimDB(db); }
void LiveTapModel::centerChanged(float db) { lift_.setCenterDB(db); }

void LiveTapModel::togglePause() {
  bypass_ = !bypass_;
  lift_.setBypass(bypass_);
  Q_EMIT changed();
}

// Emits nothing, so callers emit changed once they are done. The pick, the settings and err_
// survive.
void LiveTapModel::clearRun() {
  running_ = false;
  runDevice_ = 0;
  lvl_ = {0.0f, 0.0f};
  pk_ = 0;
  bypass_ = false;
}

void LiveTapModel::stop() {
  // The lift goes first because its input is the tap's device.
  lift_.stop();
  tap_.stop();
  clearRun();
  err_.clear();
  Q_EMIT changed();
}

void LiveTapModel::start() {
  tapModelInfo(QStringLiteral("🎧 Start gedrückt — Auswahl: ") +
               (pick_ ? QString::number(*pick_) : QStringLiteral("KEINE")));
  // Asked before anything is touched: declining leaves a running lift, the tap and err_ as they
  // were.
  if (!confirmAlert(tapModelText("livetap_warn_title"), tapModelText("livetap_warn_body"),
                    tapModelText("livetap_warn_ok")))
    return;
  // Without a pick the test matches no entry, so no pick and a pick that is no longer listed end
  // in the same branch below.
  const auto chosen = std::find_if(procs_.begin(), procs_.end(),
                                   [&](const TALVENTapProcess& p) { return pick_ && p.id == *pick_; });
  if (chosen == procs_.end()) {
    err_ = tapModelText("livetap_nosel");
    tapModelInfo(QStringLiteral("🎧 Abbruch: keine Auswahl gebunden (List-Selection greift nicht)"));
    Q_EMIT changed();
    return;
  }
  const TALVENTapProcess process = *chosen;
  tapModelInfo(QStringLiteral("🎧 Versuch: ") + QString::fromStdString(process.name) + QStringLiteral(" · obj ") +
               QString::number(process.id) + QStringLiteral(" · pid ") + QString::number(process.pid) +
               QStringLiteral(" · mute ") + mute_);
  // A lift left running by a window closed before would go on with the old
  // tap's device, which the new tap ends, and report success capturing nothing.
  lift_.stop();
  err_ = tap_.start(process.id, process.name, mute_.toStdString());
  // The device id decides whether the tap runs, with 0 for none; the error text has no say in it.
  running_ = tap_.deviceID != 0;
  runDevice_ = tap_.deviceID;
  tapModelInfo(QStringLiteral("🎧 Ergebnis: running=") + (running_ ? QStringLiteral("true") : QStringLiteral("false")) +
               QStringLiteral(" err=") + (err_.isEmpty() ? QStringLiteral("—") : err_));
  const std::optional<AudioInputDevice> device = running_ ? tap_.inputDevice() : std::nullopt;
  if (device) {
    // The shared lift gets this model's variant and shares before it starts, so the run begins
    // with the ones the window shows.
    lift_.variant = variant_.toStdString();
    lift_.rampSettings(0);
    lift_.mix = currentMix();
    lift_.rampSettings(0);
    const QString failure = lift_.start(*device);
    if (failure.isEmpty()) {
      if (openWindow_) openWindow_(QStringLiteral("mainMixer"));
    } else {
      // The lift's message replaces the tap's, while running_ stays true because the tap is still
      // up; Stop then ends it.
      err_ = failure;
      tapModelInfo(QStringLiteral("🎚 Live-Lift Fehler: ") + failure);
    }
  }
  Q_EMIT changed();
}

QString LiveTapModel::modeText() const {
  switch (lift_.mode()) {
    case TALVENLiveMode::mch: return talvenLocalizedFormat(QStringLiteral("livetap_mode_mch"), {lift_.liveChannels()});
    case TALVENLiveMode::lift: return talvenLocalizedFormat(QStringLiteral("livetap_mode_lift"), {lift_.liveChannels()});
    case TALVENLiveMode::probe: break;
  }
  return tapModelText("livetap_mode_probe");
}

TALVENLiveMix LiveTapModel::currentMix() const { return {space_, rear_, top_}; }

void LiveTapModel::pushMix() {
  lift_.mix = currentMix();
  lift_.rampSettings(0);
}

void LiveTapModel::tick() {
  const float comp = tap_.mixdownComp;
  const std::array<float, 2> levels = input_.levels();
  // The release time is held to at least 0.05 s, which also rules out a division by zero. A
  // release of 0.5 s keeps exp(−0.1), about 0.905, of a level per tick.
  const float release = float(std::exp(-0.05 / std::max(prefs_.meterRelease(), 0.05)));
  const float attack = prefs_.meterSoftAttack() ? 0.35f : 1.0f;
  if (lvl_.size() < levels.size()) lvl_.resize(levels.size(), 0.0f);
  for (size_t i = 0; i < levels.size(); ++i) {
    const float target = levels[i] * comp;
    // A rising level covers the attack's part of the gap: with 0.35, a target of 1 gives 0.35,
    // then 0.5775. A level at or above its target decays by the release factor alone.
    lvl_[i] = lvl_[i] < target ? lvl_[i] + attack * (target - lvl_[i]) : release * lvl_[i];
  }
  const float p = comp * input_.peakHold();
  // The peak jumps up at once even with the soft attack on, and falls like the levels.
  pk_ = pk_ < p ? p : release * pk_;
  // Emits changed only when the count has moved, so the window redraws its status line then and
  // not on every tick.
  if (const uint64_t silenced = input_.nonFinite(); silenced != nonFiniteShown_) {
    nonFiniteShown_ = silenced;
    Q_EMIT changed();
  }
  Q_EMIT ticked();
}

uint64_t LiveTapModel::nonFinite() const { return input_.nonFinite(); }

LiveTapVerdict LiveTapModel::verdict() const {
  return ituVerdict(ituCheck(variant_.toStdString(), itu_, currentMix(), lift_.rig()), itu_);
}
