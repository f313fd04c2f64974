#pragma once
// The live input: captures one input device (a client's outputs, or the
// device the tap or the duo rig built) and hands every block, interleaved, to
// one consumer, keeping peak statistics for meters, the live lift's decision
// and the stop report. One instance per process. Main thread; blocks arrive on
// the capture thread. When the device it captures ends (its tap is stopped or
// replaced) it stops and says so with endedWithDevice.
#include "live/audio_input_manager.h"
#include "live/live_in_io.h"

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class JackCapture;
class TALVENCaptureDevices;

class TALVENLiveIn : public QObject {
  Q_OBJECT
 public:
  static TALVENLiveIn& shared();
  // Captures the devices of `devices`, and stops when one of them ends.
  explicit TALVENLiveIn(TALVENCaptureDevices& devices);
  ~TALVENLiveIn() override;

  // Empty on success and while running (the device is not switched); else the
  // text of "livein_err_init" (no client or port) or "livein_err_start" (the
  // client could not start or reach the device's ports).
  QString start(const AudioInputDevice& device);
  // Stops, logs the report and clears the statistics; nothing when stopped.
  void stop();

  // Set before start and cleared before stop by the consumer.
  void setOnBlock(TALVENLiveConsumer* consumer);

  bool running() const { return running_; }
  uint32_t devID() const { return devID_; }
  int64_t channels() const { return channels_; }
  std::array<float, 2> levels() const;
  float peakHold() const;
  std::vector<float> chPeaks() const;
  uint64_t blocks() const;
  // Non-finite samples the capture handed on as silence since the start.
  uint64_t nonFinite() const;
  // Late cycles of the running capture, and whether its server is gone.
  uint64_t xruns() const;
  bool dead() const;

 Q_SIGNALS:
  // The device being captured ended and the capture with it.
  void endedWithDevice();

 private:
  TALVENCaptureDevices& devices_;
  bool running_ = false;
  uint32_t devID_ = 0;
  int64_t channels_ = 0;
  uint64_t blocksAtStop_ = 0;
  uint64_t nonFiniteAtStop_ = 0;
  TALVENLiveConsumer* onBlock_ = nullptr;
  std::unique_ptr<TALVENLiveInIO> io_;      // freed only after capture_ stopped
  std::unique_ptr<JackCapture> capture_;
};
