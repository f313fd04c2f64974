#pragma once
// The speaker test: plays a test signal on one output channel at a time, held on
// one speaker ("single") or stepping once a second around the listener
// ("circle_cw", "circle_ccw"), on an output stream of its own beside the object
// mixer's, and meters every output channel. Takes part in exclusive playback as
// owner "rig". The speaker-rig sheet owns one per open sheet. Main thread; the
// stream renders through RigTestRender on its own thread.
#include "core/package_types.h"
#include "mixing/rig_test_render.h"
#include "platform/audio_output.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;

// Starts a repeating tick of the interval; destroying the handle stops it.
using RigTestTicker =
    std::function<std::unique_ptr<QObject>(std::chrono::milliseconds interval, std::function<void()> tick)>;

// Where the test plays: the audio APIs to try (none: the null device), the null
// device's pace, the device to take among those the output lists (unset: the
// system default; with audio APIs, no device is a failure), and the circle's
// ticker (unset: a main-thread QTimer). The test renders at 48 kHz; a device at
// another rate plays it resampled.
struct RigTestOutput {
  std::function<std::vector<std::unique_ptr<AudioBackend>>()> backends;
  NullDevicePace nullDevicePace = NullDevicePace::realTime;
  std::function<uint32_t(AudioOutput&)> chooseDevice;
  RigTestTicker ticker;
};

class RigTestEngine : public QObject {
  Q_OBJECT
  Q_PROPERTY(QList<float> levels READ levels NOTIFY levelsChanged)
  Q_PROPERTY(int activeChannel READ activeChannel NOTIFY activeChannelChanged)
  Q_PROPERTY(QString mode READ mode NOTIFY modeChanged)

 public:
  static constexpr std::chrono::milliseconds circleStep{1000};
  static constexpr double testNoiseSeconds = 4.0;
  static constexpr double defaultSampleRate = 48000.0;

  explicit RigTestEngine(RigTestOutput output, QObject* parent = nullptr);
  ~RigTestEngine() override;  // releases the graph; publishes nothing

  // Plays the test signal on the channel (1-based). A failure shows in lastError.
  void startSingle(int64_t channel, const std::vector<TALVENRigSpeaker>& speakers);
  // Circles the signal over the speakers that are not LFE, by azimuth.
  void startCircle(bool clockwise, const std::vector<TALVENRigSpeaker>& speakers);
  // Ends any test and releases the stream; the published values go back to rest.
  void stop();
  // One step of the circle (the ticker's action).
  void advanceCircle();

  // ---- Published state ----
  QList<float> levels() const { return levels_; }  // RMS per output channel, index 0 = channel 1
  int activeChannel() const { return activeChannel_; }
  QString mode() const { return mode_; }
  const std::optional<QString>& lastError() const { return lastError_; }
  // The sheet clears the text when the user dismisses it.
  void setLastError(std::optional<QString> text);

  // ---- Read-outs ----
  int outCh() const { return outCh_; }
  bool running() const { return audio_ != nullptr; }
  AudioOutput* output() const { return audio_.get(); }
  const std::vector<TALVENRigSpeaker>& circleOrder() const { return circleOrder_; }
  int circleIndex() const { return circleIndex_; }
  bool circling() const { return circleTimer_ != nullptr; }
  // The looping test buffer while the stream runs.
  const std::vector<float>& testBuffer() const { return render_.buffer(); }

 Q_SIGNALS:
  void levelsChanged();
  void activeChannelChanged();
  void modeChanged();
  void lastErrorChanged();

 private:
  bool startEngine(const std::vector<TALVENRigSpeaker>& speakers);
  void routeToChannel(int64_t channel);
  void claim();
  void dropCircleTimer();
  void releaseGraph();
  void takeLevels();
  void setLevels(const QList<float>& value);
  void setActiveChannel(int value);
  void setMode(const QString& value);

  RigTestOutput outputSpec_;
  RigTestRender render_;
  std::unique_ptr<AudioOutput> audio_;  // present exactly while the test graph runs
  std::unique_ptr<QObject> circleTimer_;
  QTimer* levelTimer_ = nullptr;  // picks up the render thread's levels while the graph runs

  QList<float> levels_;
  int activeChannel_ = 0;
  QString mode_ = QStringLiteral("off");
  std::optional<QString> lastError_;
  std::vector<TALVENRigSpeaker> circleOrder_;
  int circleIndex_ = 0;
  std::vector<TALVENRigSpeaker> speakers_;
  int outCh_ = 2;
};
