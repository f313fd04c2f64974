#pragma once
// The live capture window's state and operations: the programs that can be
// tapped and the one picked, the mute behaviour handed to the tap, the lift's
// variant, ITU shares, trim and centre, the pause, the running state with its
// error, and the meters the tick smooths. It owns no audio: the shared process
// tap, live lift and live input do the work. Nothing is stored; a window opened
// again starts from these values, which are the lift's own first settings.
//
// Start first stops a lift that still runs (from a window closed and opened
// again), so the lift always captures the tap just built. When the tap this
// model started ends under it (another window took the tap), it stops the lift
// and shows stopped. Main thread only.
#include "live/lift_slots.h"
#include "live/live_services.h"
#include "live/process_tap.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TALVENPrefs;

// The ITU verdict as the panel shows it: whether the check passes, the key of
// its text (empty for none), and its level and residual in dB (−120 for a
// vanishing value).
struct LiveTapVerdict {
  bool pass = false;
  QString textKey;
  double levelDB = -120;
  double residualDB = -120;
};
LiveTapVerdict ituVerdict(const TALVENITUCheck& check, bool ituOn);

class LiveTapModel : public QObject {
  Q_OBJECT
 public:
  // `openWindow` opens a window by its id.
  LiveTapModel(const LiveServices& live, TALVENPrefs& prefs, std::function<void(const QString& id)> openWindow,
               QObject* parent = nullptr);

  const std::vector<TALVENTapProcess>& procs() const { return procs_; }
  const std::optional<uint32_t>& pick() const { return pick_; }
  bool onlyPlaying() const { return onlyPlaying_; }
  const QString& mute() const { return mute_; }
  const QString& err() const { return err_; }
  bool running() const { return running_; }
  const std::vector<float>& lvl() const { return lvl_; }
  float pk() const { return pk_; }
  float trim() const { return trim_; }
  float center() const { return center_; }
  const QString& variant() const { return variant_; }
  float space() const { return space_; }
  float rear() const { return rear_; }
  float top() const { return top_; }
  bool itu() const { return itu_; }
  bool bypass() const { return bypass_; }
  // The direct share, max(1 − space − rear − top, 0.05).
  float direct() const;
  const TALVENProcessTap& tap() const { return tap_; }
  const TALVENLiveLift& lift() const { return lift_; }
  // Samples of the capture that were not finite and went on as silence.
  uint64_t nonFinite() const;

  // The controls' writes: each runs what a change of its field runs.
  void setPick(std::optional<uint32_t> id);
  void setOnlyPlaying(bool on);  // refreshProcesses
  void setMute(const QString& mute);
  void setVariant(const QString& variant);  // variantChanged
  void setTrim(float db);                   // trimChanged
  void setCenter(float db);                 // centerChanged
  void setSpace(float share);               // pushMix
  void setRear(float share);                // pushMix
  void setTop(float share);                 // pushMix

  void refreshProcesses();
  void toggleITU();
  void variantChanged(const QString& variant);
  void trimChanged(float db);
  void centerChanged(float db);
  void togglePause();
  void stop();
  void start();
  QString modeText() const;
  TALVENLiveMix currentMix() const;
  void pushMix();
  // The meters' step, every 0.05 s.
  void tick();
  LiveTapVerdict verdict() const;

 Q_SIGNALS:
  // A field other than the meters changed.
  void changed();
  // The tick moved the meters.
  void ticked();

 private:
  void clearRun();

  TALVENProcessTap& tap_;
  TALVENLiveLift& lift_;
  TALVENLiveIn& input_;
  TALVENPrefs& prefs_;
  std::function<void(const QString&)> openWindow_;
  std::vector<TALVENTapProcess> procs_;
  std::optional<uint32_t> pick_;
  bool onlyPlaying_ = true;
  QString mute_ = QStringLiteral("when_tapped");
  QString err_;
  bool running_ = false;
  uint32_t runDevice_ = 0;  // the tap's device this model started
  uint64_t nonFiniteShown_ = 0;
  std::vector<float> lvl_{0.0f, 0.0f};
  float pk_ = 0;
  float trim_ = 0;
  float center_ = 0;
  QString variant_ = QStringLiteral("front");
  float space_ = 0.35f;
  float rear_ = 0.15f;
  float top_ = 0.1f;
  bool itu_ = true;
  bool bypass_ = false;
};
