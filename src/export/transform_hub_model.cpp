#include "export/transform_hub_model.h"

#include "analysis/folder_files.h"
#include "app/tool_jobs.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/reveal.h"
#include "core/utf8_text.h"
#include "export/transform_engine.h"
#include "platform/posix_io.h"
#include "platform/rename_no_replace.h"

#include <QFile>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TfRow rowOf(int id, const std::string& source, const TALVENTransformResult& r) {
  TfRow row;
  row.id = id;
  // A name that is no UTF-8 (Linux names are bytes) shows and reports escaped.
  row.name = QString::fromStdString(escapedUTF8(fs::path(source).stem().native()));
  row.ok = r.err.empty();
  row.lufsIn = r.lufsIn;
  row.lufsOut = r.lufsOut;
  row.peakIn = r.peakIn;
  row.gain = r.gainDB;
  row.files = static_cast<int>(r.files.size());
  row.note = QString::fromStdString(row.ok ? r.note : r.err);
  if (!r.files.empty()) row.url = QString::fromStdString(r.files.front());
  return row;
}

// Shortest round-trip decimal form with at least one decimal: -23.0, 5.25.
std::string floatText(float value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// A CSV field in double quotes, quotes inside doubled.
std::string quoted(const QString& value) {
  std::string text = "\"";
  for (char c : value.toStdString()) {
    if (c == '"') text += '"';
    text += c;
  }
  return text + "\"";
}

// Writes the bytes to a new file at the first free name from `wanted`, through
// a temporary file beside it moved there without replacing anything. The path
// written, or none with the reason.
std::optional<std::string> writeNewFile(const std::string& wanted, const std::string& bytes, std::string* reason) {
  std::string temporary = (fs::path(wanted).parent_path() / ".talven_report-XXXXXX").string();
  const UniqueFd fd(mkstemp(temporary.data()));
  if (!fd.valid()) {
    *reason = std::strerror(errno);
    return std::nullopt;
  }
  if (!writeAll(fd.get(), bytes.data(), bytes.size()) || fsync(fd.get()) != 0) {
    *reason = std::strerror(errno);
    std::remove(temporary.c_str());
    return std::nullopt;
  }
  (void)fchmod(fd.get(), 0644);  // mkstemp makes it private; a report is for reading
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string target = uniqueFileURL(wanted);
    if (renameNoReplace(temporary, target)) return target;
    if (errno != EEXIST) break;
  }
  *reason = std::strerror(errno);
  std::remove(temporary.c_str());
  return std::nullopt;
}

}  // namespace

TransformHubModel::TransformHubModel(QObject* parent)
    : BatchRunModel(parent),
      presetID_(QString::fromLatin1(kDefaultTransformPresetID.data(),
                                    static_cast<qsizetype>(kDefaultTransformPresetID.size()))),
      jobs_(new ToolJobs(this)) {}

void TransformHubModel::setO(const TALVENTransformOpts& options) {
  o_ = options;
  Q_EMIT changed();
}

void TransformHubModel::setPresetID(const QString& id) {
  presetID_ = id;
  Q_EMIT changed();
}

void TransformHubModel::start() {
  if (!outDir()) return;
  // As every job start: a cancel left from an earlier job must not fail this run.
  jobCancelRequested.store(false);
  rows_.clear();
  beginRun();
  const TransformRun run{srcMode(), srcFiles(), srcFolder(), *outDir(), resolvePreset(o_, presetID_.toStdString())};
  using Report = BatchRunReport<TfRow>;
  jobs_->runReporting<BatchRunOutcome, Report>(
      [run](const std::function<void(const Report&)>& report) {
        return runTransformBatch(run, reportingEvents<TfRow>(report));
      },
      [this](const BatchRunOutcome& outcome) { finishRun(outcome); },
      [this](const Report& report) { applyReport(report, rows_); });
}

BatchRunOutcome runTransformBatch(const TransformRun& run, const BatchRunEvents<TfRow>& events) {
  // (file, sub-folder below the chosen folder), the sub-folders from the
  // enumeration only, so every output stays under the output folder.
  std::vector<std::pair<std::string, std::string>> work;
  if (run.srcMode == QLatin1String("folder") && run.srcFolder) {
    work = listFolderFiles(run.srcFolder->toStdString());
  } else {
    for (const QString& file : run.srcFiles) work.emplace_back(QFile::encodeName(file).toStdString(), std::string());
  }
  const int n = static_cast<int>(work.size());
  if (events.collected) events.collected(n);
  QVector<TfRow> rows;
  BatchRunOutcome outcome{0, n};
  const fs::path out = run.outDir.toStdString();
  for (int i = 0; i < n; ++i) {
    const auto& [file, sub] = work[static_cast<size_t>(i)];
    const fs::path target = sub.empty() ? out : out / sub;
    std::error_code ignored;
    fs::create_directories(target, ignored);  // a folder that cannot be made fails the file in the engine
    const TALVENTransformResult result = transformAudioFile(file, target.string(), run.opts);
    if (result.err.empty()) ++outcome.passed;
    rows.push_back(rowOf(i, file, result));
    if (events.fileDone) events.fileDone(rows, i, static_cast<float>(i + 1) / static_cast<float>(std::max(n, 1)));
  }
  return outcome;
}

std::string transformReportCSV(const QVector<TfRow>& rows) {
  std::string text = "file,lufs_in,lufs_out,peak_in,gain_db,files,note\n";
  for (const TfRow& row : rows) {
    text += quoted(row.name) + "," + floatText(row.lufsIn) + "," + floatText(row.lufsOut) + "," +
            floatText(row.peakIn) + "," + floatText(row.gain) + "," + std::to_string(row.files) + "," +
            quoted(row.note) + "\n";
  }
  return text;
}

std::optional<QString> TransformHubModel::writeReport() {
  if (!outDir() || rows_.isEmpty()) return std::nullopt;
  const std::string wanted = (fs::path(outDir()->toStdString()) / "talven_transform_report.csv").string();
  std::string reason;
  const std::optional<std::string> written = writeNewFile(wanted, transformReportCSV(rows_), &reason);
  if (!written) {
    talvenLog(TALVENLogLevel::error, "Transform report not written to " + wanted + ": " + reason);
    return std::nullopt;
  }
  const QString path = QString::fromStdString(*written);
  revealInFinder(path);
  return path;
}
