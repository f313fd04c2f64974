#pragma once
// What the upmix pane shows of a finished run: the shares card (how the
// output's energy spreads over front, side, rear and height channels, each
// row with its tone, bar and percentage) and the meter row (input and output
// peaks, trim, fold change and the verdict). Both redraw from a result they
// are given. Main thread only.
#include <QWidget>

#include <array>

#include "lift/upmix_model.h"
#include "tools/common/tool_pane_parts.h"

class QLabel;

// A rounded track in "base" filled from the left by the share (none below 0, all above 100).
class UpmixShareBar : public QWidget {
  Q_OBJECT
 public:
  UpmixShareBar(const QString& role, QWidget* parent = nullptr);
  void setShare(float share);
  float share() const { return share_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString role_;
  float share_ = 0;
};

class UpmixSharesCard : public ToolCard {
  Q_OBJECT
 public:
  explicit UpmixSharesCard(QWidget* parent = nullptr);
  void showResult(const TLVUpmixResult& result);

 private:
  struct Row {
    ToolSymbolLabel* symbol;
    UpmixShareBar* bar;
    QLabel* value;
  };
  QLabel* channels_;
  std::array<Row, 4> rows_{};
};

class UpmixMeterRow : public QWidget {
  Q_OBJECT
 public:
  explicit UpmixMeterRow(QWidget* parent = nullptr);
  void showResult(const TLVUpmixResult& result);

 private:
  struct Cell {
    ToolSymbolLabel* symbol;
    QLabel* value;
  };
  std::array<Cell, 5> cells_{};
};
