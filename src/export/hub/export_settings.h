#pragma once
// The export settings kept as user defaults: read by the export hub's commands
// and jobs, edited by its settings sheets, shared with the batch export
// ("exportPeakSafe"). Main thread (the user defaults are read there).
#include <QString>

struct TALVENExportSettings {
  int ambiOrder = 3;                                   // "ambiOrder": Ambisonics order 1, 2 or 3
  QString binVia = QStringLiteral("7.1.4");            // "binVia": layout the binaural render goes through
  QString binMode = QStringLiteral("binaural");        // "binMode": "binaural" or "stereo"
  QString vidAudio = QStringLiteral("binaural");       // "vidAudio": "binaural", "stereo", "iamf" or a layout
  bool vidBlack = false;                               // "vidBlack": black picture instead of a movie
  QString vidOffset = QStringLiteral("00:00:00:00");   // "vidOffset": sound shift against the picture
  int iabFPS = 24;                                     // "iabFPS": bitstream frame rate
  bool dolbyProfile = true;                            // "admDolbyProfile": ADM writer profile
  QString mchLayout = QStringLiteral("7.1.4");         // "mchLayout": multichannel layout
  bool peakSafe = true;                                // "exportPeakSafe": peak-safe pass on WAV results
  QString binProfile = QStringLiteral("default");      // "binProfile": head profile id

  // The stored values; a key that is missing, empty or of another type gives its default.
  static TALVENExportSettings stored();
  // Writes every value that differs from the stored one; false when a write failed.
  bool store() const;

  friend bool operator==(const TALVENExportSettings&, const TALVENExportSettings&) = default;
};
