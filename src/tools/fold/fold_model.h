#pragma once
// The fold pane's state: the source file, the settings of the next run, the
// last run's result and output, the reference profile chosen in the picker,
// whether the expert card is open, and a running job's status and progress.
// The chosen profile is applied to the settings when a file is taken, when the
// target changes and when another profile is chosen; the settings a new model
// starts with hold until then. Every change is published through `changed`.
//
// Runs and writes go to the background pool with copies of what they need and
// hold no pointer to the model. Each carries the model's run token, which a
// new file renews: the progress and the end of a job of an older token change
// no result, so another file never shows or saves the figures of the file
// before. "Clear" stops no job: a run under way still reports and brings its
// result back, under no file. The end of the newest job started still ends
// the busy state. Main thread only.
#include "tools/fold/fold_result.h"
#include "tools/fold/fold_run_job.h"
#include "tools/fold/fold_setup.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class TALVENRefProfileStore;
class ToolJobs;
struct TLVABSlot;

class FoldModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl url READ url NOTIFY changed)
  Q_PROPERTY(TLVFoldSetup setup READ setup WRITE setSetup NOTIFY changed)
  Q_PROPERTY(TLVFoldResult res READ res NOTIFY changed)
  Q_PROPERTY(std::vector<float> out READ out NOTIFY changed)
  Q_PROPERTY(std::vector<float> rawFold READ rawFold NOTIFY changed)
  Q_PROPERTY(double rate READ rate NOTIFY changed)
  Q_PROPERTY(std::string profileID READ profileID WRITE setProfileID NOTIFY changed)
  Q_PROPERTY(bool expert READ expert WRITE setExpert NOTIFY changed)
  Q_PROPERTY(QString busy READ busy NOTIFY changed)
  Q_PROPERTY(double prog READ prog NOTIFY changed)
  Q_PROPERTY(bool done READ done NOTIFY changed)

 public:
  // The profiles come from the store, which outlives the model; a run does work (the fold and its raw fold-down).
  explicit FoldModel(TALVENRefProfileStore& store, QObject* parent = nullptr, TLVFoldRunWork work = foldRunJob);

  const QUrl& url() const { return url_; }  // empty: no file
  const TLVFoldSetup& setup() const { return setup_; }
  const TLVFoldResult& res() const { return res_; }
  const std::vector<float>& out() const { return out_; }          // folded stereo, interleaved
  const std::vector<float>& rawFold() const { return rawFold_; }  // plain fold-down, level-matched
  double rate() const { return rate_; }                           // of out and rawFold, Hz
  const std::string& profileID() const { return profileID_; }     // the picker's choice
  bool expert() const { return expert_; }
  const QString& busy() const { return busy_; }  // a running job's text; empty: none runs
  double prog() const { return prog_; }          // 0 … 1
  bool done() const { return done_; }            // a run ended since the file was taken
  TALVENRefProfileStore& store() const { return store_; }

  // Stores the settings as given; a change of the target applies the profile after.
  void setSetup(const TLVFoldSetup& setup);
  // A change applies the profile; an id the store lacks is kept here.
  void setProfileID(const std::string& id);
  void setExpert(bool expert);

  // The file becomes the source: the profile is applied, the result and the
  // previous file's audio start anew and no run counts as done.
  void takeFile(const QUrl& url);
  // Copies the chosen profile (the built-in default when the store lacks it)
  // into the settings, with its loudness for the current target. The target,
  // the ceiling, the multiband switch and the pass count stay.
  void applyProfile();

  // No file, no result, no audio, not busy; the settings stay. A running job goes on unheard.
  void clear();
  // Folds the file with a copy of the settings on the pool ("fo_p_read" at 0
  // until the run reports); nothing without a file or while busy.
  void run();
  // Writes the folded stereo as 24-bit WAV on the pool ("fo_writing"); the
  // file manager then shows the file, or the result carries the error.
  // Nothing without a file or audio, or while busy.
  void writeFolded(const QString& path);
  // The folded file's proposed name: the source's name less its last
  // extension, "_", the current target, ".wav".
  QString foldedFileName() const;
  // The report of the result and the settings as they stand.
  nlohmann::json report() const;
  // What the A/B player plays: the plain fold-down (when there is one), then the result.
  std::vector<TLVABSlot> abSlots() const;

 Q_SIGNALS:
  void changed();

 private:
  void endBusy();

  TALVENRefProfileStore& store_;
  TLVFoldRunWork work_;
  ToolJobs* jobs_;
  QUrl url_;
  TLVFoldSetup setup_;
  TLVFoldResult res_;
  std::vector<float> out_;
  std::vector<float> rawFold_;
  double rate_ = 48000;
  std::string profileID_ = "default";
  bool expert_ = false;
  QString busy_;
  double prog_ = 0;
  bool done_ = false;
};
