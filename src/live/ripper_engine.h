#pragma once
// The recorder: captures every channel of one input device (a client's
// outputs, or the device the tap or the duo rig built) and either records the
// armed channels, one 24-bit mono file per channel at the file rate, or only
// meters every channel. It never plays anything. One engine per process; at
// most one run at a time, a take or a monitor run.
//
// A run belongs to its owner ("ripPane", "arrayRecorder"): while a take runs,
// another owner's start and stop are refused, so one window cannot end
// another's take; a monitor run may be stopped by anyone. The owner hears with
// runEnded when its run ends other than by its own stop (another owner stopped
// its monitor run, or the device it captured ended). Main thread; the capture
// thread writes the levels and counters.
#include "live/rip_take_writer.h"
#include "platform/jack_capture.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class RipCaptureIO;
class TALVENCaptureDevices;

class RipperEngine : public QObject {
  Q_OBJECT
 public:
  static RipperEngine& shared();
  // Captures the devices of `devices`, and ends a run whose device ends there;
  // `calls` open and activate the capture client: the server's own, except in tests.
  explicit RipperEngine(TALVENCaptureDevices& devices, JackCaptureCalls calls = serverJackCaptureCalls());
  ~RipperEngine() override;

  // Empty on success, else one of "already running", "bad prefix", "no
  // channels armed", "no HAL unit" (no server), "unit new failed" (the client
  // was refused), "set format failed" (its ports were refused), "set device
  // failed" (the device's ports are gone), "writer create failed" (no file
  // could be made), "init failed" (the client could not be activated), "start
  // failed" (a connection to the device was refused). `captureRate` ≤ 0 means
  // 48,000 Hz; armed channels outside the device are dropped.
  QString start(const QString& owner, uint32_t deviceID, int64_t channels, const std::vector<int64_t>& armed,
                const QString& folder, const QString& prefix, bool monitorOnly, double captureRate, double fileRate);
  // Ends the run and closes its files; false (nothing changes) when another
  // owner's take runs. Nothing to do when idle.
  bool stop(const QString& owner);

  bool recording() const { return recording_.load(std::memory_order_relaxed); }
  bool monitoring() const { return monitoring_.load(std::memory_order_relaxed); }
  // The latest slice's peak per device channel; zeros after a run.
  std::vector<float> levels() const;
  const QString& owner() const { return owner_; }
  const std::vector<int64_t>& armed() const { return armed_; }
  const std::vector<int64_t>& meterChannels() const { return meterChannels_; }
  double deviceRate() const { return deviceRate_; }
  int64_t deviceChannels() const { return deviceChannels_; }
  // The latest take's counters; they stay after it ends until the next start.
  const RipTakeCounters& counters() const { return counters_; }

 Q_SIGNALS:
  void runEnded(const QString& owner);

 private:
  // Stops the capture, closes the files, zeroes the levels.
  void end();
  // Undoes a start that failed after the capture was made.
  void abortStart();

  TALVENCaptureDevices& devices_;
  JackCaptureCalls captureCalls_;
  std::atomic<bool> recording_{false};   // writer: main; reader: any
  std::atomic<bool> monitoring_{false};  // writer: main; reader: any
  QString owner_;
  uint32_t deviceID_ = 0;
  int64_t deviceChannels_ = 0;
  double deviceRate_ = 48000.0;
  std::vector<int64_t> armed_, meterChannels_;
  size_t levelCount_ = 0;
  std::unique_ptr<std::atomic<float>[]> levels_;  // writer: capture; reader: main; sized at start
  RipTakeCounters counters_;
  std::unique_ptr<RipTakeWriter> take_;  // freed only after capture_ stopped
  std::unique_ptr<RipCaptureIO> io_;
  std::unique_ptr<JackCapture> capture_;
};
