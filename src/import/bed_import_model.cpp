#include "import/bed_import_model.h"

#include "core/folders.h"
#include "core/localized_text.h"
#include "core/slots.h"
#include "import/bed_import.h"
#include "import/split_target.h"
#include "platform/dispatch.h"
#include "project/edit_project.h"

#include <QDir>
#include <QFileInfo>

// Posts the job's reports to the main thread, in the order they are made. The
// window's state changes only while it still runs this job; the end of the
// job (the cancel's clean-up, the rows' hand-over, the project's news) happens
// either way.
class BedImportModel::Steps {
 public:
  Steps(QPointer<BedImportModel> model, TALVENImportJob::ToMain toMain, TALVENBedImportServices services,
        TALVENBedImportTexts texts)
      : model_(std::move(model)), toMain_(std::move(toMain)), importRows_(std::move(services.importRows)),
        texts_(std::move(texts)) {}

  void report(double prog, const QString& statusKey) const {
    toMain_([model = model_, prog, statusKey] {
      if (model) model->setState(true, prog, talvenLocalized(statusKey));
    });
  }
  void progress(double prog) const {
    toMain_([model = model_, prog] {
      if (model) model->setState(true, prog, model->status_);
    });
  }
  void decoding(double prog) const { report(prog, texts_.decoding); }
  void splitting() const {
    toMain_([model = model_, key = texts_.splitting] {
      if (model) model->setState(true, model->prog_, talvenLocalized(key));
    });
  }
  // The job ends without rows; after a cancel of the decode the status is empty
  // (the abort is logged), every other failure shows the failure text.
  void failed(bool quietWhenCancelled) const {
    dispatchMain([model = model_, toMain = toMain_, failed = texts_.failed, quietWhenCancelled] {
      const bool aborted = finishImportJob(false);
      toMain([model, failed, quiet = aborted && quietWhenCancelled] {
        if (model) model->setState(false, model->prog_, quiet ? QString() : talvenLocalized(failed));
      });
    });
  }
  void build(std::vector<TLVADMClass> rows) const {
    report(0.95, texts_.building);
    dispatchMain([model = model_, toMain = toMain_, importRows = importRows_, rows = std::move(rows)]() mutable {
      importRows(std::move(rows), [model, toMain](bool ok) {
        finishImportJob(true);
        if (ok) onProjectChanged();
        toMain([model, ok] {
          if (model) model->finish(ok);
        });
      });
    });
  }

 private:
  QPointer<BedImportModel> model_;
  TALVENImportJob::ToMain toMain_;
  decltype(TALVENBedImportServices::importRows) importRows_;
  TALVENBedImportTexts texts_;
};

BedImportModel::BedImportModel(EditProject& edit, TALVENBedImportServices services, TALVENBedImportTexts texts,
                               QObject* parent)
    : QObject(parent), edit_(edit), services_(std::move(services)), texts_(std::move(texts)) {
  if (!services_.split) services_.split = splitToMonoFiles;
}

void BedImportModel::setSource(const QString& path) {
  source_ = path;
  fileName_ = QFileInfo(path).fileName();
  Q_EMIT changed();
}

void BedImportModel::setStatus(const QString& text) { setState(busy_, prog_, text); }

void BedImportModel::setState(bool busy, double prog, const QString& status) {
  if (busy_ == busy && prog_ == prog && status_ == status) return;
  busy_ = busy;
  prog_ = prog;
  status_ = status;
  Q_EMIT changed();
}

bool BedImportModel::startJob(TALVENBedImportJob job) {
  if (busy_) return false;
  if (onMayReplaceProject.isFilled() && !*onMayReplaceProject()) return false;
  const std::optional<QString> folder = askForProjectFolder();
  if (!folder) return false;
  edit_.resetProject(*folder);
  const QString tracks = *folder + QStringLiteral("/tracks");
  QDir().mkpath(tracks);  // a failure shows as the split's
  // Started first, so that the cancel flag is clear when the job bar shows;
  // its reports come later, on the main thread, after the state below.
  job_.start([model = QPointer<BedImportModel>(this), job = std::move(job), tracks = tracks.toStdString(),
              services = services_, texts = texts_](const TALVENImportJob::ToMain& toMain) {
    run(job, tracks, services, Steps(model, toMain, services, texts));
  });
  setState(true, 0, talvenLocalized(texts_.job));
  return true;
}

void BedImportModel::run(const TALVENBedImportJob& job, const std::string& tracks,
                         const TALVENBedImportServices& services, const Steps& steps) {
  std::string input = job.source;
  if (job.decode) {
    steps.decoding(job.decodeFrom);
    const double span = job.decodeTo - job.decodeFrom;
    const bool decoded =
        job.decode(job.decoded, [&](double fraction) { steps.progress(job.decodeFrom + span * fraction); });
    if (!decoded) {
      // A decoder may leave a partial file behind; nothing of it is of use.
      removeFileItem(QString::fromStdString(job.decoded));
      steps.failed(true);
      return;
    }
    steps.progress(job.decodeTo);
    input = job.decoded;
  }
  TALVENBedImportPlan plan = planBedImport(job.layoutKey, tracks, job.baseName);
  steps.splitting();
  const double span = job.splitTo - job.splitFrom;
  const bool split = services.split(
      input, plan.targets, [&](double fraction) { steps.progress(job.splitFrom + span * fraction); },
      kImportSampleRate_hz);
  if (job.decode) removeFileItem(QString::fromStdString(job.decoded));
  if (!split) {
    steps.failed(false);
    return;
  }
  steps.build(std::move(plan.rows));
}

void BedImportModel::finish(bool ok) {
  setState(false, 1.0, talvenLocalized(ok ? texts_.ok : texts_.failed));
  if (ok) Q_EMIT dismissRequested();
}
