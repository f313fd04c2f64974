#pragma once
// The path editor's summary block: how long one pass of the path takes, how
// large a box its nodes span, and the timing strip whose blocks show every
// hold and travel leg in time; clicking a block selects its node (without
// marking the path unsaved or pushing it). Main thread only.
#include <QWidget>

class PathEditorModel;
class QLabel;

class PathTimingStrip : public QWidget {
  Q_OBJECT
 public:
  explicit PathTimingStrip(PathEditorModel& model, QWidget* parent = nullptr);

  QSize sizeHint() const override { return {400, 34}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  PathEditorModel& model_;
};

class PathSummaryView : public QWidget {
  Q_OBJECT
 public:
  explicit PathSummaryView(PathEditorModel& model, QWidget* parent = nullptr);

  QLabel* durationLabel() const { return duration_; }
  QLabel* extentLabel() const { return extent_; }
  PathTimingStrip* strip() const { return strip_; }

 private:
  void showPath();
  void showTheme();

  PathEditorModel& model_;
  QLabel* duration_;
  QLabel* extent_;
  PathTimingStrip* strip_;
};
