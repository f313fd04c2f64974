#pragma once
// The four option cards of the transform pane: shape (trim, fades), signal
// (DC, polarity, channels, rate conversion), gain (mode, targets, ceiling) and
// output (format, dither, suffix, metadata, dry run). Every control writes one
// field of the model's options or its presetID; refresh() shows the model's
// values and the shown and enabled rules. Controls carry the field's name as
// their object name. Main thread only.
#include <functional>

class QWidget;
class TransformHubModel;

struct TransformOptionCard {
  QWidget* card = nullptr;
  std::function<void()> refresh;
};

TransformOptionCard makeShapeCard(TransformHubModel& model);
TransformOptionCard makeSignalCard(TransformHubModel& model);
TransformOptionCard makeGainCard(TransformHubModel& model);
TransformOptionCard makeOutputCard(TransformHubModel& model);
