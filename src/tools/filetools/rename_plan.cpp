/*
 * Works out new file names from rows and a setup without touching the disk. planRenameNames
 * numbers the rows in a first pass, then expands the pattern for each, adds the extension and
 * settles clashes within a folder. It overwrites the results of an earlier plan, so it can run
 * again after a change of setup or role. renameCandidates then tells which rows need work.
 */
#include "tools/filetools/rename_plan.h"

#include "tools/common/qt_text.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace {

// The width is a minimum: with "%03d", 7 becomes 007 and 1234 stays 1234.
QString numbered(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return QString::fromLatin1(text);
}

// The first character (a whole code point) upper-cased, the rest as it is.
QString firstUpper(const QString& text) {
  if (text.isEmpty()) return text;
  // A character outside the basic plane takes two QChars; cutting between them would break it.
  const qsizetype first = text.front().isHighSurrogate() && text.size() > 1 ? 2 : 1;
  return text.left(first).toUpper() + text.mid(first);
}

}  // namespace

std::string expandRenamePattern(const std::string& pattern, const TLVRenameRow& row, const TLVRenameSetup& setup) {
  const QString role = row.role.empty() ? QStringLiteral("unknown") : qs(row.role);
  // The order must match renameTokens, since values[t] replaces renameTokens[t]. The compiler
  // checks neither the order nor a missing last value, which would be an empty string.
  const std::array<QString, renameTokens.size()> values{
      numbered("%03d", row.number), numbered("%02d", row.number), QString::number(row.number),
      role.toUpper(),               firstUpper(role),            role.toLower(),
      qs(row.base),                 qs(row.descriptor),          qs(setup.project),
      qs(row.lrSide.value_or(""))};
  QString name = qs(pattern);
  for (size_t t = 0; t < renameTokens.size(); ++t)
    name.replace(QLatin1String(renameTokens[t].data(), qsizetype(renameTokens[t].size())), values[t]);

  const QString separator = qs(setup.separator);
  name.replace(QLatin1Char(' '), separator);
  // An empty separator must skip this block: an empty string is contained in any text, so the
  // loops would not end. With "_", the pattern {nn}_{desc}_{Role}, number 3, no descriptor and
  // role kick give 03__Kick, then 03_Kick.
  if (!separator.isEmpty()) {
    const QString doubled = separator + separator;
    while (name.contains(doubled)) name.replace(doubled, separator);
    // One character at a time, so a remainder shorter than a long separator stays.
    while (name.startsWith(separator)) name.remove(0, 1);
    while (name.endsWith(separator)) name.chop(1);
  }
  if (setup.lowercase) name = name.toLower();
  // Done after the separator is inserted, so a separator of "/" also ends up as "-" and cannot
  // split the name into a path.
  for (char forbidden : renameForbiddenCharacters) name.replace(QLatin1Char(forbidden), QLatin1Char('-'));
  name = name.trimmed();
  // A name never hides its file nor ends a C string early.
  name.replace(QChar(0), QLatin1Char('-'));
  // Checked after trimming, as a blank in front would hide the full stop.
  if (name.startsWith(QLatin1Char('.'))) name[0] = QLatin1Char('-');
  if (name.isEmpty()) name = QStringLiteral("unnamed");
  return name.toStdString();
}

// Kick.wav with ext wav and n 2 gives Kick-2.wav. If the name does not end in the extension, the
// whole name serves as the stem.
std::string suffixedRenameName(const std::string& newName, const std::string& ext, int n) {
  std::string stem = newName;
  if (!ext.empty() && stem.ends_with("." + ext)) stem.resize(stem.size() - ext.size() - 1);
  return stem + "-" + std::to_string(n) + (ext.empty() ? "" : "." + ext);
}

std::string renameFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A file directly under the root gives "/", where the plain cut would give an empty string.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<TLVRenameRow> planRenameNames(std::vector<TLVRenameRow> rows, const TLVRenameSetup& setup) {
  int counter = std::max(setup.startAt, 1);
  std::unordered_map<std::string, int> pairNumbers;
  for (TLVRenameRow& row : rows) {
    if (row.lrBase && !row.lrBase->empty()) {
      // The first side of a pair seen takes the counter and moves it on; the other side finds that
      // number. Starting at 1, the rows Gtr left, Bass, Gtr right, Vox get 1, 2, 1, 3.
      const auto [pair, added] = pairNumbers.try_emplace(*row.lrBase, counter);
      row.number = pair->second;
      if (added) ++counter;
    } else {
      row.number = counter++;
    }
  }
  std::unordered_map<std::string, int> taken;
  for (TLVRenameRow& row : rows) {
    row.newName = expandRenamePattern(setup.pattern, row, setup) + (row.ext.empty() ? "" : "." + row.ext);
    row.collision = false;
    const std::string key = renameFolderOf(row.url) + "/" + qs(row.newName).toLower().toStdString();
    // Counts rows by their name before a suffix: three rows planned as Kick.wav in one folder
    // become Kick.wav, Kick-2.wav and Kick-3.wav.
    const int count = ++taken[key];
    if (count > 1) {
      row.newName = suffixedRenameName(row.newName, row.ext, count);
      row.collision = true;
    }
  }
  return rows;
}

// The comparison is exact, so a mere change of case, kick.wav to Kick.wav, counts as a new name.
std::vector<size_t> renameCandidates(const std::vector<TLVRenameRow>& rows) {
  std::vector<size_t> found;
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].newName.empty() && rows[i].newName != rows[i].oldName && rows[i].err.empty()) found.push_back(i);
  return found;
}
