#pragma once
// A button of the Tools tab's bar: the pane's symbol at 12 and its label at
// 13 (semibold while selected), the "soon" badge after the label of a pane
// that comes later, all in "textPrimary" at full opacity while selected and
// dimmed otherwise (or, for a bar that asks for it, in "textDim"), on an
// "accent" plate while selected. The pane's help text is its tooltip. Main
// thread only.
#include "tools/filetools/tools_panes.h"

#include <QAbstractButton>
#include <QColor>

class ToolsPaneButton : public QAbstractButton {
  Q_OBJECT
 public:
  // How an unselected button is inked: "textPrimary" faded, or the theme's "textDim".
  enum class IdleInk { fadedPrimary, textDim };
  explicit ToolsPaneButton(const ToolsPane& pane, QWidget* parent = nullptr, IdleInk idleInk = IdleInk::fadedPrimary);

  const ToolsPane& pane() const { return pane_; }
  void setSelected(bool selected);
  bool selected() const { return selected_; }
  // What the button shows, as the user reads it.
  QString labelText() const;
  QString badgeText() const;  // empty without a badge
  qreal labelOpacity() const;
  // The colour of the symbol and the label.
  QColor inkColour() const;
  QFont labelFont() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont badgeFont() const;
  QSize badgeSize() const;

  const ToolsPane& pane_;
  IdleInk idleInk_;
  bool selected_ = false;
};
