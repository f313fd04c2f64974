#pragma once
// The small picture of a stem's features in a row of the stem import window
// (and of the ADM import window): a spinner until the features are measured, a
// red cross for a stem with nothing to hear (activity at most 0.02), else six
// bars from the bottom, 7 points wide and 3 apart: activity, relative
// loudness, brightness (orange), onsets, width and crest. Main thread only.
#include "import/stem_services.h"

#include <QRectF>

#include <array>
#include <optional>

class QTimer;

class StemMiniBars : public TALVENStemCell {
  Q_OBJECT
 public:
  static constexpr int kBarWidth = 7;
  static constexpr int kBarGap = 3;

  enum class Mode { spinner, silent, bars };

  explicit StemMiniBars(QWidget* parent = nullptr);

  void setFeatures(const std::optional<TLVStemFeatures>& features) override;
  Mode mode() const;
  // Where bar i is filled, in the widget's coordinates (bars mode).
  std::array<QRectF, 6> barRects() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void updateSpinner();

  std::optional<TLVStemFeatures> features_;
  QTimer* spin_;
  int spinStep_ = 0;
};
