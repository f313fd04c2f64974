/*
 * Writes a take to disk, one mono 24-bit file per channel. create() opens files and rings, begin()
 * starts a thread that moves samples from the rings through an optional rate converter into the
 * files, and finish() empties the rings and closes everything. The capture thread touches only the
 * rings; the tracks belong to the writer thread until finish() has joined it. Errors stay with
 * their track and show in the shared counters, so one bad file does not end the take.
 */
#include "live/rip_take_writer.h"

#include "core/folders.h"
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"

#include <QDir>
#include <chrono>
#include <cmath>

namespace {

constexpr auto kHeaderInterval = std::chrono::milliseconds(250);
// Pause after a pass that found nothing to read; the rings hold over two seconds, so it costs no
// samples.
constexpr auto kIdle = std::chrono::milliseconds(10);

}  // namespace

struct RipTakeWriter::Track {
  int64_t channel = 0;
  std::unique_ptr<RipChannelRing> ring;
  std::unique_ptr<AudioFileWriter> file;
  std::unique_ptr<SampleRateConverter> converter;  // none when the rates agree
  bool failed = false;                              // a write failed: the file keeps what it had
};

void RipTakeCounters::reset() {
  overruns = 0;
  nonFinite = 0;
  lateCycles = 0;
  writeErrors = 0;
  flushes = 0;
  flushedFrames = 0;
}

// Channels count from 0, file names from 1: channel 0 ends in "_01.wav", channel 99 in "_100.wav".
QString ripFileName(const QString& prefix, int64_t channel) {
  return QStringLiteral("%1_%2.wav").arg(prefix).arg(channel + 1, 2, 10, QLatin1Char('0'));
}

// The prefix becomes part of a file name, so separators, "..", a null character and a leading dot,
// which would hide the file, are refused.
bool ripPrefixRefused(const QString& prefix) {
  return prefix.contains(QLatin1Char('/')) || prefix.contains(QLatin1Char('\\')) || prefix.contains(QChar(0)) ||
         prefix.contains(QLatin1String("..")) || prefix.startsWith(QLatin1Char('.'));
}

RipTakeWriter::RipTakeWriter(double captureRate, double fileRate, RipTakeCounters& counters)
    : captureRate_(captureRate), fileRate_(fileRate), counters_(counters) {}

std::unique_ptr<RipTakeWriter> RipTakeWriter::create(const std::vector<int64_t>& armed, const QString& folder,
                                                     const QString& prefix, double captureRate, double fileRate,
                                                     RipTakeCounters& counters) {
  std::unique_ptr<RipTakeWriter> take(new RipTakeWriter(captureRate, fileRate, counters));
  QDir().mkpath(folder);  // a folder that cannot be made shows as files that cannot be made
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::rf64;
  settings.rf64Downgrade = true;
  settings.sampleRate = fileRate;
  settings.channelCount = 1;
  settings.bitsPerChannel = 24;
  // Two seconds of sound cut down to whole blocks, plus two blocks, so always more than two
  // seconds.
  const int64_t ringFrames = (int64_t(std::ceil(2.0 * captureRate)) / blockFrames + 2) * blockFrames;
  for (const int64_t channel : armed) {
    auto track = std::make_unique<Track>();
    track->channel = channel;
    if (captureRate != fileRate) {
      track->converter = SampleRateConverter::create(captureRate, fileRate, 1);
      // A channel without a converter or a file is left out and the take goes on with the rest;
      // ring() then returns nullptr for it. Only a take with no track at all fails.
      if (!track->converter) continue;
    }
    const QString path = QDir(folder).filePath(ripFileName(prefix, channel));
    removeOrTrash(path);
    track->file = AudioFileWriter::create(path.toStdString(), settings);
    if (!track->file) continue;
    track->ring = std::make_unique<RipChannelRing>(ringFrames);
    take->tracks_.push_back(std::move(track));
  }
  if (take->tracks_.empty()) return nullptr;
  take->in_.resize(size_t(blockFrames));
  // One block at the file's rate, rounded up, with 256 frames to spare for output the converter
  // held back earlier.
  take->out_.resize(size_t(std::ceil(double(blockFrames) * fileRate / captureRate)) + 256);
  return take;
}

RipTakeWriter::~RipTakeWriter() { finish(); }

RipChannelRing* RipTakeWriter::ring(int64_t channel) const {
  for (const auto& track : tracks_)
    if (track->channel == channel) return track->ring.get();
  return nullptr;
}

void RipTakeWriter::begin() {
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

// A second call, such as the destructor's, finds no tracks and returns. The capture must have
// stopped before, since clearing the tracks frees the rings it pushes into.
void RipTakeWriter::finish() {
  if (tracks_.empty()) return;
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable())
    thread_.join();
  else
    drain();
  // The converters' tails, then the files' last headers.
  for (auto& track : tracks_) {
    if (!track->converter) continue;
    float* out = out_.data();
    // A converter still holds some last frames after its input ends; they are fetched until it has
    // none left.
    for (int64_t n; (n = track->converter->drain(&out, int64_t(out_.size()))) > 0;) writeBlock(*track, out, n);
  }
  for (auto& track : tracks_)
    if (!track->file->close() && !track->failed) counters_.writeErrors.fetch_add(1, std::memory_order_relaxed);
  tracks_.clear();
}

void RipTakeWriter::run() {
  auto lastHeaders = std::chrono::steady_clock::now();
  for (;;) {
    // Read before draining: whatever was pushed before the stop is still picked up by this last
    // pass. Read afterwards, samples arriving in between could be lost.
    const bool stopping = stop_.load(std::memory_order_acquire);
    const bool wrote = drain();
    if (stopping) return;
    if (wrote && std::chrono::steady_clock::now() - lastHeaders >= kHeaderInterval) {
      rewriteHeaders();
      lastHeaders = std::chrono::steady_clock::now();
    }
    if (!wrote) std::this_thread::sleep_for(kIdle);
  }
}

bool RipTakeWriter::drain() {
  int64_t ready = tracks_.front()->ring->available();
  // The emptiest ring sets the amount, so every track moves on by the same number of frames.
  for (const auto& track : tracks_) ready = std::min(ready, track->ring->available());
  if (ready == 0) return false;
  for (int64_t done = 0; done < ready;) {
    const int64_t n = std::min(blockFrames, ready - done);
    for (auto& track : tracks_) {
      // Failed tracks are emptied too. A ring left full would make the capture drop its pieces for
      // every channel.
      track->ring->take(in_.data(), n);
      if (!track->converter) {
        writeBlock(*track, in_.data(), n);
        continue;
      }
      const float* in = in_.data();
      float* out = out_.data();
      // The converter may take only part of the input or fill its output first, so it is called
      // until the block is used up.
      for (int64_t taken = 0; taken < n;) {
        int64_t consumed = 0;
        const float* from = in + taken;
        const int64_t made = track->converter->process(&from, n - taken, &consumed, &out, int64_t(out_.size()));
        if (made < 0) {
          track->failed = true;
          counters_.writeErrors.fetch_add(1, std::memory_order_relaxed);
          break;
        }
        writeBlock(*track, out, made);
        taken += consumed;
        if (made == 0 && consumed == 0) break;  // nothing moves: never spin
      }
    }
    done += n;
  }
  return true;
}

void RipTakeWriter::writeBlock(Track& track, const float* samples, int64_t frames) {
  if (frames == 0) return;
  // A failed track is never written again, and each further block it loses counts as another
  // error.
  if (track.failed || !track.file->write(&samples, frames)) {
    track.failed = true;
    counters_.writeErrors.fetch_add(1, std::memory_order_relaxed);
  }
}

void RipTakeWriter::rewriteHeaders() {
  int64_t stated = -1;
  for (auto& track : tracks_) {
    if (track->failed) continue;
    if (!track->file->flush()) {
      track->failed = true;
      counters_.writeErrors.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    // The smallest count among the files still working, so flushedFrames holds for each of them;
    // with none left it keeps its old value.
    stated = stated < 0 ? track->file->framesWritten() : std::min(stated, track->file->framesWritten());
  }
  if (stated >= 0) counters_.flushedFrames.store(stated, std::memory_order_relaxed);
  counters_.flushes.fetch_add(1, std::memory_order_relaxed);
}
