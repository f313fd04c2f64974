#include "export/transform_hub_model.h"

#include "analysis/folder_files.h"
#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/reveal.h"
#include "core/utf8_text.h"
#include "export/transform_engine.h"
#include "platform/dispatch.h"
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
    : QObject(parent), presetID_(QString::fromLatin1(kDefaultTransformPresetID.data(),
                                                     static_cast<qsizetype>(kDefaultTransformPresetID.size()))) {}

void TransformHubModel::setSrcMode(const QString& mode) {
  sources_.mode = mode;
  Q_EMIT changed();
}

void TransformHubModel::setSrcFiles(const QStringList& files) {
  sources_.files = files;
  Q_EMIT changed();
}

void TransformHubModel::setSrcFolder(const std::optional<QString>& folder) {
  sources_.folder = folder;
  Q_EMIT changed();
}

void TransformHubModel::setOutDir(const std::optional<QString>& folder) {
  sources_.outDir = folder;
  Q_EMIT changed();
}

void TransformHubModel::setO(const TALVENTransformOpts& options) {
  o_ = options;
  Q_EMIT changed();
}

void TransformHubModel::setPresetID(const QString& id) {
  presetID_ = id;
  Q_EMIT changed();
}

bool TransformHubModel::hasSources() const { return sources_.hasSource(); }

bool TransformHubModel::canRun() const { return sources_.outDir && !running_ && hasSources(); }

QString TransformHubModel::sourceSummary() const { return sources_.text(); }

void TransformHubModel::pickFiles() {
  if (sources_.pickFiles()) Q_EMIT changed();
}

void TransformHubModel::pickFolder() {
  if (sources_.pickFolder()) Q_EMIT changed();
}

void TransformHubModel::pickOutput() {
  if (sources_.pickOutput()) Q_EMIT changed();
}

void TransformHubModel::start() {
  if (!sources_.outDir) return;
  // As every job start: a cancel left from an earlier job must not fail this run.
  jobCancelRequested.store(false);
  running_ = true;
  progress_ = 0;
  rows_.clear();
  summary_.clear();
  doneCount_ = 0;
  totalCount_ = 0;
  Q_EMIT changed();
  const TransformRun run{sources_.mode, sources_.files, sources_.folder, *sources_.outDir,
                         resolvePreset(o_, presetID_.toStdString())};
  QPointer<TransformHubModel> self(this);
  dispatchGlobal([run, self] { runBatch(run, self); });
}

void TransformHubModel::runBatch(const TransformRun& run, QPointer<TransformHubModel> model) {
  // (file, sub-folder below the chosen folder), the sub-folders from the
  // enumeration only, so every output stays under the output folder.
  std::vector<std::pair<std::string, std::string>> work;
  if (run.srcMode == QLatin1String("folder") && run.srcFolder) {
    work = listFolderFiles(run.srcFolder->toStdString());
  } else {
    for (const QString& file : run.srcFiles) work.emplace_back(QFile::encodeName(file).toStdString(), std::string());
  }
  const int n = static_cast<int>(work.size());
  dispatchMain([model, n] {
    if (!model) return;
    model->totalCount_ = n;
    Q_EMIT model->changed();
  });
  QVector<TfRow> rows;
  int succeeded = 0;
  const fs::path out = run.outDir.toStdString();
  for (int i = 0; i < n; ++i) {
    const auto& [file, sub] = work[static_cast<size_t>(i)];
    const fs::path target = sub.empty() ? out : out / sub;
    std::error_code ignored;
    fs::create_directories(target, ignored);  // a folder that cannot be made fails the file in the engine
    const TALVENTransformResult result = transformAudioFile(file, target.string(), run.opts);
    if (result.err.empty()) ++succeeded;
    rows.push_back(rowOf(i, file, result));
    const float progress = static_cast<float>(i + 1) / static_cast<float>(std::max(n, 1));
    dispatchMain([model, rows, progress, done = i + 1] {
      if (!model) return;
      model->rows_ = rows;
      model->progress_ = progress;
      model->doneCount_ = done;
      Q_EMIT model->progressChanged(progress);
      Q_EMIT model->changed();
    });
  }
  dispatchMain([model, succeeded, n] {
    if (!model) return;
    model->running_ = false;
    model->summary_ = talvenLocalizedFormat(QStringLiteral("convh_summary"), {succeeded, n});
    Q_EMIT model->changed();
  });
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
  if (!sources_.outDir || rows_.isEmpty()) return std::nullopt;
  const std::string wanted = (fs::path(sources_.outDir->toStdString()) / "talven_transform_report.csv").string();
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
