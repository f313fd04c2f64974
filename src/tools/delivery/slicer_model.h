#pragma once
// The slicer pane's state: the recordings in the order they were added, the
// jobs of the last finished scan or write, the settings, a running job's text
// and progress, whether a write has finished since the last scan, and the
// selected row. Adding recordings scans the whole list; a scan and a write
// run on the background pool under the pane's run token, so only the newest
// job publishes and "clear" leaves a running one without a say. Saving the
// logs writes the JSON, CSV and PDF side by side and shows the PDF. Every
// change is published through `changed`. Main thread only.
#include "app/tool_jobs.h"
#include "tools/delivery/slicer.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The lower-case extensions of the recordings the slicer takes.
inline constexpr std::string_view slicerAudioExtensions[] = {"wav", "wave", "aif", "aiff", "aifc", "caf", "flac"};

class SlicerModel : public QObject {
  Q_OBJECT
 public:
  explicit SlicerModel(QObject* parent = nullptr);

  const std::vector<std::string>& urls() const { return urls_; }
  const std::vector<TLVCutJob>& jobs() const { return jobs_; }
  const TLVCutSetup& cfg() const { return cfg_; }
  const QString& busy() const { return busy_; }  // a running job's text; empty: none runs
  double prog() const { return prog_; }
  bool written() const { return written_; }
  const std::optional<QUuid>& sel() const { return sel_; }

  int totalCuts() const;
  bool anyError() const;
  // "fail" with an error, "warn" without cuts, else "ok".
  static QString jobStatus(const TLVCutJob& job);
  // The shortest, longest and summed snippet time of a job with cuts.
  static QString spanText(const TLVCutJob& job);
  // The name a snippet of the settings gets, on a sample cut of the first job
  // (else of the first recording, else of "take").
  QString nameExample() const;

  // Appends the recordings not yet listed; any new one starts a scan.
  void addFiles(const std::vector<std::string>& paths);
  void setCfg(const TLVCutSetup& cfg);
  void setSel(std::optional<QUuid> id);
  // Scans every recording with the current settings.
  void scan();
  // Asks for a folder, then scans and writes every recording into it.
  void write();
  // Asks for a folder, then writes the three logs there and shows the PDF.
  void saveLogs();
  void clear();

 Q_SIGNALS:
  void changed();

 private:
  void finish(std::vector<TLVCutJob> jobs, bool publish, bool wrote);

  ToolJobs* runs_;
  std::vector<std::string> urls_;
  std::vector<TLVCutJob> jobs_;
  TLVCutSetup cfg_;
  QString busy_;
  double prog_ = 0;
  bool written_ = false;
  std::optional<QUuid> sel_;
};
