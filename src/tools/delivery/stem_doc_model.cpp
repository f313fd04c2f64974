/*
 * Runs the stem checks as background jobs and keeps their results for the pane. A scan analyses
 * each path, resolves the expected format, aligns the set if asked, and then collects the findings
 * of the files and of the set. The model hands each job copies of its inputs, except for the
 * expected values, which are shared atomics. Results replace the model's lists in the job's
 * completion handler, and `showJob` then publishes the new state together with the idle or running
 * text.
 */
#include "tools/delivery/stem_doc_model.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "tools/delivery/stem_doc.h"
#include "tools/delivery/stem_doc_aligned.h"
#include "tools/delivery/stem_doc_findings.h"
#include "tools/delivery/stem_doc_report.h"
#include "tools/delivery/stem_doc_rules.h"

#include <QFileInfo>

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

QString lastComponent(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName(); }

}  // namespace

StemDocScan runStemScan(const std::vector<std::string>& urls, bool align, const StemDocExpect& expect,
                        const StemDocServices& services, const ToolProgress& progress) {
  const size_t n = urls.size();
  StemDocScan scan;
  for (size_t i = 0; i < n; ++i) {
    progress(talvenLocalizedFormat(QStringLiteral("sd_scanning_file"), {lastComponent(urls[i])}),
             static_cast<double>(i) / static_cast<double>(std::max<size_t>(n, 1)));
    // A file that fails analysis still gets its record, so records and paths stay in the same
    // order and the failure shows as a finding.
    scan.files.push_back(services.analyze(urls[i]));
  }
  // The pickers as they stand now, after the analysis.
  const double rate = effectiveExpectRate(scan.files, expect.rate);
  const int bits = effectiveExpectBits(scan.files, expect.bits);
  if (align && scan.files.size() >= 2) {
    progress(talvenLocalized(QStringLiteral("sd_aligning")), 0.95);
    // Has to run before the set is judged, since that step reads the reference mark, offset and
    // polarity written here. If no file sounds, the index is -1 and the call changes nothing.
    stemDocApplyReference(scan.files, stemDocChooseReference(scan.files));
  }
  for (const TLVDocFile& file : scan.files) {
    std::vector<TLVDocFinding> own = stemDocFileFindings(file, bits, rate);
    scan.findings.insert(scan.findings.end(), own.begin(), own.end());
  }
  std::vector<TLVDocFinding> group = stemDocGroupFindings(scan.files);
  // "No problems found" stands only for a file the set checks found nothing
  // about either: one file, one verdict.
  std::erase_if(scan.findings, [&group](const TLVDocFinding& own) {
    return own.code == "clean" &&
           std::ranges::any_of(group, [&own](const TLVDocFinding& g) { return g.file == own.file; });
  });
  // Appended after the erasure, so the set's findings follow those of the single files. Example: a
  // stem that is 480 samples late loses its "clean" and keeps only "offset".
  scan.findings.insert(scan.findings.end(), group.begin(), group.end());
  const StemDocCounts counts = countFindings(scan.findings);
  talvenLog(TALVENLogLevel::info,
            formatC("Stem Doc: %zu Dateien geprueft · %d Fehler · %d Warnungen · Soll %lld Hz / %d Bit", n, counts.fail,
                    counts.warn, static_cast<long long>(rate), bits));
  return scan;
}

int runAlignedWrite(const std::vector<TLVDocFile>& candidates, const std::string& folder,
                    const StemDocServices& services, const ToolProgress& progress) {
  const size_t n = candidates.size();
  int written = 0;
  for (size_t i = 0; i < n; ++i) {
    const TLVDocFile& file = candidates[i];
    progress(talvenLocalizedFormat(QStringLiteral("sd_writing_file"), {QString::fromStdString(file.name)}),
             static_cast<double>(i) / static_cast<double>(std::max<size_t>(n, 1)));
    // The stored offset is passed on unchanged: a positive, late value makes the copy start that
    // many frames into the source. A failed copy is not counted, and the loop goes on with the
    // next file.
    if (services.writeAligned(file, folder, file.offsetSamples, file.polarityFlip)) ++written;
  }
  talvenLog(TALVENLogLevel::info, formatC("Stem Doc: %d von %zu Dateien ausgerichtet geschrieben", written, n));
  return written;
}

// Each service left empty is filled in on its own, so a caller can replace just one of them. The
// expected values sit behind a shared pointer, so a running job keeps them alive by itself.
StemDocModel::StemDocModel(StemDocServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      jobs_(new ToolJobs(this)),
      expect_(std::make_shared<StemDocExpect>()) {
  if (!services_.analyze) services_.analyze = stemDocAnalyzeFile;
  // The lambda is needed because `stemDocWriteAligned` has a fifth parameter, whose default value
  // a `std::function` with four parameters could not supply.
  if (!services_.writeAligned)
    services_.writeAligned = [](const TLVDocFile& file, const std::string& folder, int64_t shift, bool invert) {
      return stemDocWriteAligned(file, folder, shift, invert);
    };
}

void StemDocModel::setExpectRate(double rate) {
  // Setting an unchanged value emits nothing, which keeps a control bound to this property from
  // setting off needless updates.
  if (rate == expect_->rate) return;
  expect_->rate = rate;
  Q_EMIT changed();
}

void StemDocModel::setExpectBits(int bits) {
  if (bits == expect_->bits) return;
  expect_->bits = bits;
  Q_EMIT changed();
}

void StemDocModel::setDoAlign(bool align) {
  if (align == doAlign_) return;
  doAlign_ = align;
  Q_EMIT changed();
}

void StemDocModel::setSelFile(std::optional<QUuid> id) {
  if (id == selFile_) return;
  selFile_ = id;
  Q_EMIT changed();
}

void StemDocModel::setSelFind(std::optional<QUuid> id) {
  if (id == selFind_) return;
  selFind_ = id;
  Q_EMIT changed();
}

// The list grows during the loop, so a path given twice in one call is also added once. Paths are
// compared as plain text.
int StemDocModel::appendNew(const std::vector<std::string>& files) {
  int added = 0;
  for (const std::string& file : files)
    if (std::find(urls_.begin(), urls_.end(), file) == urls_.end()) {
      urls_.push_back(file);
      ++added;
    }
  return added;
}

void StemDocModel::addDroppedURLs(const std::vector<std::string>& files) {
  if (appendNew(files) > 0)
    startStemScan();
  else
    talvenLog(TALVENLogLevel::info, "Stem Doc: keine neuen Audiodateien im Drop");
}

void StemDocModel::addPickedURLs(const std::vector<std::string>& files) {
  if (appendNew(files) > 0) startStemScan();
}

// The one place that sets the job's text and progress. Callers change their other state first, so
// the single signal covers both; an empty text means idle.
void StemDocModel::showJob(const QString& text, double fraction) {
  busy_ = text;
  prog_ = fraction;
  Q_EMIT changed();
}

void StemDocModel::startStemScan() {
  if (urls_.empty()) return;
  // Path list and align switch are copied here and stay fixed for this scan, while the expected
  // values can still change until the analysis has finished.
  const std::vector<std::string> urls = urls_;
  const bool align = doAlign_;
  showJob(talvenLocalized(QStringLiteral("sd_scanning")), 0);
  jobs_->run<StemDocScan>(
      [urls, align, expect = expect_, services = services_](const ToolProgress& progress) {
        return runStemScan(urls, align, *expect, services, progress);
      },
      [this](StemDocScan scan) {
        files_ = std::move(scan.files);
        findings_ = std::move(scan.findings);
        // Raised before `showJob` emits the signal, so a listener comparing this number already
        // sees the new value.
        ++published_;
        showJob({}, 0);
      },
      [this](const QString& text, double fraction) { showJob(text, fraction); });
}

void StemDocModel::writeAlignedCopies(const QString& folder) {
  // A copy of the records, so the job does not depend on `files_`, which a later scan or clearing
  // replaces on the main thread.
  const std::vector<TLVDocFile> candidates = alignmentCandidates(files_);
  showJob(talvenLocalized(QStringLiteral("sd_writing")), 0);
  jobs_->run<int>(
      [candidates, folder = folder.toStdString(), services = services_](const ToolProgress& progress) {
        return runAlignedWrite(candidates, folder, services, progress);
      },
      [this](int) { showJob({}, 0); }, [this](const QString& text, double fraction) { showJob(text, fraction); });
}

nlohmann::json StemDocModel::report() const {
  return stemDocReport(files_, findings_, effectiveExpectBits(files_, expect_->bits),
                       effectiveExpectRate(files_, expect_->rate));
}

void StemDocModel::clearStemDoc() {
  // Comes first, so that a job still running can no longer fill the lists emptied below.
  jobs_->renew();
  urls_.clear();
  files_.clear();
  findings_.clear();
  ++published_;
  selFile_.reset();
  selFind_.reset();
  showJob({}, 0);
}

void StemDocModel::deleteSelectedFile() {
  if (!selFile_) return;
  // The selection is an id, not an index; if no current record carries it, nothing is deleted.
  const auto file = std::find_if(files_.begin(), files_.end(), [this](const TLVDocFile& f) { return f.id == *selFile_; });
  if (file == files_.end()) return;
  // `file` points into `files_`, so its path has to be used before clearing empties that list.
  // When other files remain, the old records stay visible until the new scan has finished.
  std::erase(urls_, file->url);
  selFile_.reset();
  if (urls_.empty())
    clearStemDoc();
  else
    startStemScan();
}
