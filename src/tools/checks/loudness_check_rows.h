#pragma once
// A row of the loudness check's table: the file's name (260), channels (44),
// length (64), loudness and true peak (74 each), a gap of 10 and the verdict
// (symbol and text), all 11 pt monospaced but the verdict's 10, padded 3
// above and below. It takes the keyboard focus, shows "surface" behind it
// while it holds the focus, and Delete or Backspace on it asks for its
// removal. Colours follow the theme. Main thread only.
#include "tools/checks/loudness_check_rules.h"

#include <QWidget>

#include <functional>

class MiddleElidedLabel;
class QLabel;
class ToolSymbolLabel;

// The widths of the table's columns up to the verdict, and the gap before it.
inline constexpr int loudnessCheckColumnWidths[] = {260, 44, 64, 74, 74};
inline constexpr int loudnessCheckVerdictGap = 10;

class LoudnessCheckRowView : public QWidget {
  Q_OBJECT
 public:
  LoudnessCheckRowView(const QUuid& id, std::function<void(const QUuid& id)> remove, QWidget* parent = nullptr);
  void showRow(const TALVENCheckRow& row, const TALVENLoudnessTarget& target);
  const QUuid& id() const { return id_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QUuid id_;
  std::function<void(const QUuid& id)> remove_;
  MiddleElidedLabel* file_;
  QLabel* channels_;
  QLabel* length_;
  QLabel* lufs_;
  QLabel* truePeak_;
  ToolSymbolLabel* mark_;
  QLabel* verdict_;
};
