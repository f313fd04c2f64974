#pragma once
// A pane header's verdict badge: the verdict's symbol (12) and text (11 pt
// semibold monospaced), 6 apart, both in the verdict's colour, padded 10 by 5
// on a plate of radius 6 filled with that colour at 0.14. The verdict is a
// severity word ("ok", "warn", "fail"). Colours follow the theme. Main thread.
#include "tools/common/tool_pane_parts.h"

#include <QString>

class ToolVerdictBadge : public ToolCard {
  Q_OBJECT
 public:
  explicit ToolVerdictBadge(QWidget* parent = nullptr);
  void showVerdict(const QString& verdict, const QString& text);
  const QString& verdict() const { return verdict_; }
  QString text() const { return text_->text(); }

 private:
  QString verdict_ = QStringLiteral("ok");
  ToolSymbolLabel* symbol_;
  QLabel* text_;
};
