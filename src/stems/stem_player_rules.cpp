/*
 * Turns sample facts, times and peaks into the text, shares and rectangles that the player window
 * shows, each function working from its arguments alone.
 */
#include "stems/stem_player_rules.h"

#include <algorithm>
#include <charconv>

QString stemRateText(double sampleRate) {
  // Negated so that NaN also gives the dash.
  if (!(sampleRate > 0)) return QStringLiteral("—");
  char text[32];
  // "%g" without the process locale's decimal mark.
  const auto end = std::to_chars(text, text + sizeof text, sampleRate / 1000, std::chars_format::general, 6).ptr;
  return QString::fromLatin1(text, int(end - text)) + QStringLiteral(" kHz");
}

QString stemFactsLine(double sampleRate, int bitDepth, int channels, const QString& mono, const QString& stereo) {
  const QString rate = stemRateText(sampleRate);
  const QString bits = bitDepth < 1 ? QStringLiteral("float") : QString::number(bitDepth) + QStringLiteral(" bit");
  return rate + QStringLiteral(" · ") + bits + QStringLiteral(" · ") + (channels < 2 ? mono : stereo);
}

double stemPlayProgress(double time, double duration) {
  if (!(duration > 0)) return 0;
  return std::clamp(time / duration, 0.0, 1.0);
}

QRectF waveformBar(int i, int n, double width, double height, float peak) {
  const double pitch = width / n;
  const double h = std::max(double(peak) * height, 1.0);
  return {pitch * i, (height - h) * 0.5, std::max(pitch - 1, 1.0), h};
}

// Dividing by at least 1 gives 0 for an empty canvas.
double waveformScrubFraction(double x, double width) { return std::clamp(x, 0.0, std::max(width, 0.0)) / std::max(width, 1.0); }
