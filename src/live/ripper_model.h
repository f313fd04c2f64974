#pragma once
// The recorder pane's state and operations: the source ("hw", "app" or
// "duo") and what each sets up (a hardware device, the shared process tap,
// the duo rig), the armed channels (at most 16), the output folder and
// prefix, the level monitor, the take with its clock and status, and the
// consents. The pane binds to it; a pane shown again starts with a fresh
// model. Everything runs on the main thread; the answer to the capture
// access request is handed to it through the main queue.
//
// Its takes and monitor runs on the shared recorder belong to "ripPane". When
// a take ends under it (its device ended), the model stops the take as the
// stop button would.
#include "core/slots.h"
#include "live/audio_input_manager.h"
#include "live/duo_rig.h"
#include "live/live_services.h"
#include "live/process_tap.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <set>
#include <vector>

// Asks for access to capture audio and calls the answer (on any thread) with
// whether it was granted. Linux has no such permission: the program answers
// "granted"; tests may answer otherwise.
inline TALVENSlot<void(std::function<void(bool granted)>)> ripCaptureAccessRequest;

class RipperModel : public QObject {
  Q_OBJECT
 public:
  static constexpr int64_t maxArm = 16;
  static constexpr const char* owner = "ripPane";

  // On the recorder, tap, consents and device ids of `live`.
  explicit RipperModel(const LiveServices& live, QObject* parent = nullptr);
  ~RipperModel() override;

  // The pane's fields.
  AudioInputManager& mgr() { return mgr_; }
  const AudioInputManager& mgr() const { return mgr_; }
  const QString& srcMode() const { return srcMode_; }
  const std::optional<uint32_t>& deviceID() const { return deviceID_; }
  const std::vector<TALVENTapProcess>& procs() const { return procs_; }
  uint32_t procID() const { return procID_; }
  const std::optional<AudioInputDevice>& tapDevice() const { return tapDevice_; }
  const QString& tapMute() const { return tapMute_; }
  const std::set<int64_t>& armed() const { return armed_; }
  const std::optional<QString>& outDir() const { return outDir_; }
  const QString& prefix() const { return prefix_; }
  bool isRec() const { return isRec_; }
  const std::vector<float>& levels() const { return levels_; }
  const QString& status() const { return status_; }
  const std::optional<double>& recStart() const { return recStart_; }
  double elapsed() const { return elapsed_; }
  const TLVDuoRig& duoRig() const { return duoRig_; }
  uint32_t duoMic() const { return duoMic_; }
  bool monitor() const { return monitor_; }
  TALVENRipConsent& consent() { return live_.consent; }

  // The controls' writes: each runs what a change of the field runs.
  void setSrcMode(const QString& mode);    // sourceChanged
  void chooseDevice(uint32_t id);          // empties armed; restartMonitor
  void setTapMute(const QString& mute);    // chooseProcess(procID) when a process is chosen
  void setOutDir(const QString& folder);
  void setPrefix(const QString& prefix);
  void setMonitor(bool on);                // restartMonitor
  void chooseDuoMic(uint32_t id);          // rebuildDuo
  void chooseDuoProcess(uint32_t id);      // rebuildDuo
  void refreshDevices();                   // the hardware panel's refresh
  void refreshDuoLists();                  // the duo panel's refresh: devices, then processes

  // The duo rig is usable: a device and no error.
  bool duoUsable() const;
  // The device of the current source; none when it has none.
  std::optional<AudioInputDevice> recordingDevice() const;
  // The record button's rule: a device, armed channels, a folder, the consents.
  bool canRecord() const;
  // A channel's level as the tile's fraction.
  double levelFraction(int64_t channel) const;

  void sourceChanged(const QString& mode);
  void refreshProcesses();
  void stopTap();
  void chooseProcess(uint32_t id);
  void rebuildDuo();
  void duoTeardown();
  void toggleArm(bool armedFlag, int64_t channel);
  void finishStart(bool granted, const AudioInputDevice& device, const QString& folder);
  void restartMonitor();
  void paneAppeared();
  void paneDisappeared();
  void toggleRecording();
  void requestRecording();
  void stopRecording();
  void meterTick();

  // The wall clock in seconds since 1970; tests may set another.
  std::function<double()> clock;

 Q_SIGNALS:
  // A field other than the levels and the clock changed.
  void changed();
  // The meter tick copied new levels or moved the clock.
  void ticked();

 private:
  // The take's failures as a status text; empty when it met none.
  QString takeTrouble() const;
  void emptyArmed();

  AudioInputManager mgr_;
  QString srcMode_ = QStringLiteral("hw");
  std::optional<uint32_t> deviceID_;
  std::vector<TALVENTapProcess> procs_;
  uint32_t procID_ = 0;
  std::optional<AudioInputDevice> tapDevice_;
  QString tapMute_ = QStringLiteral("unmuted");
  std::set<int64_t> armed_;
  std::optional<QString> outDir_;
  QString prefix_ = QStringLiteral("take");
  bool isRec_ = false;
  std::vector<float> levels_;
  QString status_;
  std::optional<double> recStart_;
  double elapsed_ = 0;
  TLVDuoRig duoRig_;
  uint32_t duoMic_ = 0;
  bool monitor_ = true;
  QTimer meterTimer_;
  const LiveServices live_;
};
