#include "stems/file_name_sort.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <numeric>

namespace {

// The last path component; a folder's trailing separators do not count.
std::string_view fileName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return path;
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Code points, so that names beyond the 16-bit range compare by their value,
// not by their UTF-16 surrogates.
std::u32string sortKey(std::string_view path) {
  const std::string_view name = fileName(path);
  const QList<uint> points =
      QString::fromUtf8(name.data(), qsizetype(name.size())).normalized(QString::NormalizationForm_C).toUcs4();
  return {points.begin(), points.end()};
}

}  // namespace

void sortURLsByFileName(std::vector<std::string>& paths) {
  std::vector<std::u32string> keys;
  keys.reserve(paths.size());
  for (const std::string& path : paths) keys.push_back(sortKey(path));
  std::vector<size_t> order(paths.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<std::string> sorted;
  sorted.reserve(paths.size());
  for (const size_t i : order) sorted.push_back(std::move(paths[i]));
  paths = std::move(sorted);
}
