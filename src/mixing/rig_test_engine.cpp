/*
 * Plays a test signal on one output channel at a time, either fixed or stepping round the
 * speakers. startSingle and startCircle both drop the old circle timer, claim playback, and let
 * startEngine open the output if none is running; after that, changing speaker is only a new route
 * in render_. A timer polls render_ for levels while the output is open. stop undoes all of this
 * and then reports the idle state through the signals the sheet's widgets listen to.
 */
#include "mixing/rig_test_engine.h"

#include "core/claim_playback.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/matrix_mixer.h"
#include "core/number_text.h"
#include "core/pink_noise.h"
#include "mixing/rig_circle.h"
#include "mixing/rig_test_signal.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {

// Levels arrive every 2,048 frames (about 43 ms at 48 kHz); picking them up
// twice as often shows each window.
constexpr int kLevelPollMs = 20;

// The returned object is the ticker: destroying it ends the ticks. The first tick comes after one
// interval, not at once.
std::unique_ptr<QObject> startQtTicker(std::chrono::milliseconds interval, std::function<void()> tick) {
  auto timer = std::make_unique<QTimer>();
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(interval);
  QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(tick));
  timer->start();
  return timer;
}

}  // namespace

RigTestEngine::RigTestEngine(RigTestOutput output, QObject* parent) : QObject(parent), outputSpec_(std::move(output)) {
  if (!outputSpec_.ticker) outputSpec_.ticker = startQtTicker;
}

RigTestEngine::~RigTestEngine() {
  // The destructor releases without calling stop, so no signals go out from an object that is
  // being destroyed.
  circleTimer_.reset();
  releaseGraph();
}

void RigTestEngine::setLastError(std::optional<QString> text) {
  lastError_ = std::move(text);
  Q_EMIT lastErrorChanged();
}

void RigTestEngine::claim() {
  // The callback handed over may be called after this engine is gone; the QPointer is null by then
  // and the call does nothing.
  QPointer<RigTestEngine> self(this);
  claimPlayback("rig", [self] {
    if (self) self->stop();
  });
}

void RigTestEngine::dropCircleTimer() { circleTimer_.reset(); }

bool RigTestEngine::startEngine(const std::vector<TALVENRigSpeaker>& speakers) {
  // The new list is taken even when the output is already open, because startCircle makes its
  // order from speakers_.
  speakers_ = speakers;
  if (audio_) return true;  // a running graph is never rebuilt or checked again

  // Channels outside 1 … 64 are never played, so they ask for no device channels.
  int64_t needed = 0;
  // The highest channel decides, not the number of speakers: channels 3 and 8 ask for 8 outputs.
  for (const TALVENRigSpeaker& s : speakers_)
    if (isTestableChannel(s.channel)) needed = std::max(needed, s.channel);
  // With no testable channel at all, a stereo output is asked for.
  if (needed == 0) needed = 2;

  AudioOutputFormat format;
  format.channels = uint32_t(needed);
  format.sampleRate = uint32_t(defaultSampleRate);
  format.nullDevicePace = outputSpec_.nullDevicePace;
  // The output stays in this local pointer until it has started. Each early return below destroys
  // it and leaves audio_ null, so the next test tries again from the beginning.
  auto audio = std::make_unique<AudioOutput>(
      render_, outputSpec_.backends ? outputSpec_.backends() : std::vector<std::unique_ptr<AudioBackend>>{}, format);
  // The test plays on the device whose channels are checked here, or not at
  // all: following the system default, a start the device refuses would fall
  // through to another device or to the silent null device. Only an output
  // without audio APIs (a test's) plays on the null device.
  const uint32_t device =
      outputSpec_.chooseDevice ? outputSpec_.chooseDevice(*audio) : audio->defaultOutputDevice();
  if (device == 0 && outputSpec_.backends) {
    setLastError(QStringLiteral("Test-Engine: no output device"));
    talvenLog(TALVENLogLevel::error, "RigTest start failed: no output device");
    return false;
  }
  audio->setCurrentDevice(device);
  const int64_t deviceChannels = audio->outputChannels();
  const double rate = format.sampleRate > 0 ? double(format.sampleRate) : defaultSampleRate;
  talvenLog(TALVENLogLevel::info, "RigTest: need " + std::to_string(needed) + " ch, device has " +
                                      std::to_string(deviceChannels) + " ch @ " + talvenShortestText(rate) + " Hz");
  // A rig that needs 8 channels on a device with 2 ends here, with both numbers in the message.
  if (deviceChannels < needed) {
    setLastError(talvenLocalized(QStringLiteral("rig_channels_missing"))
                     .arg(QString::number(needed), QString::number(deviceChannels)));
    return false;
  }
  outCh_ = int(needed);

  // The test signal file comes first; pink noise is generated only when it cannot be loaded, and
  // only the noise's first channel is used.
  std::optional<std::vector<float>> buffer = loadTestSignalFile(testSignalPath(), rate);
  if (!buffer) {
    if (auto noise = pinkNoiseBuffer(testNoiseSeconds, rate); noise && !noise->channels.empty())
      buffer = std::move(noise->channels[0]);
  }
  if (!buffer || buffer->empty()) {
    setLastError(QString::fromStdString("Testrauschen konnte nicht erzeugt werden (rate " + talvenShortestText(rate) +
                                        ")."));
    return false;
  }
  // Only whether a layout comes back matters here; the result itself is not kept.
  if (!talvenSpeakerMatrixChannels(outCh_, rate)) {
    setLastError(QString::fromStdString("Output-Format nicht baubar (" + std::to_string(outCh_) + " ch @ " +
                                        talvenShortestText(rate) + " Hz)."));
    return false;
  }

  // The signal and channel count must be in render_ before the start, since the stream reads from
  // it as soon as it runs.
  render_.configure(std::move(*buffer), uint32_t(outCh_));
  const std::string error = audio->start();
  if (!error.empty()) {
    setLastError(QStringLiteral("Test-Engine: ") + QString::fromStdString(error));
    talvenLog(TALVENLogLevel::error, "RigTest start failed: " + error);
    // The same order as in releaseGraph: the output goes first, then the buffer it reads.
    audio.reset();
    render_.release();
    return false;
  }
  audio_ = std::move(audio);
  levelTimer_ = new QTimer(this);
  levelTimer_->setInterval(kLevelPollMs);
  connect(levelTimer_, &QTimer::timeout, this, &RigTestEngine::takeLevels);
  levelTimer_->start();
  return true;
}

void RigTestEngine::routeToChannel(int64_t channel) {
  // A speaker list edited while the graph runs may name a channel the graph
  // does not have: such a request changes nothing.
  if (!audio_ || channel < 1 || channel > outCh_) return;
  // Channels count from 1, routes from 0: channel 3 is route 2.
  render_.route(int32_t(channel - 1));
  setActiveChannel(int(channel));
}

void RigTestEngine::startSingle(int64_t channel, const std::vector<TALVENRigSpeaker>& speakers) {
  // A circle still ticking would move the signal away from the chosen channel at its next step.
  dropCircleTimer();
  claim();
  if (!startEngine(speakers)) return;
  routeToChannel(channel);
  setMode(QStringLiteral("single"));
}

void RigTestEngine::startCircle(bool clockwise, const std::vector<TALVENRigSpeaker>& speakers) {
  dropCircleTimer();
  claim();
  if (!startEngine(speakers)) return;
  std::vector<TALVENRigSpeaker> order = rigCircleOrder(speakers_, clockwise);
  if (order.empty()) return;
  circleOrder_ = std::move(order);
  circleIndex_ = 0;
  // The first speaker sounds at once; the ticker's first tick already moves on to the second.
  routeToChannel(circleOrder_.front().channel);
  setMode(clockwise ? QStringLiteral("circle_cw") : QStringLiteral("circle_ccw"));
  QPointer<RigTestEngine> self(this);
  circleTimer_ = outputSpec_.ticker(circleStep, [self] {
    if (self) self->advanceCircle();
  });
}

void RigTestEngine::advanceCircle() {
  if (circleOrder_.empty()) return;
  // Wraps round at the end: in an order of four, index 3 is followed by (3 + 1) % 4 = 0. The check
  // above keeps the divisor from being zero.
  circleIndex_ = int((size_t(circleIndex_) + 1) % circleOrder_.size());
  routeToChannel(circleOrder_[size_t(circleIndex_)].channel);
}

void RigTestEngine::releaseGraph() {
  // Deleting a null timer does nothing, so this may run when no output is open, as after a failed
  // start.
  delete levelTimer_;
  levelTimer_ = nullptr;
  // The stream stops before the buffer it reads goes away.
  if (audio_) audio_->stop();
  audio_.reset();
  render_.release();
}

void RigTestEngine::stop() {
  dropCircleTimer();
  releaseGraph();
  // Listeners hear of the stop only after the output is gone. The levels come last, with the
  // polling timer already deleted, so no late reading can fill them again.
  setMode(QStringLiteral("off"));
  setActiveChannel(0);
  setLevels({});
}

void RigTestEngine::takeLevels() {
  std::vector<float> read;
  // When readLevels returns false, the last levels stay and no signal is sent.
  if (render_.readLevels(read)) setLevels(QList<float>(read.begin(), read.end()));
}

void RigTestEngine::setLevels(const QList<float>& value) {
  levels_ = value;
  Q_EMIT levelsChanged();
}

void RigTestEngine::setActiveChannel(int value) {
  activeChannel_ = value;
  Q_EMIT activeChannelChanged();
}

void RigTestEngine::setMode(const QString& value) {
  // The signal goes out even for an unchanged mode, so listeners must cope with repeats; the
  // symbol buttons do so by ignoring a symbol or tint they already have.
  mode_ = value;
  Q_EMIT modeChanged();
}
