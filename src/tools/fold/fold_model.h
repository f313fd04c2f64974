#pragma once
// The fold pane's state: the source file, the settings of the next run, the
// last run's result and output, the reference profile chosen in the picker,
// whether the expert card is open, and a running job's status and progress.
// The chosen profile is applied to the settings when a file is taken, when the
// target changes and when another profile is chosen; the settings a new model
// starts with hold until then. Every change is published through `changed`.
// Main thread only.
#include "tools/fold/fold_result.h"
#include "tools/fold/fold_setup.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

class TALVENRefProfileStore;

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
  // The profiles come from the store, which outlives the model.
  explicit FoldModel(TALVENRefProfileStore& store, QObject* parent = nullptr);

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

  // The file becomes the source: the profile is applied, the result starts anew
  // and no run counts as done. The previous run's output stays.
  void takeFile(const QUrl& url);
  // Copies the chosen profile (the built-in default when the store lacks it)
  // into the settings, with its loudness for the current target. The target,
  // the ceiling, the multiband switch and the pass count stay.
  void applyProfile();

 Q_SIGNALS:
  void changed();

 private:
  TALVENRefProfileStore& store_;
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
