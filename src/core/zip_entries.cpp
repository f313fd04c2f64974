/*
 * Turns an archive into a vetted list of entries and reads single entries from it whole.
 * checkedZipEntries either returns the complete list or throws at the first entry it rejects, so a
 * caller never works with part of a list. readZipEntry takes an entry of that list, relies on its
 * index and declared size, and holds the inflated bytes to that size. Neither function closes the
 * archive.
 */
#include "core/zip_entries.h"

#include <zip.h>

#include <array>
#include <memory>
#include <set>
#include <sys/stat.h>

namespace {

[[noreturn]] void refuse(TALVENZipRefusal::Kind kind, const std::string& entry, const std::string& why) {
  throw TALVENZipRefusal(kind, entry, why);
}

// "a//./b/" gives {"a", "b"}; "./" gives an empty list, and checkedZipEntries then skips the
// entry.
std::vector<std::string> pathParts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    // After the last slash, find returns npos. Capping it at the name's length makes the tail the
    // last part; uncapped, npos + 1 would wrap to 0 and the loop would never end.
    const size_t end = std::min(name.find('/', start), name.size());
    std::string part = name.substr(start, end - start);
    if (part == "..") refuse(TALVENZipRefusal::Kind::unsafe, name, "..");
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::vector<TALVENZipEntry> checkedZipEntries(zip* archive) {
  using Kind = TALVENZipRefusal::Kind;
  std::vector<TALVENZipEntry> entries;
  std::set<std::vector<std::string>> seen;
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(archive, index, 0);
    if (!rawName) refuse(Kind::damaged, "#" + std::to_string(i), "name unreadable");
    TALVENZipEntry entry{index, rawName, {}, false, 0};
    if (entry.name.empty()) continue;
    if (entry.name.front() == '/') refuse(Kind::unsafe, entry.name, "absolut");

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // The upper 16 bits hold a Unix file mode only for entries made on Unix, hence the test of the
    // system first.
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
      refuse(Kind::unsafe, entry.name, "Link");

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
      refuse(Kind::damaged, entry.name, "size unreadable");
    entry.size = stat.size;
    entry.parts = pathParts(entry.name);
    entry.directory = entry.name.back() == '/';
    if (entry.parts.empty()) continue;
    // "a.json" and "./a.json" name one path: the second would replace the
    // first when unpacked, while a reader by name would see the first.
    if (!seen.insert(entry.parts).second) refuse(Kind::unsafe, entry.name, "doppelt");
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string readZipEntry(zip* archive, const TALVENZipEntry& entry, uint64_t maxBytes) {
  using Kind = TALVENZipRefusal::Kind;
  if (entry.size > maxBytes) throw std::length_error(entry.name + ": larger than " + std::to_string(maxBytes) + " bytes");
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen_index(archive, entry.index, 0), zip_fclose);
  if (!file) refuse(Kind::damaged, entry.name, zip_strerror(archive));
  std::string bytes;
  // The limit check above bounds this reservation, which would otherwise follow whatever size the
  // archive declares.
  bytes.reserve(static_cast<size_t>(entry.size));
  std::array<char, 65536> chunk;
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
    if (n < 0) refuse(Kind::damaged, entry.name, zip_file_strerror(file.get()));
    if (n == 0) break;
    // An entry that inflates beyond its declared size is damaged; stop before it costs more.
    if (static_cast<uint64_t>(n) > entry.size - bytes.size()) refuse(Kind::damaged, entry.name, "longer than declared");
    // The check above keeps bytes.size() at or below entry.size, so its subtraction cannot wrap.
    // With 10 bytes declared and 8 read, a block of 3 is refused because only 2 remain.
    bytes.append(chunk.data(), static_cast<size_t>(n));
  }
  if (bytes.size() != entry.size) refuse(Kind::damaged, entry.name, "entry is truncated");
  return bytes;
}
