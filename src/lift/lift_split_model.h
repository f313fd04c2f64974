#pragma once
// The state and actions of the lift split window: the chosen stereo source
// and what is wrong with it, the distribution preset by name, and the split
// job that renders the stems of the shared mode into a private staging folder
// of its own, places them with the preset and imports them as object tracks
// of the editing project (the current one, or a fresh one once the stems
// exist), then reports how many tracks it added. The job holds the model
// through its run token: a window closed meanwhile drops its hops, and the
// run's staging folder goes either way. Main thread only.
#include "import/import_job.h"
#include "lift/lift_split_job.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class EditProject;
class LiftSplitConfig;
class TALVENDistributionStore;

class LiftSplitModel : public QObject {
  Q_OBJECT

 public:
  struct Services {
    // Opens an application window by id ("distEditor").
    std::function<void(const QString& id)> openWindow;
  };

  LiftSplitModel(EditProject& edit, TALVENDistributionStore& dist, LiftSplitConfig& cfg, Services services,
                 QObject* parent = nullptr);

  LiftSplitConfig& config() const { return cfg_; }
  TALVENDistributionStore& distributions() const { return dist_; }
  const QString& srcURL() const { return srcURL_; }
  const QString& srcName() const { return srcName_; }
  const std::optional<QString>& srcErr() const { return srcErr_; }
  const QString& presetName() const { return presetName_; }
  bool busy() const { return busy_; }
  double progress() const { return progress_; }
  // The text of the end-of-job alert while it is up.
  const std::optional<QString>& result() const { return result_; }

  // A source without error, no job running and a preset chosen.
  bool canSplit() const;
  // "M/S Lift" for mode "ms", else "Stereo Base", when stored; else the first stored name; else empty.
  QString defaultPresetName() const;
  // The hint key of the shared mode.
  QString modeHint() const;

  // The open panel; a chosen file becomes the source, with its error when it
  // cannot be read, is not stereo or not at 48 kHz.
  void pickSource();
  // The source in the stem preview player and its window.
  void previewSource();
  void setPresetName(const QString& name);
  // The default preset, when none is chosen yet (the window shows).
  void adoptDefaultPreset();
  void setMode(const QString& mode);
  void openDistributionEditor();
  // target "current" or "new". A new project over unsaved work asks the quit
  // question first; its cancel starts nothing. The project is cleared only
  // once the stems exist, so a failed or cancelled run leaves it as it was.
  void runLiftSplit(const QString& target);
  // The alert was closed.
  void dismissResult();

 Q_SIGNALS:
  void changed();

 private:
  void setProgress(double fraction);
  void setResult(std::optional<QString> result);
  // The job's end on the main thread: the abort check, the import and the alert.
  void finishLiftSplit(const LiftSplitOutcome& outcome, bool freshProject, const std::function<bool()>& endJob);

  EditProject& edit_;
  TALVENDistributionStore& dist_;
  LiftSplitConfig& cfg_;
  Services services_;
  QString srcURL_;
  QString srcName_;
  std::optional<QString> srcErr_;
  QString presetName_;
  bool busy_ = false;
  double progress_ = 0;
  std::optional<QString> result_;
  TALVENImportJob job_;  // last: its hops stop before the rest goes
};
