/*
 * Runs one capture at a time for a named owner, either a take that fills files or a monitor run
 * that yields levels only. start builds the chain from the inside out: the callback object, the
 * JACK client, for a take the writer with its rings, and last the activation. end takes it down
 * from the capture side, so the capture thread is gone before the memory it writes to is freed.
 */
#include "live/ripper_engine.h"

#include "live/capture_devices.h"
#include "live/rip_capture_io.h"
#include "platform/jack_capture.h"

#include <algorithm>
#include <utility>

namespace {
constexpr const char* kRipperClientName = "talven Rip";
}

RipperEngine& RipperEngine::shared() {
  static RipperEngine engine(TALVENCaptureDevices::shared());
  return engine;
}

RipperEngine::RipperEngine(TALVENCaptureDevices& devices, JackCaptureCalls calls)
    : devices_(devices), captureCalls_(std::move(calls)) {
  connect(&devices_, &TALVENCaptureDevices::deviceEnding, this, [this](uint32_t id) {
    // deviceID_ keeps its value after a run, so the test for a run is needed: without it an idle
    // engine would announce the end of a run that is already over.
    if ((!recording() && !monitoring()) || id != deviceID_) return;
    const QString owner = owner_;
    end();
    Q_EMIT runEnded(owner);
  });
}

RipperEngine::~RipperEngine() {
  capture_.reset();
  take_.reset();
}

QString RipperEngine::start(const QString& owner, uint32_t deviceID, int64_t channels,
                            const std::vector<int64_t>& armed, const QString& folder, const QString& prefix,
                            bool monitorOnly, double captureRate, double fileRate) {
  if (recording() || monitoring()) return QStringLiteral("already running");
  if (!monitorOnly && ripPrefixRefused(prefix)) return QStringLiteral("bad prefix");
  deviceID_ = deviceID;
  deviceChannels_ = std::max<int64_t>(channels, 0);
  deviceRate_ = captureRate > 0 ? captureRate : 48000.0;
  armed_.clear();
  // Armed channels 5, 2, 2 and 9 on an 8-channel device become 2 and 5: 9 lies outside, and the
  // sort must come before unique, which removes only neighbouring duplicates.
  for (const int64_t c : armed)
    if (c >= 0 && c < deviceChannels_) armed_.push_back(c);
  std::sort(armed_.begin(), armed_.end());
  armed_.erase(std::unique(armed_.begin(), armed_.end()), armed_.end());
  levelCount_ = size_t(deviceChannels_);
  // The array can be replaced here because no run is active, so no capture thread holds the old
  // pointer.
  levels_ = std::make_unique<std::atomic<float>[]>(levelCount_);
  meterChannels_.clear();
  if (monitorOnly)
    for (int64_t c = 0; c < deviceChannels_; ++c) meterChannels_.push_back(c);
  else
    meterChannels_ = armed_;
  if (armed_.empty() && !monitorOnly) return QStringLiteral("no channels armed");

  const CaptureSourceList list = captureSources();
  if (!list.serverUp) return QStringLiteral("no HAL unit");
  counters_.reset();
  io_ = std::make_unique<RipCaptureIO>(meterChannels_, deviceChannels_, levels_.get(), counters_.overruns,
                                       counters_.lateCycles, counters_.nonFinite);
  JackCallFailure failure;
  capture_ = JackCapture::open(kRipperClientName, uint32_t(deviceChannels_), *io_, failure, captureCalls_);
  if (!capture_) {
    io_.reset();
    return failure.call == "jack_client_open" ? QStringLiteral("unit new failed") : QStringLiteral("set format failed");
  }
  const std::vector<std::string> ports = devices_.portsOf(deviceID, list);
  if (ports.empty()) {
    abortStart();
    return QStringLiteral("set device failed");
  }
  if (!monitorOnly) {
    take_ = RipTakeWriter::create(armed_, folder, prefix, deviceRate_, fileRate, counters_);
    if (!take_) {
      abortStart();
      return QStringLiteral("writer create failed");
    }
    for (const int64_t c : armed_) io_->record(c, take_->ring(c));  // a channel left out has no ring
    // The writer thread runs before the client is activated, so the rings are drained from the
    // first cycle on.
    take_->begin();
  }
  if (!capture_->start(ports, failure)) {
    abortStart();
    return failure.call == "jack_activate" ? QStringLiteral("init failed") : QStringLiteral("start failed");
  }
  // Owner and flag are set after the last step that can fail, so a failed start leaves the engine
  // idle.
  owner_ = owner;
  (monitorOnly ? monitoring_ : recording_).store(true, std::memory_order_relaxed);
  return {};
}

void RipperEngine::abortStart() {
  capture_.reset();
  take_.reset();  // its files stay, without audio
  io_.reset();
}

bool RipperEngine::stop(const QString& owner) {
  if (!recording() && !monitoring()) return true;
  if (recording() && owner != owner_) return false;
  // end clears owner_, so the name is kept for the signal.
  const QString runOwner = owner_;
  end();
  if (runOwner != owner) Q_EMIT runEnded(runOwner);
  return true;
}

void RipperEngine::end() {
  recording_.store(false, std::memory_order_relaxed);
  monitoring_.store(false, std::memory_order_relaxed);
  capture_.reset();  // no cycle runs from here
  if (take_) take_->finish();
  take_.reset();
  io_.reset();
  // Zeroed after the capture is gone, since a cycle still running could write a peak over the
  // zeros.
  for (size_t c = 0; c < levelCount_; ++c) levels_[c].store(0.0f, std::memory_order_relaxed);
  owner_.clear();
}

std::vector<float> RipperEngine::levels() const {
  std::vector<float> out(levelCount_);
  for (size_t c = 0; c < levelCount_; ++c) out[c] = levels_[c].load(std::memory_order_relaxed);
  return out;
}
