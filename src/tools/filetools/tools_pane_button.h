#pragma once
// A button of the Tools tab's bar: the pane's symbol at 12 and its label at
// 13 (semibold while selected), the "soon" badge after the label of a pane
// that comes later, all in "textPrimary" at full opacity while selected and
// dimmed otherwise, on an "accent" plate while selected. The pane's help text
// is its tooltip. Main thread only.
#include "tools/filetools/tools_panes.h"

#include <QAbstractButton>

class ToolsPaneButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToolsPaneButton(const ToolsPane& pane, QWidget* parent = nullptr);

  const ToolsPane& pane() const { return pane_; }
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  // What the button shows, as the user reads it.
  QString labelText() const;
  QString badgeText() const;  // empty without a badge
  qreal labelOpacity() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont labelFont() const;
  QFont badgeFont() const;
  QSize badgeSize() const;

  const ToolsPane& pane_;
  bool selected_ = false;
};
