/*
 * Keeps the list of recordings and the jobs last made from it, and moves the slow work off the
 * main thread. scan and write hand copies of the list and the settings to runs_, whose callbacks
 * bring back progress text and, at the end, the jobs. Both hand their result to finish, which
 * decides whether the new jobs replace the old ones and ends the busy state. Observers get one
 * signal without details and read the whole state again, so each method sets its fields first and
 * emits last.
 */
#include "tools/delivery/slicer_model.h"

#include "analysis/tool_report.h"
#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/reveal.h"
#include "platform/atomic_file.h"
#include "tools/common/qt_text.h"
#include "tools/delivery/slicer_log.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <limits>

namespace {

// A folder from the shared folder panel; none when cancelled.
std::optional<QString> chooseFolder() {
  TALVENFolderPanel panel;
  panel.prompt = talvenLocalized(QStringLiteral("sd_choose_folder"));
  const std::optional<QString> chosen = talvenDialogs().chooseFolder(panel);
  // An empty path counts as cancelled too, so callers get either nothing or a non-empty folder.
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  return chosen;
}

}  // namespace

SlicerModel::SlicerModel(QObject* parent) : QObject(parent), runs_(new ToolJobs(this)) {}

int SlicerModel::totalCuts() const {
  int total = 0;
  for (const TLVCutJob& job : jobs_) total += int(job.cuts.size());
  return total;
}

bool SlicerModel::anyError() const {
  return std::ranges::any_of(jobs_, [](const TLVCutJob& job) { return !job.err.empty(); });
}

QString SlicerModel::jobStatus(const TLVCutJob& job) {
  if (!job.err.empty()) return QStringLiteral("fail");
  return job.cuts.empty() ? QStringLiteral("warn") : QStringLiteral("ok");
}

QString SlicerModel::spanText(const TLVCutJob& job) {
  if (job.cuts.empty()) return {};
  // Starting at infinity lets the first cut set the minimum. The return above keeps that infinity
  // out of the text when there are no cuts.
  double shortest = std::numeric_limits<double>::infinity(), longest = 0, sum = 0;
  for (const TLVCut& cut : job.cuts) {
    // Each cut is measured at its own rate: frames 24000 to 72000 at 48000 give 1.5 - 0.5 = 1 s.
    const double seconds = double(cut.endFrame) / cut.rate - double(cut.startFrame) / cut.rate;
    shortest = std::min(shortest, seconds);
    longest = std::max(longest, seconds);
    sum += seconds;
  }
  return talvenLocalizedFormat(QStringLiteral("sl_span"), {shortest, longest, sum});
}

QString SlicerModel::nameExample() const {
  std::string base = "take";
  if (!jobs_.empty())
    base = jobs_.front().name;
  else if (!urls_.empty())
    base = std::filesystem::path(urls_.front()).stem().string();
  TLVCut sample;
  sample.index = 0;
  // At the rate below, the sample runs from 83.456 s to 84.12 s.
  sample.startFrame = 4005888;
  sample.endFrame = 4037760;
  sample.rate = 48000;
  sample.peakDB = -144;
  return talvenLocalizedFormat(QStringLiteral("sl_name_example"), {qs(cutFileName(base, sample, cfg_))});
}

void SlicerModel::addFiles(const std::vector<std::string>& paths) {
  bool added = false;
  // The search covers urls_ as it grows, so a path given twice in one call is added once. Paths
  // are compared as plain text: two spellings of one file count as two recordings.
  for (const std::string& path : paths)
    if (std::ranges::find(urls_, path) == urls_.end()) {
      urls_.push_back(path);
      added = true;
    }
  if (added) scan();  // which publishes the new list with the scan's start
}

// Publishes without scanning: the jobs on show keep the cuts of the earlier settings until the
// next scan or write.
void SlicerModel::setCfg(const TLVCutSetup& cfg) {
  cfg_ = cfg;
  Q_EMIT changed();
}

void SlicerModel::setSel(std::optional<QUuid> id) {
  if (sel_ == id) return;
  sel_ = id;
  Q_EMIT changed();
}

// Without `publish` the delivered jobs are dropped and jobs_ and written_ stay as they were;
// `wrote` counts only together with `publish`. The busy state ends either way.
void SlicerModel::finish(std::vector<TLVCutJob> jobs, bool publish, bool wrote) {
  if (publish) {
    jobs_ = std::move(jobs);
    if (wrote) written_ = true;
  }
  busy_.clear();
  prog_ = 0;
  Q_EMIT changed();
}

void SlicerModel::scan() {
  if (urls_.empty()) return;
  busy_ = talvenLocalized(QStringLiteral("sl_scanning"));
  prog_ = 0;
  // The written notice goes as soon as a scan starts, not when it ends.
  written_ = false;
  Q_EMIT changed();
  // The work captures copies of the list and the settings, so the main thread may change both
  // while it runs.
  runs_->run<std::vector<TLVCutJob>>(
      [urls = urls_, cfg = cfg_](const ToolProgress& progress) {
        std::vector<TLVCutJob> jobs;
        const double n = double(std::max<size_t>(urls.size(), 1));
        int cuts = 0;
        for (size_t i = 0; i < urls.size(); ++i) {
          // Reported before the file is read, so the fraction counts finished files: with four
          // files it goes 0, 0.25, 0.5, 0.75.
          progress(talvenLocalizedFormat(QStringLiteral("sl_p_scan"),
                                         {qs(std::filesystem::path(urls[i]).filename().string())}),
                   double(i) / n);
          jobs.push_back(scanRecording(urls[i], cfg));
          cuts += int(jobs.back().cuts.size());
        }
        talvenLog(TALVENLogLevel::info, "Slicer: Scan fertig · " + std::to_string(jobs.size()) + " Dateien · " +
                                            std::to_string(cuts) + " Schnipsel gefunden");
        return jobs;
      },
      [this](std::vector<TLVCutJob> jobs) { finish(std::move(jobs), true, false); },
      [this](const QString& text, double fraction) {
        busy_ = text;
        prog_ = fraction;
        Q_EMIT changed();
      },
      [this](std::vector<TLVCutJob> jobs) { finish(std::move(jobs), false, false); });
}

void SlicerModel::write() {
  // Checked before the folder panel opens, so nobody is asked for a folder when there is nothing
  // to write or a job is running.
  if (totalCuts() == 0 || !busy_.isEmpty()) return;
  const std::optional<QString> folder = chooseFolder();
  if (!folder) return;
  busy_ = talvenLocalized(QStringLiteral("sl_writing"));
  prog_ = 0;
  Q_EMIT changed();
  runs_->run<std::vector<TLVCutJob>>(
      [urls = urls_, cfg = cfg_, folder = folder->toStdString()](const ToolProgress& progress) {
        return runSlicer(urls, folder, cfg, progress);
      },
      [this](std::vector<TLVCutJob> jobs) { finish(std::move(jobs), true, true); },
      [this](const QString& text, double fraction) {
        // The last report ("" at 1) comes just before the result; the run stays busy until then.
        if (!text.isEmpty()) busy_ = text;
        prog_ = fraction;
        Q_EMIT changed();
      },
      [this](std::vector<TLVCutJob> jobs) { finish(std::move(jobs), false, true); });
}

void SlicerModel::saveLogs() {
  if (jobs_.empty()) return;
  const std::optional<QString> folder = chooseFolder();
  if (!folder) return;
  // Colons are not allowed in Windows file names, so a time of 10:20:30Z becomes 10-20-30Z. All
  // three logs share this stamp and so sort together.
  const QString stamp = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(QLatin1Char(':'), QLatin1Char('-'));
  const QString base = QDir(*folder).filePath(QStringLiteral("talven_slicer_") + stamp);
  writeToolReport(slicerLogJSON(jobs_, cfg_), base + QStringLiteral(".json"));
  writeFileAtomically(base + QStringLiteral(".csv"), QByteArray::fromStdString(slicerLogCSV(jobs_, cfg_)));
  const bool pdf = writeSlicerPDF(jobs_, cfg_, base + QStringLiteral(".pdf"));
  talvenLog(TALVENLogLevel::info,
            "Slicer: Protokoll in drei Formaten nach " + QFileInfo(*folder).fileName().toStdString());
  // Only a document that was written is shown.
  if (pdf) revealInFinder(base + QStringLiteral(".pdf"));
}

// Resets everything but the settings, which stay for the next recordings.
void SlicerModel::clear() {
  // From here a running job has no say, so the busy text and progress are reset below instead of
  // waiting for its finish.
  runs_->renew();
  urls_.clear();
  jobs_.clear();
  busy_.clear();
  prog_ = 0;
  written_ = false;
  sel_.reset();
  Q_EMIT changed();
}
