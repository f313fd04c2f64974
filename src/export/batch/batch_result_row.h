#pragma once
// One row of a batch run's result list: the mark (ok or failed), the project,
// the format key, the job's duration and its note. Its parts carry object names
// ("mark", "project", "format", "seconds", "note"); the mark names its symbol in
// the property "symbol". Colours follow the shared theme. Main thread only.
#include "export/batch/batch_run.h"

#include <QWidget>

class BatchResultRow : public QWidget {
  Q_OBJECT

 public:
  explicit BatchResultRow(const TALVENBatchResult& row, QWidget* parent = nullptr);

  // "0s", "12s": whole seconds for a job that took time; empty for one that did not run.
  static QString secondsText(double seconds);
};
