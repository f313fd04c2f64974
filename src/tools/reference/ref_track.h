#pragma once
// The measurement of one file of the reference comparison (the user's own master
// or a reference) and of a whole set: loudness of the stored file, then, on the
// samples after an optional codec round trip and loudness normalisation, loudness
// range, true peak, sample peak, crest, stereo width, the 31 third-octave bands
// and one RMS level per second. Synchronous on the caller's background thread;
// never throws: an unreadable file comes back as a record with `err` set.
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/codec_preset.h"

struct TLVRefTrack {
  QUuid id = QUuid::createUuid();
  std::string url;        // path of the measured file
  std::string name;       // file name without its extension
  bool isMine = false;    // the user's own master
  float lufs = -70;       // integrated loudness of the stored file (the target when normalised), LUFS
  float lra = 0;          // spread of the one-second levels, dB
  float truePeak = -144;  // dBTP
  float peak = -144;      // sample peak, dBFS
  float crest = 0;        // peak minus RMS, dB
  float width = 0;        // left/right correlation; 1 for anything but exactly 2 channels
  double seconds = 0;     // frames read / rate
  double rate = 48000;    // Hz
  int channels = 2;
  std::vector<float> bands;     // 31 levels, dB, in the order of referenceBandCentres; empty when unreadable
  std::vector<float> overTime;  // RMS level of each whole second, dB
  std::string err;              // empty when measured, else the text of "rf_err_read" (or of a non-finite sample)
};

// Localisation key of the failure text.
inline constexpr const char* kReferenceReadFailed = "rf_err_read";

// Measures one file. `target` below 0 normalises the samples to that loudness
// (LUFS) when the file measures above -70; 0 or above leaves them alone.
TLVRefTrack measureReferenceTrack(const std::string& path, bool isMine, const std::optional<TLVCodecPreset>& codec,
                                  float target);

// Called before each file with its name (with extension) and the fraction done,
// and once at the end with an empty name and 1.0; on the measuring thread.
using TLVRefProgress = std::function<void(const QString& name, double fraction)>;

// The master first (when given, isMine true), then every reference in order,
// unreadable files included in their place. No files: an empty list and no call.
std::vector<TLVRefTrack> measureReferenceSet(const std::optional<std::string>& master,
                                             const std::vector<std::string>& references,
                                             const std::optional<TLVCodecPreset>& codec,
                                             const TLVRefProgress& progress, float target);
