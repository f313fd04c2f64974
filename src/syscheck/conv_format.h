#pragma once
// The values of a batch conversion: the target sample formats offered, one
// result row per source file, and the texts rows and totals are shown with.
// Plain values; any thread.
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>

// A target sample format: bits per sample and whether the samples are float.
struct ConvFormat {
  QString id;
  int bits = 24;
  bool isFloat = false;
  QString label;

  // The four formats offered, in the order the format picker shows them.
  static const std::array<ConvFormat, 4> all;
  // The row of `all` with this id; "24" when none has it.
  static const ConvFormat& byID(const QString& id);

  friend bool operator==(const ConvFormat&, const ConvFormat&) = default;
};

inline const std::array<ConvFormat, 4> ConvFormat::all{{
    {QStringLiteral("16"), 16, false, QStringLiteral("16-bit")},
    {QStringLiteral("24"), 24, false, QStringLiteral("24-bit")},
    {QStringLiteral("32i"), 32, false, QStringLiteral("32-bit int")},
    {QStringLiteral("32f"), 32, true, QStringLiteral("32-bit float")},
}};

// What happened to one source file of a run.
struct ConvBatchRow {
  int id = 0;        // position of the source in the run, from 0
  QString name;      // the source's file name without its extension
  bool ok = false;   // written and found to hold the target rate and format
  QString action;    // "converted", "copied" or "failed"
  QString verified;  // what the written file holds (convVerifiedText), or "—"
  QString size;      // size of the written file (convSizeText), or "—"
  double ms = 0;     // from the probe of the source to the end of the write
  QString url;       // path of the destination file

  friend bool operator==(const ConvBatchRow&, const ConvBatchRow&) = default;
};

// The target rates the rate picker offers, in its order (Hz).
inline constexpr std::array<double, 5> kConvTargetRates{44100, 48000, 88200, 96000, 192000};

// "48 kHz", "44.1 kHz": kHz without decimals when whole, else with one.
QString convRateLabel(double hz);
// "48 kHz / 24-bit", "44.1 kHz / float"; "—" when the rate is not above 0.
QString convVerifiedText(int bits, bool isFloat, double hz);
// "%.1f MB" from 1 MiB on, else "%.0f KB".
QString convSizeText(int64_t bytes);
// A row's time: "%.0f ms".
QString convMsText(double ms);
// The total time chip: "%.1f s" of ms / 1000 from 1000 ms on (the unrounded
// total decides), else "%.0f ms".
QString convTotalTimeText(double ms);

// The text of a row or field that has no value.
inline const QString kConvNone = QStringLiteral("—");
