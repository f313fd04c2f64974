#pragma once
// The arithmetic of the stem player window: its facts line, the playhead's
// share of the file, the waveform's bars and where a drag on them lands.
// Plain functions, any thread.
#include <QRectF>
#include <QString>

// "<rate> · <bits> · <channels>": the rate in kHz as printf's "%g" gives it in
// the C locale ("—" without a rate), "float" below 1 bit, else "<n> bit"; the
// channel text is `mono` below two channels, else `stereo`.
QString stemFactsLine(double sampleRate, int bitDepth, int channels, const QString& mono, const QString& stereo);

// The rate of the facts line alone: "44.1 kHz", "48 kHz"; "—" when not above 0.
QString stemRateText(double sampleRate);

// The time's share of the duration, 0 … 1; 0 without a duration.
double stemPlayProgress(double time, double duration);

// Bar i of n in a canvas of width × height: pitch width / n, at least 1 wide
// (one less than the pitch), max(peak × height, 1) high and centred vertically.
QRectF waveformBar(int i, int n, double width, double height, float peak);

// The share of the width at x, held within the canvas.
double waveformScrubFraction(double x, double width);
