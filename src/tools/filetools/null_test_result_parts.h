#pragma once
// The null test pane's result parts: the verdict badge of the header (the
// verdict's symbol and text in its colour on a plate of that colour) and a
// measure tile (the label upper-cased over the verdict symbol and the value,
// drawn in "textPrimary" when "ok", else in the verdict's colour). Colours
// follow the theme. Main thread only.
#include "tools/common/tool_pane_parts.h"

#include <string>

struct NullTestMeasure;

class NullVerdictBadge : public ToolCard {
  Q_OBJECT
 public:
  explicit NullVerdictBadge(QWidget* parent = nullptr);
  void showVerdict(const std::string& role, const QString& text);
  QString text() const { return text_->text(); }
  const std::string& role() const { return role_; }

 private:
  std::string role_ = "ok";
  ToolSymbolLabel* symbol_;
  QLabel* text_;
};

class NullMeasureTile : public ToolCard {
  Q_OBJECT
 public:
  explicit NullMeasureTile(const QString& labelKey, QWidget* parent = nullptr);
  void showMeasure(const NullTestMeasure& measure);
  QString value() const { return value_->text(); }
  const std::string& status() const { return status_; }

 private:
  std::string status_ = "ok";
  ToolSymbolLabel* symbol_;
  QLabel* value_;
};
