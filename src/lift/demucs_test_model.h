#pragma once
// The state a separation window keeps: the source, the choice of model, the
// running job's progress and status, and the stems it wrote (as files and as
// stems lifted with roles). runSeparation runs the job on the background pool
// and reports back on the main thread. Main thread only.
#include "lift/lift_stem.h"
#include "lift/separation_job.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class ToolJobs;

class DemucsTestModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString srcURL READ srcURL NOTIFY changed)
  Q_PROPERTY(QString srcInfo READ srcInfo NOTIFY changed)
  Q_PROPERTY(bool use6s READ use6s NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(float progress READ progress NOTIFY changed)
  Q_PROPERTY(QString status READ status NOTIFY changed)
  Q_PROPERTY(QStringList stems READ stems NOTIFY changed)
  Q_PROPERTY(QString outDir READ outDir NOTIFY changed)
  Q_PROPERTY(bool showLift READ showLift NOTIFY changed)
  Q_PROPERTY(double elapsed READ elapsed NOTIFY changed)

 public:
  explicit DemucsTestModel(QObject* parent = nullptr);

  const QString& srcURL() const { return srcURL_; }
  // "<rate> Hz · <channels> ch · <seconds> s" of the source; empty when unreadable.
  const QString& srcInfo() const { return srcInfo_; }
  bool use6s() const { return use6s_; }
  bool running() const { return running_; }
  float progress() const { return progress_; }
  // While running the bridge's latest message; then "sep_status_dsp" or the
  // failure's text.
  const QString& status() const { return status_; }
  const QStringList& stems() const { return stems_; }
  const QString& outDir() const { return outDir_; }
  const std::vector<TALVENLiftStem>& liftStems() const { return liftStems_; }
  bool showLift() const { return showLift_; }
  double elapsed() const { return elapsed_; }

  // Starts a separation of source into outDir/<base>_stems (ignored while one
  // runs). use6s asks for a model of six sources.
  void runSeparation(const QString& source, const QString& outDir, bool use6s);

 Q_SIGNALS:
  void changed();
  // The job has ended (stems written, failed or cancelled).
  void finished();

 private:
  void finishSeparation(SeparationJobResult result);

  QString srcURL_, srcInfo_, status_, outDir_;
  bool use6s_ = false, running_ = false, showLift_ = false;
  float progress_ = 0;
  QStringList stems_;
  std::vector<TALVENLiftStem> liftStems_;
  double elapsed_ = 0;
  ToolJobs* jobs_;  // reports of older runs are dropped
};
