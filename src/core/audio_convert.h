#pragma once
// What an audio file is (audioFileInfo), and its copy as linear PCM at another
// rate and sample format (convertAudioFile), with optional TPDF dither for
// integer targets. Both run on the caller's thread (a background queue);
// failures come back as the user-visible text of a localisation key.
#include "core/jobs.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The stored format of a file.
struct AudioFileInfo {
  double sampleRate = 0;  // Hz
  int bits = 0;           // bits per channel; 0 for compressed formats
  int channels = 0;
  bool isFloat = false;
  int64_t frames = 0;
  double seconds = 0;  // frames / sampleRate; 0 when the rate is not positive
  int losslessBits = 0;  // the depth a lossless codec stores (FLAC, ALAC); else 0
  bool ambisonic = false;  // the file marks its channels as Ambisonics (B-format)
};

// Nothing when the file cannot be opened as audio.
std::optional<AudioFileInfo> audioFileInfo(const std::string& path);

struct AudioConvertRequest {
  std::string source;
  // Written as the container its extension names ("wav", "aif", "caf",
  // "flac", "rf64"); created or replaced only once the conversion succeeded.
  std::string destination;
  double sampleRate = 48000;  // target, Hz
  int bitDepth = 24;          // integer samples; ignored (32) when isFloat
  bool isFloat = false;
  std::string ditherMode;  // exactly "tpdf" adds TPDF dither to integer targets below 32 bits
  // Checked before each block of a same-rate copy (not while the rate is
  // converted); nullptr for none.
  const std::atomic<bool>* cancelRequested = &jobCancelRequested;
  // Sees every block of converted frames, in order, before it is dithered and
  // written (a caller that needs figures of the result gets them without
  // reading it back); empty for none.
  std::function<void(const float* const* channels, int64_t frames)> onBlock;
};

// Keys of the failures convertAudioFile reports (resolved through talvenLocalized).
inline constexpr const char* kConvertReadFailed = "convert_read_failed";
inline constexpr const char* kConvertFormatFailed = "convert_format_failed";
inline constexpr const char* kConvertWriteFailed = "convert_write_failed";
inline constexpr const char* kConvertBufferFailed = "convert_buffer_failed";
inline constexpr const char* kConvertSrcFailed = "convert_src_failed";
inline constexpr const char* kJobAborted = "job_aborted";

// The empty text on success, else the resolved text of the failure's key. A
// source that cannot be read to its end is a failure ("convert_read_failed"),
// one holding a non-finite sample the refusal that names it (audio_read_failure.h).
std::string convertAudioFile(const AudioConvertRequest& request);

// Frames per block read from the source.
inline constexpr int64_t kConvertBlockFrames = 65536;
// Capacity of the rate converter's output block: ⌊r × 65,536⌋ + 8,192 with r the
// ratio target / source, at most kConvertMaxBlockRatio.
inline constexpr double kConvertMaxBlockRatio = 8.0;
int64_t convertOutputBufferFrames(double sourceRate, double targetRate);

// The state every conversion starts its dither generator from (the 64-bit golden ratio).
inline constexpr uint64_t kTPDFDitherSeed = 0x9E3779B97F4A7C15ull;

// Adds triangular dither of ±1 LSB of a bits-deep integer (full scale ±1) to
// each sample, channel after channel, drawing two xorshift64* numbers per
// sample; the state carries over between calls. Depths outside 1…31 leave
// the samples unchanged.
void tpdfDither(float* const* channels, int channelCount, int64_t frames, int bits, uint64_t& state) noexcept;
