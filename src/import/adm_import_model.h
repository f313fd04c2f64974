#pragma once
// The state of the ADM import window: the picked file, its import rows, the
// load with its progress, the feature analysis and the peaks of the rows, the
// AIW files written once per picked file, the rows the user leaves out, and the
// import of the others into the editing project. Every result of a load (its
// rows, their peaks and features, the AIW status) carries the load's
// generation and is dropped once a newer file is picked. Main thread only.
#include "import/import_job.h"
#include "import/stem_services.h"
#include "project/adm_class.h"
#include "project/stem_class.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class EditClock;
class EditProject;
class EditTimer;

class ADMImportModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
  Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)
  Q_PROPERTY(bool jsonsWritten READ jsonsWritten NOTIFY statusChanged)
  Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)

 public:
  // Seconds between two merges of the buffered features into the rows.
  static constexpr double kFlushInterval_s = 0.4;
  // Peak values per second of audio.
  static constexpr double kPeaksPerSecond = 50;

  using Progress = std::function<void(double fraction)>;
  using Completion = std::function<void(std::vector<TLVADMClass> rows)>;
  struct Services {
    // The ADM import pipeline, run on the global queue.
    std::function<void(const std::string& source, const std::string& tracks, const Progress&, const Completion&)>
        prepareRows;
    // EditProject::importRows; its completion comes on the main thread.
    std::function<void(std::vector<TLVADMClass> rows, std::function<void(bool ok)> completion)> importRows;
    std::shared_ptr<EditClock> clock;  // drives the merge of the features
    TALVENStemServices stems;
  };

  ADMImportModel(EditProject& edit, Services services, QObject* parent = nullptr);
  ~ADMImportModel() override;

  const std::vector<TLVADMClass>& rows() const { return rows_; }
  int includedCount() const;
  QString fileName() const { return fileName_; }
  bool loading() const { return loading_; }
  double loadProgress() const { return loadProgress_; }
  bool importing() const { return importing_; }
  bool jsonsWritten() const { return jsonsWritten_; }
  QString statusText() const { return statusText_; }
  uint64_t loadGeneration() const { return loadGeneration_; }

  // The analysis, when the program has one.
  bool analysisAvailable() const { return analyzer_ != nullptr; }
  bool analysisRunning() const;
  double analysisProgress() const;
  bool stemInfoAvailable() const { return static_cast<bool>(services_.stems.showStemInfo); }
  bool previewAvailable() const { return static_cast<bool>(services_.stems.previewStem); }
  const TALVENStemServices& stems() const { return services_.stems; }

  bool canPick() const { return !loading_; }
  bool canImport() const { return !loading_ && !importing_ && includedCount() > 0; }

  // The open panel, the project folder, the reset of the project and the load.
  void pickFile();
  // Leaves the row out of the import, or takes it back in.
  void setExcluded(int row, bool excluded);
  // Imports the included rows; on success the rows go and the window is dismissed.
  void importIncluded();
  void showStemInfo(int row);
  void playStem(int row);
  // Merges the buffered features into the rows (the timer's and the analysis end's step).
  void flushFeatures();

  // The row as a classified stem, for the stem information window.
  static TLVStemClass stemClass(const TLVADMClass& row);

 Q_SIGNALS:
  void fileNameChanged();
  void loadingChanged();
  void loadProgressChanged();
  void importingChanged();
  void statusChanged();
  void analysisChanged();  // running or progress of the analysis
  void rowsReset();        // the rows were replaced
  void rowsChanged(const std::vector<int>& indices);  // these rows' features or exclusion changed
  void includedChanged();
  void dismissRequested();  // the import is done: the window closes

 private:
  void loadFinished(std::vector<TLVADMClass> rows);
  void startAnalysis();
  void startPeaks();
  void analysisStateChanged(bool running);
  void writeAnalysisFiles();
  void importFinished(bool ok);
  void setRows(std::vector<TLVADMClass> rows);
  void setFileName(const QString& name);
  void setLoading(bool loading);
  void setLoadProgress(double progress);
  void setImporting(bool importing);
  void setStatus(const QString& text, bool written);

  EditProject& edit_;
  Services services_;
  std::unique_ptr<TALVENImportAnalyzer> analyzer_;
  std::unique_ptr<EditTimer> flushTimer_;
  TALVENImportJob loadJob_;
  std::map<int, TLVStemFeatures> featBuffer_;
  std::vector<TLVADMClass> rows_;
  QString fileName_;
  bool loading_ = false;
  double loadProgress_ = 0;
  bool importing_ = false;
  bool jsonsWritten_ = false;
  QString statusText_;
  // Raised by every pick that starts a load; results of an older one are dropped.
  uint64_t loadGeneration_ = 0;
};
