#pragma once
// The fold pane's result blocks, inside the cards the pane frames them with:
// the verdict summary (two figures with an arrow between them, then the
// verdict with its icon and the passes used) and the result table (header,
// divider, six measurement rows with their notes). Each shows a result judged
// against a setup when asked, in the current language and theme.
// Main thread only.
#include <QWidget>

#include "tools/fold/fold_result.h"
#include "tools/fold/fold_setup.h"

class QLabel;
class ToolSymbolLabel;

class FoldVerdictSummary : public QWidget {
  Q_OBJECT
 public:
  explicit FoldVerdictSummary(QWidget* parent = nullptr);
  void showResult(const TLVFoldResult& res, const TLVFoldSetup& setup);

 private:
  struct Column {
    QLabel* label;
    QLabel* value;
    QLabel* note;
  };
  Column column(int number);

  Column columns_[2];
  QWidget* verdictColumn_;
  ToolSymbolLabel* icon_;
  QLabel* verdict_;
  QLabel* passes_;
};

class FoldResultTable : public QWidget {
  Q_OBJECT
 public:
  explicit FoldResultTable(QWidget* parent = nullptr);
  void showResult(const TLVFoldResult& res, const TLVFoldSetup& setup);

 private:
  struct Row {
    QLabel* label;
    QLabel* before;
    QLabel* after;
    QLabel* note;
  };
  Row rows_[6];
};
