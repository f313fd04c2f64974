#pragma once
// The Convert tab's host until the tab of its own is built: a pane bar
// ("transform" first, then "rip", "formats" and "info") over a vertical scroll area,
// inset 16, that holds the chosen pane; the overview page "info" scrolls by
// itself and fills the area. The tab opens on "transform". Showing a pane
// makes it anew and deletes the one shown before, so the transform pane and
// its model start fresh each time, and so does the recorder. Main thread only.
#include <QWidget>

#include <functional>

class InspectorSegments;
class QScrollArea;

class ConvertTabHost : public QWidget {
  Q_OBJECT

 public:
  // makeFormats, makeInfo and makeRip build the format pane, the overview
  // page and the recorder each time they are shown.
  ConvertTabHost(std::function<QWidget*()> makeFormats, std::function<QWidget*()> makeInfo,
                 std::function<QWidget*()> makeRip, QWidget* parent = nullptr);

  // "transform", "rip", "info"; any other pane is the format pane.
  void showPane(const QString& pane);
  const QString& pane() const { return pane_; }
  // The pane shown now.
  QWidget* paneWidget() const;

 private:
  std::function<QWidget*()> makeFormats_;
  std::function<QWidget*()> makeInfo_;
  std::function<QWidget*()> makeRip_;
  InspectorSegments* bar_;
  QScrollArea* scroll_;
  QString pane_;
};
