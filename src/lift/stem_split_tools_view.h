#pragma once
// The stem split tools window ("stemSplitTools"): the finishing desk of a
// project built from stems. Top to bottom on its own dark ground: the header,
// the vibe bar (a role preset applied to every track), the distribution
// editor's card, the loudness target panel bound to the model (measure on the
// active rig, choose targets and formats, export), and while an export runs
// its progress (percentage, file, bar); the last export's end line below.
// What it shows follows the model. Main thread only.
#include <QScrollArea>

#include <functional>
#include <memory>

#include "lift/stem_split_tools_model.h"

class QLabel;
class QProgressBar;
class TALVENLoudnessTargetView;
class TALVENVibeBar;

class StemSplitToolsView : public QScrollArea {
  Q_OBJECT
 public:
  // Takes over the model (as its child); openWindow opens an auxiliary window by id.
  StemSplitToolsView(std::unique_ptr<StemSplitToolsModel> model, std::function<void(const QString& id)> openWindow,
                     QWidget* parent = nullptr);

  StemSplitToolsModel& model() const { return *model_; }

 private:
  QWidget* toolCard(const QString& symbol, const QString& titleKey, const QString& windowID);
  void refresh();

  StemSplitToolsModel* model_;
  std::function<void(const QString& id)> openWindow_;
  TALVENLoudnessTargetView* targets_ = nullptr;
  QWidget* progressBox_ = nullptr;
  QLabel* percent_ = nullptr;
  QLabel* file_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QLabel* end_ = nullptr;
};
