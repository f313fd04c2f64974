#pragma once
// A plain file player for the previews of array channel files: it plays one
// file once from its start, its first two channels (a mono file on both) at
// 48 kHz, on an output stream of its own beside the object mixer, and takes no
// part in exclusive playback. A reader thread streams the file into a ring that
// the render step empties.
//
// Threads: the API belongs to the main thread; renderAudio runs on the
// stream's render thread and reads only the ring.
#include "analysis/ab_player.h"
#include "platform/audio_output.h"

#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <string>

class StemSegment;

class TALVENFilePlayer final : public AudioRenderCallback {
 public:
  static constexpr double outputRate = 48000;

  // Opens the file and starts it from its first frame; none when it is no
  // readable audio file or no stream starts (*error says why).
  static std::unique_ptr<TALVENFilePlayer> start(const QString& file, const TLVABOutput& output, std::string* error);
  ~TALVENFilePlayer();  // stops
  TALVENFilePlayer(const TALVENFilePlayer&) = delete;
  TALVENFilePlayer& operator=(const TALVENFilePlayer&) = delete;

  void stop();
  const QString& file() const { return file_; }
  // From the start until stopped or until the file's last frame has played.
  bool isPlaying() const { return audio_ != nullptr && !drained_.load(std::memory_order_relaxed); }
  // The stream while playing (tests pull it on a scripted device).
  AudioOutput* output() const { return audio_.get(); }

  // Fills the first two planes from the ring, the others with silence. Takes
  // no lock and allocates nothing.
  void renderAudio(float* const* planes, uint32_t planeCount, uint32_t frames) noexcept override;

 private:
  static constexpr uint32_t maxBlock = 4096;

  explicit TALVENFilePlayer(QString file);

  QString file_;
  std::unique_ptr<StemSegment> segment_;  // the render step reads its ring while the stream runs
  std::unique_ptr<AudioOutput> audio_;
  std::atomic<bool> drained_{false};  // every frame was played; writer: render
  std::array<float, maxBlock> spare_{};  // the right channel of a one-plane stream
};
