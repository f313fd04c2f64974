#pragma once
// The main window's tab "convert": a bar of five panes (batch transform,
// conversion, recorder, format bridge, overview page) over the chosen pane.
// The tab keeps the conversion's model it is given for as long as it lives, so
// the convert pane shows the same sources, settings and results, and a run
// still going, each time it is chosen again; every other pane is built anew
// when shown and deleted, with its state, when left. Ctrl+1 … Ctrl+5 choose
// the panes anywhere in the window while the tab is shown, before the menu's
// keys of the same name. The tab opens on "transform". Main thread only.
#include <QString>
#include <QWidget>

#include <functional>

class ConvertHubModel;
class QScrollArea;
class QVBoxLayout;
class ToolsPaneButton;

// The hosted panes of other folders, filled by the composition root; the tab
// calls a builder each time its pane is shown and owns what it returns. A pane
// without a builder shows the line saying it is not part of this version.
struct ConvertTabBuilders {
  std::function<QWidget*()> transform;
  std::function<QWidget*()> rip;
  std::function<QWidget*()> formats;
};
inline ConvertTabBuilders convertTabBuilders;

class ConvertTabView : public QWidget {
  Q_OBJECT
 public:
  explicit ConvertTabView(ConvertHubModel& model, QWidget* parent = nullptr);
  ~ConvertTabView() override;

  // The shown pane's id; an id other than "transform", "convert", "rip" and
  // "info" shows the format bridge.
  const QString& pane() const { return pane_; }
  void setPane(const QString& id);
  // The pane's own view (the hosted pane, or the convert pane), inside its frame.
  QWidget* paneView() const { return view_; }
  ToolsPaneButton* button(const QString& id) const;
  ConvertHubModel& model() const { return *m_; }

 Q_SIGNALS:
  void paneChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* buildFrame();

  ConvertHubModel* m_;
  QString pane_;
  QWidget* bar_;
  QVBoxLayout* stack_;
  QWidget* frame_ = nullptr;  // what fills the content area: a scroll view or the overview page
  QWidget* view_ = nullptr;
};
