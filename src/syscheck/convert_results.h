#pragma once
// The results of the convert pane's last run: a row of four chips (files
// passed, failed, copied unchanged, total time), then the table of one line per
// file (status and name, action, what the written file holds, its size, its
// time, and a link that shows the file in the file manager). It reads the
// model and never writes it; refresh() builds it anew when the model's rows
// differ from those shown.
// Main thread only.
#include "syscheck/conv_format.h"

#include <QVector>
#include <QWidget>

class ConvertHubModel;
class QHBoxLayout;
class QVBoxLayout;

class ConvertResults : public QWidget {
  Q_OBJECT
 public:
  explicit ConvertResults(const ConvertHubModel& model, QWidget* parent = nullptr);
  void refresh();

 private:
  void rebuild();

  const ConvertHubModel& m_;
  QVector<ConvBatchRow> shown_;
  bool built_ = false;
  QHBoxLayout* chips_;
  QVBoxLayout* lines_;
};
