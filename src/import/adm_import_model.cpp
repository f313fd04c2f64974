#include "import/adm_import_model.h"

#include "app/tool_jobs.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/slots.h"
#include "import/adm_import_rules.h"
#include "import/aiw_project.h"
#include "platform/dispatch.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "project/peaks.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

ADMImportModel::ADMImportModel(EditProject& edit, Services services, QObject* parent)
    : QObject(parent), edit_(edit), services_(std::move(services)) {
  if (!services_.clock) services_.clock = makeQtEditClock();
  if (services_.stems.makeAnalyzer) analyzer_ = services_.stems.makeAnalyzer();
  if (analyzer_) {
    connect(analyzer_.get(), &TALVENImportAnalyzer::runningChanged, this,
            [this] { analysisStateChanged(analyzer_->running()); });
    connect(analyzer_.get(), &TALVENImportAnalyzer::progressChanged, this, &ADMImportModel::analysisChanged);
  }
  // Results come once per file and once more per set: merged a few times a
  // second, the list is rebuilt at that pace instead of once per result.
  flushTimer_ = services_.clock->start(kFlushInterval_s, true, [this] { flushFeatures(); });
}

ADMImportModel::~ADMImportModel() {
  // The analyzer may still report while it winds down; nothing here listens any more.
  if (analyzer_) analyzer_->disconnect(this);
}

int ADMImportModel::includedCount() const { return admIncludedCount(rows_); }

bool ADMImportModel::analysisRunning() const { return analyzer_ && analyzer_->running(); }

double ADMImportModel::analysisProgress() const { return analyzer_ ? analyzer_->progress() : 0.0; }

void ADMImportModel::pickFile() {
  // One load at a time: a second pick would reset the project under the running one.
  if (loading_) return;
  TALVENFilePanel panel;
  panel.message = talvenLocalized(QStringLiteral("adm.pick.file"));
  const std::optional<TALVENImportTarget> target = chooseImportTarget(edit_, panel);
  if (!target) return;

  ++loadGeneration_;
  featBuffer_.clear();
  setRows({});
  setStatus({}, false);
  // Whatever the analyzer still measures for the previous file is of no use now
  // (its end, with no rows left, writes nothing).
  if (analyzer_) analyzer_->analyze({}, {});

  // Started first, so the cancel flag is clear when the job bar shows; its
  // hops come later, on the main thread, after the state below.
  QPointer<ADMImportModel> self(this);
  loadJob_.start([self, prepare = services_.prepareRows, source = target->source.toStdString(),
                  tracks = target->tracks.toStdString()](const TALVENImportJob::ToMain& toMain) {
    prepare(
        source, tracks,
        [self, toMain](double fraction) {
          toMain([self, fraction] {
            if (self) self->setLoadProgress(fraction);
          });
        },
        [self, toMain](std::vector<TLVADMClass> rows) {
          toMain([self, rows = std::move(rows)]() mutable {
            if (self) self->loadFinished(std::move(rows));
          });
        });
  });
  setFileName(QFileInfo(target->source).fileName());
  setLoadProgress(0);
  setLoading(true);
}

void ADMImportModel::loadFinished(std::vector<TLVADMClass> rows) {
  setRows(std::move(rows));
  setLoading(false);
  if (finishImportJob(!rows_.empty())) return;
  startAnalysis();
}

void ADMImportModel::startAnalysis() {
  featBuffer_.clear();
  const uint64_t generation = loadGeneration_;
  if (analyzer_) {
    std::vector<std::pair<int, std::string>> files;
    files.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) files.emplace_back(static_cast<int>(i), rows_[i].url);
    QPointer<ADMImportModel> self(this);
    analyzer_->analyze(std::move(files), [self, generation](int index, const TLVStemFeatures& features) {
      if (self && self->loadGeneration_ == generation) self->featBuffer_[index] = features;
    });
  }
  startPeaks();
  // Without an analyzer nothing is measured: the files are written at once.
  if (!analyzer_) analysisStateChanged(false);
}

void ADMImportModel::startPeaks() {
  std::vector<std::string> urls;
  urls.reserve(rows_.size());
  for (const TLVADMClass& row : rows_) urls.push_back(row.url);
  if (urls.empty()) return;
  using Peaks = std::vector<std::vector<float>>;
  ToolJobs::runBeside<Peaks>(
      this,
      [urls = std::move(urls)] {
        Peaks peaks(urls.size());
        // Each row writes only its own slot; the list goes over once all are done.
        concurrentPerform(urls.size(), [&](size_t i) { peaks[i] = computePeaks(urls[i], kPeaksPerSecond); });
        return peaks;
      },
      [this, generation = loadGeneration_](Peaks peaks) {
        if (loadGeneration_ != generation) return;
        const size_t count = std::min(peaks.size(), rows_.size());
        for (size_t i = 0; i < count; ++i) rows_[i].peaks = std::move(peaks[i]);
      });
}

void ADMImportModel::analysisStateChanged(bool running) {
  Q_EMIT analysisChanged();
  if (running || rows_.empty() || jsonsWritten_) return;
  jsonsWritten_ = true;
  // The analyzer's last results reach the rows before they are written.
  flushFeatures();
  setStatus(talvenLocalized(QStringLiteral("adm.status.writing")), true);
  writeAnalysisFiles();
}

void ADMImportModel::writeAnalysisFiles() {
  ToolJobs::runBeside<size_t>(
      this,
      [rows = rows_, folder = edit_.projectDir().toStdString(), title = fileName_.toStdString()] {
        writeAIWProject(rows, folder, title);
        return rows.size();
      },
      [this, generation = loadGeneration_](size_t count) {
        if (loadGeneration_ != generation) return;
        setStatus(talvenLocalizedFormat(QStringLiteral("adm.status.done"), {static_cast<qlonglong>(count)}), true);
      });
}

void ADMImportModel::flushFeatures() {
  if (featBuffer_.empty()) return;
  const std::vector<int> changed = admMergeFeatures(rows_, featBuffer_);
  if (!changed.empty()) Q_EMIT rowsChanged(changed);
}

void ADMImportModel::setExcluded(int row, bool excluded) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  TLVADMClass& target = rows_[static_cast<size_t>(row)];
  if (target.excluded == excluded) return;
  target.excluded = excluded;
  Q_EMIT rowsChanged({row});
  Q_EMIT includedChanged();
}

void ADMImportModel::importIncluded() {
  if (!canImport()) return;
  setImporting(true);
  QPointer<ADMImportModel> self(this);
  services_.importRows(admIncludedRows(rows_), [self](bool ok) {
    // The project has its tracks even when the window was closed meanwhile:
    // whoever shows the project hears of it either way.
    if (ok) onProjectChanged();
    if (self) self->importFinished(ok);
  });
}

void ADMImportModel::importFinished(bool ok) {
  setImporting(false);
  if (!ok) return;
  setRows({});
  setFileName({});
  Q_EMIT dismissRequested();
}

void ADMImportModel::showStemInfo(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !services_.stems.showStemInfo) return;
  services_.stems.showStemInfo(stemClass(rows_[static_cast<size_t>(row)]));
}

void ADMImportModel::playStem(int row) {
  if (row < 0 || row >= static_cast<int>(rows_.size()) || !services_.stems.previewStem) return;
  services_.stems.previewStem(rows_[static_cast<size_t>(row)].url);
}

TLVStemClass ADMImportModel::stemClass(const TLVADMClass& row) {
  TLVStemClass stem;
  stem.name = row.name;
  stem.url = row.url;
  stem.features = row.features;
  stem.placement = admIsBed(row) ? "stage" : "object";
  stem.descriptor = row.category;
  stem.role = row.category;
  stem.zone = "";
  if (admIsMoving(row)) stem.motion = "path";
  stem.confidence = 0;
  stem.reason = (admIsMoving(row) ? talvenLocalizedFormat(QStringLiteral("adm.reason.movingN"),
                                                          {static_cast<qlonglong>(admMotionCount(row))})
                                  : talvenLocalized(QStringLiteral("adm.reason.static")))
                    .toStdString();
  stem.excluded = false;
  stem.foldHint = "auto";
  return stem;
}

void ADMImportModel::setRows(std::vector<TLVADMClass> rows) {
  rows_ = std::move(rows);
  Q_EMIT rowsReset();
  Q_EMIT includedChanged();
}

void ADMImportModel::setFileName(const QString& name) {
  if (fileName_ == name) return;
  fileName_ = name;
  Q_EMIT fileNameChanged();
}

void ADMImportModel::setLoading(bool loading) {
  if (loading_ == loading) return;
  loading_ = loading;
  Q_EMIT loadingChanged();
}

void ADMImportModel::setLoadProgress(double progress) {
  if (loadProgress_ == progress) return;
  loadProgress_ = progress;
  Q_EMIT loadProgressChanged();
}

void ADMImportModel::setImporting(bool importing) {
  if (importing_ == importing) return;
  importing_ = importing;
  Q_EMIT importingChanged();
}

void ADMImportModel::setStatus(const QString& text, bool written) {
  if (statusText_ == text && jsonsWritten_ == written) return;
  statusText_ = text;
  jsonsWritten_ = written;
  Q_EMIT statusChanged();
}
