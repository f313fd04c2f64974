#pragma once
// The main window's tab "tools": a sideways-scrolling bar of the fifteen tool
// panes and "info" across the top, the selected pane below it. The host owns
// only the selection: selecting a pane builds its view anew and deletes the
// one left, with all its state. Ctrl+1 … Ctrl+9, Ctrl+0 (slicer) and Ctrl+I
// (info) select panes anywhere in the window while the tab is shown, before
// the menu's keys of the same name. Hiding the tab (the main window leaving
// it) stops the shared A/B player. Main thread only.
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class ToolsPaneButton;

// Each tool pane's view by pane id, filled by the composition root; the tab
// calls a builder each time its pane is selected and owns what it returns. A
// pane of the bar without a builder shows a line saying it is not part of
// this version.
using ToolsPaneBuilder = std::function<QWidget*()>;
inline std::map<std::string, ToolsPaneBuilder, std::less<>> toolsPaneBuilders;

class ToolsTabView : public QWidget {
  Q_OBJECT
 public:
  explicit ToolsTabView(const QString& pane = QStringLiteral("stemdoc"), QWidget* parent = nullptr);

  // The selected pane's id. An id the bar does not list (and "rig") shows the
  // rig preview page; "info" the overview page.
  const QString& pane() const { return pane_; }
  void setPane(const QString& id);
  QWidget* paneView() const { return view_; }
  ToolsPaneButton* button(const QString& id) const;
  QScrollArea& bar() const { return *bar_; }

 Q_SIGNALS:
  void paneChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildPane() const;

  QString pane_;
  QScrollArea* bar_;
  QVBoxLayout* stack_;
  QWidget* view_ = nullptr;
};
