#pragma once
// The batch transform pane: header, sources card, the four option cards, the
// run bar and the results list, over the TransformHubModel it is given, built
// the first time the pane is shown (the tab deletes the pane, and its model
// with it, when it shows another). Every control writes one model field or
// calls one model operation; the pane redraws from the model. Parts carry
// object names ("srcMode", "pickSource", "sourceSummary", "pickOut",
// "outPath", "run", "progress", "counts", "summary", "report", "results").
// Main thread only.
#include "export/transform_hub_model.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class InspectorSegments;
class MiddleElidedLabel;

// The source modes a picker offers, in order: (text key, value).
std::vector<std::pair<const char*, const char*>> convertSourceModeSegments();

class TransformView : public QWidget {
  Q_OBJECT

 public:
  explicit TransformView(TransformHubModel& model, QWidget* parent = nullptr);
  TransformHubModel* model() const { return m_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void build();
  void refresh();
  void rebuildResults();

  TransformHubModel* m_;
  std::vector<std::function<void()>> refreshers_;
  InspectorSegments* mode_ = nullptr;
  QPushButton* pickSource_ = nullptr;
  MiddleElidedLabel* sourceSummary_ = nullptr;
  MiddleElidedLabel* outPath_ = nullptr;
  QPushButton* run_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* counts_ = nullptr;
  QLabel* summary_ = nullptr;
  QPushButton* report_ = nullptr;
  QWidget* results_ = nullptr;
  QVBoxLayout* resultsLayout_ = nullptr;
  QVector<TfRow> shownRows_;
};
