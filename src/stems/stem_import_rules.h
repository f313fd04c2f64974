#pragma once
// The values the stem import and stem information windows derive from a row:
// the role, zone and file-type choices, the colour of the confidence dot, the
// one-line summary of the features with its marker, the six feature bars, the
// information window's texts, the 48 kHz test and the size text of the apply
// question. Whole numbers are truncated toward zero. Plain functions; the texts
// that come from the language files are looked up on the main thread.
#include "project/stem_class.h"
#include "project/stem_features.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The 18 role choices of a row: the empty role (none), then the instruments.
const std::vector<std::string>& stemRoleOptions();
// The 9 distribution zones a row may take.
const std::vector<std::string>& stemZoneOptions();
// The two row types; "stage" becomes a stage track, anything else an object.
inline constexpr const char* kStemObject = "object";
inline constexpr const char* kStemStage = "stage";
// The motion a row gets when its motion is switched on without one.
inline constexpr const char* kStemDefaultMotion = "circle";

// wav, aif, aiff, flac or caf after lower-casing the path's extension.
bool isStemFileExtension(const QString& path);
// aif, aiff, flac or caf: offered by the rows, but a project imports WAV only
// of them, so such a stem goes through a WAV copy.
bool needsWavCopy(const QString& path);

enum class StemDotColour { gray, green, yellow, orange };
// Gray for an excluded row or one without role; then by confidence:
// green from 0.85, yellow from 0.5, else orange.
StemDotColour confidenceColor(const TLVStemClass& row);
// The learn button shows below this confidence (for a row with a role, not excluded).
inline constexpr float kStemSureConfidence = 0.85f;
bool offersLearning(const TLVStemClass& row);

// Active but not throughout (0.02 < activity < 0.55), with more than 1.2
// onsets per second and below 0.7 of the set's loudness: the summary's marker,
// and the information window's motion recommendation.
bool hasMetricsMarker(const TLVStemFeatures& features);
// Up to this activity the row shows a cross instead of bars: nothing to hear.
inline constexpr float kStemSilentActivity = 0.02f;

// The value × 100 as a whole number, then "%": 0.256 → "25%".
QString stemPercentText(float value);
// Below 1000 the whole number ("812"), from 1000 on "%.1fk" ("2.5k").
QString stemHertzText(float hertz);
// "stem.dark" below 800 Hz, "stem.mid" below 3000 Hz, else "stem.bright".
QString stemBrightnessKey(float centroidHz);
// "stem.metrics" filled with its eight arguments, the marker " · ◆" last.
QString metricsLine(const TLVStemFeatures& features);

// Bar fractions 0 … 1: activity, relative loudness, brightness
// (log10(max(c, 20) / 20) / 3), onsets / 5, width, crest / 24.
std::array<double, 6> stemBarFractions(const TLVStemFeatures& features);
// The height of a bar of the fraction in a frame: at least 1 point.
double stemBarHeight(double frameHeight, double fraction);

// A known rate (above 0) whose whole-number part is not 48,000.
bool isOffProjectRate(float sampleRate);
// "<rate> · <bits> bit · <mono|stereo> · <seconds> s", in the C locale.
QString stemFormatLine(const TLVStemFeatures& features, const QString& mono, const QString& stereo);
// "%.1f kHz" from 1000 Hz on, else the whole number and " Hz".
QString stemInfoBrightnessText(float centroidHz);

// The six metric rows of the information window, in order.
struct StemMetricRow {
  const char* labelKey;
  QString value;
  double fraction;  // of the bar, 0 … 1
  bool orange;      // the brightness row; the others take the accent colour
};
std::array<StemMetricRow, 6> stemMetricRows(const TLVStemFeatures& features);

// Decimal gigabytes with one decimal, in the C locale: "1.2 GB".
QString stemGigabytesText(int64_t bytes);
