#pragma once
// The Convert tab's host until the tab of its own is built: a pane bar
// ("transform" first, then "formats") over a vertical scroll area, inset 16,
// that holds the chosen pane. The tab opens on "transform". Showing a pane
// makes it anew and deletes the one shown before, so the transform pane and
// its model start fresh each time. Main thread only.
#include <QWidget>

#include <functional>

class InspectorSegments;
class QScrollArea;

class ConvertTabHost : public QWidget {
  Q_OBJECT

 public:
  // makeFormats builds the format pane each time it is shown.
  explicit ConvertTabHost(std::function<QWidget*()> makeFormats, QWidget* parent = nullptr);

  // "transform" or "formats".
  void showPane(const QString& pane);
  const QString& pane() const { return pane_; }
  // The pane shown now.
  QWidget* paneWidget() const;

 private:
  std::function<QWidget*()> makeFormats_;
  InspectorSegments* bar_;
  QScrollArea* scroll_;
  QString pane_;
};
