/*
 * Carries out a name plan on disk and describes the outcome as JSON. applyRenames fixes the
 * candidate rows first and passes their indexes to one of two workers: copyCandidates writes new
 * files into a folder, while renameInPlace moves the files in two passes. Both record success or
 * failure in the rows themselves, so one failing file does not stop those after it. System errors
 * travel through errno, which has to be read before another call can overwrite it.
 */
#include "tools/filetools/rename_apply.h"

#include "analysis/tool_report.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/posix_io.h"
#include "platform/rename_no_replace.h"
#include "tools/common/qt_text.h"
#include "tools/common/tool_output_file.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// 1 << 20 is 1,048,576 bytes, so a copy holds one such block in memory whatever the file's size.
constexpr size_t kCopyBlockBytes = size_t{1} << 20;

// Folds case through QString, so letters beyond ASCII are folded too. namesIn folds the same way;
// the two must stay alike because their results are compared.
std::string lowerName(const std::string& name) { return qs(name).toLower().toStdString(); }

// The system's own description of an error number, safe on any thread.
std::string errorText(int error) {
  // This is the GNU strerror_r, whose returned pointer may be a static text instead of this
  // buffer. The std::string is built from it before the buffer goes out of scope.
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

void reportApply(const ToolProgress& progress, const std::string& text, double fraction) {
  if (progress) progress(qs(text), fraction);
}

// Copies the file's bytes and permissions into the output; "" or the failure,
// in the system's words. Plain descriptors on the path's own bytes: a buffered
// write meets a full disk only at a flush that no longer says why, and a name
// that is no UTF-8 would not survive a QString.
std::string copyInto(const std::string& source, ToolOutputFile& output) {
  QString failure;
  if (output.temporaryPath().empty()) {
    output.commit(&failure);  // says why
    return failure.toStdString();
  }
  // UniqueFd closes the descriptor on the early returns below.
  const UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  // If the open failed, fstat is skipped by the short circuit, so errno still holds the reason of
  // the open.
  if (!in.valid() || ::fstat(in.get(), &status) != 0) return errorText(errno);
  // Without O_CREAT the temporary file must exist already; if it is gone, the open fails and the
  // row gets that error.
  UniqueFd out(::open(output.temporaryPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (!out.valid()) return errorText(errno);
  std::vector<char> block(kCopyBlockBytes);
  for (uint64_t at = 0;;) {
    const int64_t got = readAt(in.get(), block.data(), block.size(), at);
    // The sign is tested before the cast, since a negative count turned into size_t would become a
    // huge length.
    if (got < 0 || !writeAll(out.get(), block.data(), size_t(got))) return errorText(errno);
    if (got == 0) break;
    at += uint64_t(got);
  }
  ::fchmod(out.get(), status.st_mode & 07777);  // as far as the file system keeps modes
  // Closing comes before the commit so that an error the system reports only on close still keeps
  // the copy from taking its final name.
  if (!out.close()) return errorText(errno);
  if (!output.commit(&failure)) return failure.toStdString();
  return "";
}

// Every name the folder holds, lower case.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  const QDir dir(qs(folder));
  // Hidden and system entries count as well, because they occupy a name just as visible ones do.
  for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    names.insert(name.toLower().toStdString());
  return names;
}

// Rows are served in list order, so an earlier row gets the plain name and a later one the suffix.
// If the folder holds kick.wav and a row plans Kick.wav, the lower-case comparison finds it taken
// and the copy becomes Kick-2.wav.
void copyCandidates(std::vector<TLVRenameRow>& rows, const std::vector<size_t>& candidates, const std::string& folder,
                    const ToolProgress& progress) {
  QDir().mkpath(qs(folder));
  std::set<std::string> taken = namesIn(folder);
  const size_t n = candidates.size();
  for (size_t j = 0; j < n; ++j) {
    TLVRenameRow& row = rows[candidates[j]];
    reportApply(progress, row.newName, double(j) / double(n));
    // The suffix is put on the planned name in each round; building on row.newName would turn a
    // third attempt into Kick-2-3.wav instead of Kick-3.wav.
    const std::string planned = row.newName;
    for (int count = 2; taken.contains(lowerName(row.newName)); ++count) {
      row.newName = suffixedRenameName(planned, row.ext, count);
      row.collision = true;
    }
    // The name is reserved before the copy is tried, so it stays reserved for this run even if the
    // copy fails.
    taken.insert(lowerName(row.newName));
    // Nothing there is ever removed: a file that appeared since the folder was
    // read makes this copy fail instead.
    ToolOutputFile output(folder + "/" + row.newName, [](const QString&) { return false; });
    const std::string failure = copyInto(row.url, output);
    if (failure.empty())
      row.done = true;
    else
      row.err = failure;
  }
}

// The first loop must finish before the second starts. To swap a.wav and b.wav, both first leave
// their names; only then is b.wav free for the first file and a.wav for the second.
void renameInPlace(std::vector<TLVRenameRow>& rows, const std::vector<size_t>& candidates, const ToolProgress& progress,
                   const RenameMove& move) {
  // Indexed by row, not by position among the candidates. An empty entry means that the file never
  // left its old name.
  std::vector<std::optional<std::string>> hidden(rows.size());
  for (size_t index : candidates) {
    TLVRenameRow& row = rows[index];
    // The temporary name lies in the file's own folder, which keeps the move within one file
    // system, and the fresh UUID keeps two files from meeting under one name.
    const std::string temporary = renameFolderOf(row.url) + "/.talven_ren_" +
                                  QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    if (move(row.url, temporary))
      hidden[index] = temporary;
    else
      row.err = errorText(errno);
  }
  const size_t n = candidates.size();
  for (size_t j = 0; j < n; ++j) {
    const size_t index = candidates[j];
    TLVRenameRow& row = rows[index];
    reportApply(progress, row.newName, double(j) / double(n));
    if (!hidden[index]) continue;
    const std::string folder = renameFolderOf(row.url);
    const std::string target = folder + "/" + row.newName;
    if (move(*hidden[index], target)) {
      // With url and oldName brought up to date, newName equals oldName and renameCandidates no
      // longer picks the row.
      row.url = target;
      row.oldName = row.newName;
      row.done = true;
      continue;
    }
    // Taken before the move back, which may set errno anew; the user should learn why the new name
    // failed.
    const std::string failure = errorText(errno);
    // The old name may be occupied by now: if b.wav has just become a.wav in this pass, the former
    // a.wav cannot return.
    if (move(*hidden[index], folder + "/" + row.oldName)) {
      row.err = failure;
      continue;
    }
    // The file is safe, but under its hidden name: the user must know where.
    row.err = talvenLocalizedFormat(QStringLiteral("rn_err_hidden"), {qs(failure), qs(*hidden[index])}).toStdString();
    talvenLog(TALVENLogLevel::error, "Renamer: " + row.oldName + " bleibt als " + *hidden[index] + " — " + failure);
  }
}

}  // namespace

std::vector<TLVRenameRow> applyRenames(std::vector<TLVRenameRow> rows, const std::optional<std::string>& targetFolder,
                                       const TLVRenameSetup& setup, const ToolProgress& progress,
                                       const RenameMove& move) {
  // The workers change newName and oldName, on which this choice depends, so it is made once. The
  // indexes stay valid because rows is not resized.
  const std::vector<size_t> candidates = renameCandidates(rows);
  if (candidates.empty()) return rows;
  if (setup.copyInstead) {
    if (!targetFolder || targetFolder->empty()) return rows;
    copyCandidates(rows, candidates, *targetFolder, progress);
  } else {
    renameInPlace(rows, candidates, progress, move ? move : RenameMove(renameNoReplace));
  }
  const auto done = std::ranges::count(rows, true, &TLVRenameRow::done);
  talvenLog(TALVENLogLevel::info, formatC("Renamer: %lld von %zu Dateien %s", static_cast<long long>(done),
                                          candidates.size(), setup.copyInstead ? "kopiert" : "umbenannt"));
  reportApply(progress, "", 1.0);
  return rows;
}

// Lists all rows, also those without a change. A copied row reports the folder of its source,
// because copying leaves url alone.
nlohmann::json renamerReport(const std::vector<TLVRenameRow>& rows, const TLVRenameSetup& setup) {
  nlohmann::json files = nlohmann::json::array();
  for (const TLVRenameRow& row : rows)
    files.push_back({{"old", row.oldName},
                     {"new", row.newName},
                     {"role", row.role},
                     {"confidence", numberAsShown(row.confidence, "%.2f")},
                     {"number", row.number},
                     {"collision", row.collision},
                     {"done", row.done},
                     {"error", row.err},
                     {"folder", renameFolderOf(row.url)}});
  return {{"tool", toolReportTitle("Renamer")},
          {"created", toolReportCreated()},
          {"pattern", setup.pattern},
          {"project", setup.project},
          {"mode", setup.copyInstead ? "copy" : "rename"},
          {"count", rows.size()},
          {"files", files}};
}
