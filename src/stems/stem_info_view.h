#pragma once
// The content of the "stemInfo" window: a small dark frameless panel with a
// strip to drag it by and a close button, then the stem of the shared holder
// (name, descriptor, role, type, zone, reason, the file's format with a
// warning off 48 kHz, six feature rows with bars and the motion
// recommendation) and a play button that opens the stem player window and
// loads the file. Without a stem it shows only a dash. It never changes the
// stem. Main thread only.
#include <QWidget>

#include <functional>
#include <string>

class QLabel;
class QStackedWidget;
class QToolButton;
class TALVENStemInfo;

class StemInfoView : public QWidget {
  Q_OBJECT
 public:
  struct Services {
    std::function<void(const QString& id)> openWindow;
    std::function<void(const std::string& path)> loadPreview;  // the shared preview player's load
  };

  StemInfoView(TALVENStemInfo& info, Services services, QWidget* parent = nullptr);

  // The fill fraction of metric bar i (0 … 5) as drawn.
  double barFraction(int i) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showStem();
  void play();

  TALVENStemInfo& info_;
  Services services_;
  QStackedWidget* pages_;
  QWidget* emptyPage_;
  QWidget* stemPage_;
  QLabel* name_;
  QLabel* descriptor_;
  QToolButton* play_;
  QLabel* values_[4];
  QLabel* loading_;
  QWidget* featuresBlock_;
  QLabel* format_;
  QLabel* rateWarning_;
  QLabel* metricLabels_[6];
  QLabel* metricValues_[6];
  QWidget* metricBars_[6];
  QLabel* motionSymbol_;
  QLabel* motionText_;
};
