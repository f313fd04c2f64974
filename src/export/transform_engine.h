#pragma once
// The batch transform of one audio file: rate conversion, trimming, fades, DC
// removal, polarity, fold to mono or split into mono files, gain towards a
// loudness or peak target under a ceiling, dither, and the writing of the
// outputs with the source's bext chunk carried into WAV files. One call keeps
// no state and never throws; it runs on the caller's background thread (any
// thread but the render thread) and touches nothing shared.
#include "export/transform_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Markers of the result: a loudness not measured, a peak of digital silence
// or of a file that could not be read.
inline constexpr float kTransformNotMeasuredLUFS = -70;
inline constexpr float kTransformSilencePeakDB = -144;

struct TALVENTransformResult {
  std::vector<std::string> files;  // written outputs in creation order; empty on a dry run and every failure
  float lufsIn = kTransformNotMeasuredLUFS;   // LUFS of the working file ("lufs" mode only)
  float lufsOut = kTransformNotMeasuredLUFS;  // lufsIn + gainDB in "lufs" mode
  float peakIn = kTransformSilencePeakDB;     // dBFS, sample peak of the working file
  float gainDB = 0;                           // applied (dry run: would be applied)
  double trimmedSec = 0;                      // frames trimmed ÷ working rate
  std::string note;                           // resolved text, at most one
  std::string err;                            // resolved text; empty on success
};

// One pass over a file in 16,384-frame blocks.
struct TALVENTransformScan {
  float peak = 0;         // largest absolute sample
  std::vector<float> dc;  // per channel: sum ÷ frames (÷ 1 below 2 frames)
  // First and last frame whose loudest sample lies strictly above the
  // threshold; the whole file (0 and frames − 1, 0 when empty) when none does.
  int64_t first = 0;
  int64_t last = 0;
  int64_t frames = 0;  // frames read
};

// Nothing when the file cannot be opened or read to its stated end; for a
// file holding a non-finite sample *refusal (when given) gets the text naming it.
std::optional<TALVENTransformScan> scanTransformSource(const std::string& path, float thresholdDB,
                                                       std::string* refusal = nullptr);

// Transforms one source into the existing output folder. Output names are the
// source's base name plus opts.suffix ("_01", "_02", … before the extension
// when there are several), never replacing a file: an existing name gives
// "_2", "_3", …. The outputs are written under hidden names beside their own
// and take those only once all are complete; a failure leaves none of them. An
// option that is not a finite number is refused ("tf_option_invalid") before
// the source is read.
TALVENTransformResult transformAudioFile(const std::string& source, const std::string& outputFolder,
                                         const TALVENTransformOpts& opts);

// Failure and note keys of the engine.
inline constexpr const char* kTransformReadFailed = "tf_read_failed";
inline constexpr const char* kTransformWriteFailed = "tf_write_failed";
inline constexpr const char* kTransformOptionInvalid = "tf_option_invalid";
inline constexpr const char* kTransformNoteCapped = "tf_note_capped";

// Frames per block of the scan and the render.
inline constexpr int64_t kTransformBlockFrames = 16384;
