/*
 * Runs one JACK capture at a time and owns the two objects behind it: the IO object that receives
 * the blocks and the capture that drives it. Starting builds the IO object first and stopping ends
 * the capture first, because the capture thread calls into the IO object. The meters read the IO
 * object while it exists; after a stop the block and non-finite counts stay readable from saved
 * copies.
 */
#include "live/live_in.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "live/capture_devices.h"
#include "platform/jack_capture.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kLiveInClientName = "talven Live-In";
constexpr float kLiveInOccupied = 0.0001f;  // -80 dBFS

void liveInInfo(const std::string& line) { talvenLog(TALVENLogLevel::info, line); }

// The device's ports as the log describes a stream configuration.
std::string describeInputStreams(const CaptureSourceList& list, const std::vector<std::string>& ports) {
  if (!list.serverUp) return "Streamconfig nicht lesbar";
  if (ports.empty()) return "keine Input-Streams";
  std::string items;
  for (size_t i = 0; i < ports.size(); ++i)
    items += (i ? ", " : "") + std::string("1ch/") + std::to_string(list.periodFrames * sizeof(float)) + "B";
  return std::to_string(ports.size()) + " Puffer [" + items + "]";
}

}  // namespace

TALVENLiveIn& TALVENLiveIn::shared() {
  static TALVENLiveIn liveIn(TALVENCaptureDevices::shared());
  return liveIn;
}

TALVENLiveIn::TALVENLiveIn(TALVENCaptureDevices& devices) : devices_(devices) {
  connect(&devices_, &TALVENCaptureDevices::deviceEnding, this, [this](uint32_t id) {
    // devID_ keeps its value after a stop, so the id alone would not show that a capture is
    // running.
    if (!running_ || id != devID_) return;
    // Stopping comes before the signal, so receivers already see running() as false.
    stop();
    Q_EMIT endedWithDevice();
  });
}

TALVENLiveIn::~TALVENLiveIn() {
  capture_.reset();
  io_.reset();
}

// On either failure both objects are released and running_ stays false, so a later call can try
// again.
QString TALVENLiveIn::start(const AudioInputDevice& device) {
  if (running_) return {};
  devID_ = device.id;
  channels_ = std::max<int64_t>(device.channels, 1);
  blocksAtStop_ = 0;
  nonFiniteAtStop_ = 0;
  io_ = std::make_unique<TALVENLiveInIO>(channels_);
  // Set before the capture opens, so the first block already finds its consumer.
  io_->setConsumer(onBlock_);
  const CaptureSourceList list = captureSources();
  const std::vector<std::string> ports = devices_.portsOf(device.id, list);
  liveInInfo("🎤 Live-In Streams: " + describeInputStreams(list, ports));

  JackCallFailure failure;
  capture_ = JackCapture::open(kLiveInClientName, uint32_t(channels_), *io_, failure);
  if (!capture_) {
    io_.reset();
    liveInInfo("🎤 " + failure.call + " fehlgeschlagen: Status " + std::to_string(failure.status));
    return talvenLocalized(QStringLiteral("livein_err_init"));
  }
  // A device without ports gets a made-up failure for the log, and the test below then skips the
  // capture's own start.
  if (ports.empty()) failure = {"jack_connect (Gerät ohne Ports)", -1};
  if (ports.empty() || !capture_->start(ports, failure)) {
    capture_.reset();
    io_.reset();
    liveInInfo("🎤 " + failure.call + " fehlgeschlagen: Status " + std::to_string(failure.status));
    return talvenLocalized(QStringLiteral("livein_err_start"));
  }
  running_ = true;
  liveInInfo("🎤 Live-In läuft: " + device.name + " — " + formatC("%.0f", device.nominalRate) + " Hz, " +
             std::to_string(channels_) + " Kanäle");
  return {};
}

void TALVENLiveIn::stop() {
  if (!running_) return;
  running_ = false;
  capture_.reset();  // no cycle runs from here
  // Read after the capture is gone and before io_ is freed, so these are final figures.
  blocksAtStop_ = io_->blocks();
  nonFiniteAtStop_ = io_->nonFinite();
  const std::vector<float> peaks = io_->chPeaks();
  liveInInfo("🎤 Live-In gestoppt — " + std::to_string(blocksAtStop_) + " Blöcke, Peak " +
             formatC("%.4f", io_->peakHold()));
  if (nonFiniteAtStop_ > 0)
    liveInInfo("🎤 " + std::to_string(nonFiniteAtStop_) + " nicht endliche Samples als Stille übernommen");
  std::vector<size_t> occupied;
  for (size_t c = 0; c < peaks.size(); ++c)
    if (peaks[c] > kLiveInOccupied) occupied.push_back(c);
  liveInInfo("🎤 Belegte Quellkanäle: " + std::to_string(occupied.size()) + " von " + std::to_string(peaks.size()));
  for (const size_t c : occupied)
    liveInInfo(
        formatC("     ch %2d: %.4f (%.1f dB)", int(c + 1), double(peaks[c]), 20.0 * std::log10(double(peaks[c]))));
  io_.reset();
}

// Remembered for the next start and, while a capture exists, passed on at once.
void TALVENLiveIn::setOnBlock(TALVENLiveConsumer* consumer) {
  onBlock_ = consumer;
  if (io_) io_->setConsumer(consumer);
}

std::array<float, 2> TALVENLiveIn::levels() const { return io_ ? io_->levels() : std::array<float, 2>{0, 0}; }
float TALVENLiveIn::peakHold() const { return io_ ? io_->peakHold() : 0.0f; }
std::vector<float> TALVENLiveIn::chPeaks() const { return io_ ? io_->chPeaks() : std::vector<float>{}; }
// After a stop the counts come from the saved copies until the next start sets them to 0, whereas
// levels and peaks fall back to zero or empty.
uint64_t TALVENLiveIn::blocks() const { return io_ ? io_->blocks() : blocksAtStop_; }
uint64_t TALVENLiveIn::nonFinite() const { return io_ ? io_->nonFinite() : nonFiniteAtStop_; }
uint64_t TALVENLiveIn::xruns() const { return capture_ ? capture_->xruns() : 0; }
bool TALVENLiveIn::dead() const { return capture_ && capture_->dead(); }
