#pragma once
// The stem doctor pane's state: the gathered files, the last scan's records
// and findings, the expected rate and depth (0: automatic) and the align
// switch, the selections, and the running job's text and progress. Scans and
// the writing of aligned copies run in the background through one run token:
// every scan, every write and Clear renew it, so only the newest job
// publishes, and a scan overtaken by a later one (or by Clear) never brings
// back files deleted meanwhile. Every change is published through `changed`.
// Main thread only, except the two job bodies.
#include <QObject>
#include <QString>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/doc_file.h"
#include "app/tool_jobs.h"

// The engine the pane calls (the studio's is the stem doctor's own).
struct StemDocServices {
  std::function<TLVDocFile(const std::string& path)> analyze;
  std::function<std::optional<std::string>(const TLVDocFile& file, const std::string& folder, int64_t shift,
                                           bool invert)>
      writeAligned;
};

// The pickers' values, read by a running scan once it has analysed every file.
struct StemDocExpect {
  std::atomic<double> rate{48000};  // Hz; 0: automatic
  std::atomic<int> bits{24};        // 0: automatic
};

struct StemDocScan {
  std::vector<TLVDocFile> files;
  std::vector<TLVDocFinding> findings;
};

// The scan's body: each file analysed in order, then the expected values
// resolved, the files placed against a reference (with align and two files or
// more), the findings of every file and of the set, and the summary log line.
StemDocScan runStemScan(const std::vector<std::string>& urls, bool align, const StemDocExpect& expect,
                        const StemDocServices& services, const ToolProgress& progress);
// Writes the candidates' aligned copies into the folder; the number written.
int runAlignedWrite(const std::vector<TLVDocFile>& candidates, const std::string& folder,
                    const StemDocServices& services, const ToolProgress& progress);

class StemDocModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(double prog READ prog NOTIFY changed)
  Q_PROPERTY(double expectRate READ expectRate WRITE setExpectRate NOTIFY changed)
  Q_PROPERTY(int expectBits READ expectBits WRITE setExpectBits NOTIFY changed)
  Q_PROPERTY(bool doAlign READ doAlign WRITE setDoAlign NOTIFY changed)

 public:
  explicit StemDocModel(StemDocServices services = {}, QObject* parent = nullptr);

  const std::vector<std::string>& urls() const { return urls_; }
  const std::vector<TLVDocFile>& files() const { return files_; }
  const std::vector<TLVDocFinding>& findings() const { return findings_; }
  // Raised each time files and findings are replaced or emptied.
  int published() const { return published_; }
  double expectRate() const { return expect_->rate; }
  int expectBits() const { return expect_->bits; }
  bool doAlign() const { return doAlign_; }
  const QString& busy() const { return busy_; }  // a running job's text; empty: none runs
  double prog() const { return prog_; }          // 0 … 1
  const std::optional<QUuid>& selFile() const { return selFile_; }
  const std::optional<QUuid>& selFind() const { return selFind_; }

  // Changing these starts nothing; the next scan or report uses them.
  void setExpectRate(double rate);
  void setExpectBits(int bits);
  void setDoAlign(bool align);
  void setSelFile(std::optional<QUuid> id);
  void setSelFind(std::optional<QUuid> id);

  // Files from a drop: the new ones are added (once each) and scanned;
  // with none new the log says so.
  void addDroppedURLs(const std::vector<std::string>& files);
  // Files from the open panel: the same, silent when nothing is new.
  void addPickedURLs(const std::vector<std::string>& files);
  // Scans every gathered file anew; nothing without files.
  void startStemScan();
  // Writes the aligned copies of the files that need them into the folder.
  void writeAlignedCopies(const QString& folder);
  // The report of the files and findings shown, against the expected values resolved now.
  nlohmann::json report() const;
  // Empties the pane; a running job publishes nothing more.
  void clearStemDoc();
  // Drops the selected file and scans the rest, or clears after the last one.
  void deleteSelectedFile();

 Q_SIGNALS:
  void changed();

 private:
  int appendNew(const std::vector<std::string>& files);
  void showJob(const QString& text, double fraction);

  StemDocServices services_;
  ToolJobs* jobs_;
  std::shared_ptr<StemDocExpect> expect_;
  std::vector<std::string> urls_;
  std::vector<TLVDocFile> files_;
  std::vector<TLVDocFinding> findings_;
  int published_ = 0;
  bool doAlign_ = true;
  QString busy_;
  double prog_ = 0;
  std::optional<QUuid> selFile_;
  std::optional<QUuid> selFind_;
};
