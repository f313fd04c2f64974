#pragma once
// The line that shows one result of a transform run: status icon, name,
// loudness in → out, gain, peak, file count, note and the reveal link. Its
// parts carry object names ("status", "name", "loudness", "gain", "peak",
// "count", "note", "reveal"); the status icon names its symbol in the property
// "symbol". Colours follow the shared theme. Main thread only.
#include "export/transform_hub_model.h"

#include <QWidget>

class TransformResultRow : public QWidget {
  Q_OBJECT

 public:
  explicit TransformResultRow(const TfRow& row, QWidget* parent = nullptr);

  // The texts of the row's parts, as shown.
  static QString loudnessText(const TfRow& row);
  static QString gainText(const TfRow& row);
  static QString peakText(const TfRow& row);
};
