#include "tools/filetools/dupe_scan.h"

#include "analysis/fnv1a.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/audio_file.h"
#include "platform/cpu_cores.h"
#include "platform/dispatch.h"

#include <QUuid>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kHashBlockFrames = 65'536;
constexpr int64_t kCollectReportEvery = 200;
// FNV-1a waits for each byte's multiply before the next, so one file's chain
// alone takes about two and a half times as long as decoding it, while the
// chains of files side by side on one core keep several multiplies in flight:
// two take as long as one, four little more. A lane hashes two files at once:
// on a busy machine, where a process gets far fewer cores than it starts
// threads, that halves the hashing's CPU time and still leaves lanes enough to
// take the cores it gets (four a lane halve it again, but on three lanes for
// twelve files the scan took longer). At most sixteen files are open at once,
// each holding a block of all its channels twice.
constexpr size_t kFilesSideBySide = 2;
constexpr size_t kFilesAtOnce = 16;

bool isDupeAudioName(const fs::path& path) {
  std::string extension = path.extension().string();
  if (extension.size() < 2) return false;  // none, or a bare dot
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return std::ranges::find(dupeAudioExtensions, extension) != std::end(dupeAudioExtensions);
}

void reportScan(const ToolProgress& progress, const QString& text, double fraction) {
  if (progress) progress(text, fraction);
}

std::string newID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace

int64_t wastedBytes(const TLVDupeGroup& group) {
  if (group.files.size() < 2) return 0;
  int64_t sum = 0, largest = group.files.front().bytes;
  for (const TLVDupeFile& file : group.files) {
    sum += file.bytes;
    largest = std::max(largest, file.bytes);
  }
  return sum - largest;
}

std::vector<std::string> collectAudioFiles(const std::string& root, const std::function<void(int64_t)>& counted) {
  std::vector<std::string> files;
  // Depth first, each folder's entries in name order, so a scan sees its files
  // in the same order every time. Folders behind links are never entered.
  std::vector<fs::path> folders{fs::path(root)};
  while (!folders.empty()) {
    const fs::path folder = std::move(folders.back());
    folders.pop_back();
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (!it->path().filename().string().starts_with('.')) entries.push_back(*it);
    std::ranges::sort(entries, [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    std::vector<fs::path> below;
    for (const fs::directory_entry& entry : entries) {
      const fs::file_status status = entry.symlink_status(error);
      if (error) continue;
      if (fs::is_directory(status)) {
        below.push_back(entry.path());
        continue;
      }
      if (!fs::is_regular_file(status) || !isDupeAudioName(entry.path())) continue;
      files.push_back(entry.path().string());
      if (counted && int64_t(files.size()) % kCollectReportEvery == 0) counted(int64_t(files.size()));
    }
    // Popped from the back: the first subfolder is walked next.
    folders.insert(folders.end(), below.rbegin(), below.rend());
  }
  return files;
}

namespace {

// A word whose bytes lie in memory least significant first, the order the
// hash takes them in.
uint32_t littleEndian(uint32_t word) {
  if constexpr (std::endian::native == std::endian::big) return __builtin_bswap32(word);
  return word;
}

// One file being hashed: its reader, the block it last read (planar, then frame
// by frame as the hash takes it) and its hash so far.
struct HashStream {
  std::unique_ptr<AudioFileReader> reader;
  std::vector<float> buffer;
  std::vector<float*> planes;
  std::vector<uint32_t> words;  // the block's samples as bit patterns, frame by frame, least significant byte first
  FNV1a64 hash;
  int64_t total = 0;
  bool reading = false;
  bool failed = false;
};

const uint8_t* bytesOf(const HashStream& stream) { return reinterpret_cast<const uint8_t*>(stream.words.data()); }

// Feeds each stream its bytes, M chains side by side in registers of their
// own (an array of them would go through memory at every step, and the
// chains would wait on one another); the part beyond the shortest block goes
// on one stream at a time.
template <size_t M>
void addSideBySide(HashStream* const* streams) {
  static_assert(M >= 1 && M <= 4);
  size_t common = streams[0]->words.size();
  for (size_t k = 1; k < M; ++k) common = std::min(common, streams[k]->words.size());
  common *= sizeof(uint32_t);
  const auto stream = [&](size_t k) -> HashStream& { return *streams[k < M ? k : 0]; };
  const uint8_t *b0 = bytesOf(stream(0)), *b1 = bytesOf(stream(1)), *b2 = bytesOf(stream(2)), *b3 = bytesOf(stream(3));
  uint64_t h0 = stream(0).hash.value, h1 = stream(1).hash.value, h2 = stream(2).hash.value, h3 = stream(3).hash.value;
  constexpr uint64_t prime = FNV1a64::kPrime;
  for (size_t i = 0; i < common; ++i) {
    h0 = (h0 ^ b0[i]) * prime;
    if constexpr (M > 1) h1 = (h1 ^ b1[i]) * prime;
    if constexpr (M > 2) h2 = (h2 ^ b2[i]) * prime;
    if constexpr (M > 3) h3 = (h3 ^ b3[i]) * prime;
  }
  const uint64_t hashes[4] = {h0, h1, h2, h3};
  for (size_t k = 0; k < M; ++k) {
    HashStream& s = *streams[k];
    s.hash.value = hashes[k];
    s.hash.add(std::span(bytesOf(s) + common, s.words.size() * sizeof(uint32_t) - common));
  }
}

}  // namespace

std::vector<std::optional<TLVAudioHash>> audioContentHashes(const std::vector<std::string>& paths) {
  std::vector<HashStream> streams(paths.size());
  for (size_t s = 0; s < paths.size(); ++s) {
    HashStream& stream = streams[s];
    stream.reader = AudioFileReader::open(paths[s]);
    const AudioFileReader* reader = stream.reader.get();
    if (!reader || !(reader->sampleRate() > 0) || reader->channelCount() < 1 || reader->length() < 1) {
      stream.failed = true;
      continue;
    }
    const auto channels = size_t(reader->channelCount());
    stream.buffer.resize(channels * size_t(kHashBlockFrames));
    stream.planes.resize(channels);
    for (size_t c = 0; c < channels; ++c) stream.planes[c] = stream.buffer.data() + c * size_t(kHashBlockFrames);
    stream.words.reserve(stream.buffer.size());
    stream.reading = true;
  }

  for (;;) {
    std::vector<HashStream*> fed;
    for (HashStream& stream : streams) {
      if (!stream.reading) continue;
      const int64_t got = stream.reader->read(stream.planes.data(), kHashBlockFrames);
      // A file that cannot be read to its stated length has no hash: a partial
      // one would group every same-size file cut short at the same place.
      if (got < 0) stream.failed = true;
      if (got <= 0 || got < kHashBlockFrames) stream.reading = false;
      if (got <= 0) continue;
      const size_t channels = stream.planes.size();
      stream.words.resize(size_t(got) * channels);
      for (size_t c = 0; c < channels; ++c)
        for (size_t f = 0; f < size_t(got); ++f)
          stream.words[f * channels + c] = littleEndian(std::bit_cast<uint32_t>(stream.planes[c][f]));
      stream.total += got;
      fed.push_back(&stream);
    }
    if (fed.empty()) break;
    for (size_t k = 0; k < fed.size(); k += 4) {
      HashStream* const* group = fed.data() + k;
      switch (std::min<size_t>(fed.size() - k, 4)) {
        case 4: addSideBySide<4>(group); break;
        case 3: addSideBySide<3>(group); break;
        case 2: addSideBySide<2>(group); break;
        default: addSideBySide<1>(group); break;
      }
    }
  }

  std::vector<std::optional<TLVAudioHash>> results(paths.size());
  for (size_t s = 0; s < paths.size(); ++s) {
    const HashStream& stream = streams[s];
    if (stream.failed || stream.total != stream.reader->length()) continue;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(stream.hash.value));
    const AudioFileReader& reader = *stream.reader;
    results[s] = TLVAudioHash{text, double(reader.length()) / reader.sampleRate(), reader.sampleRate(),
                              int64_t(reader.channelCount())};
  }
  return results;
}

std::optional<TLVAudioHash> audioContentHash(const std::string& path) { return audioContentHashes({path}).front(); }

std::optional<TLVFileStamp> dupeFileStamp(const std::string& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  const auto since = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
  return TLVFileStamp{int64_t(info.st_size),
                      std::chrono::system_clock::time_point(
                          std::chrono::duration_cast<std::chrono::system_clock::duration>(since))};
}

std::vector<TLVDupeGroup> scanDuplicates(const std::vector<std::string>& roots, double minSeconds,
                                         const ToolProgress& progress) {
  reportScan(progress, talvenLocalized(QStringLiteral("du_p_collect")), 0.02);
  std::vector<std::string> files;
  {
    std::unordered_set<std::string> seen;
    for (const std::string& root : roots) {
      const auto counted = [&progress](int64_t count) {
        reportScan(progress, talvenLocalizedFormat(QStringLiteral("du_p_collect_n"), {qint64(count)}), 0.02);
      };
      for (std::string& file : collectAudioFiles(root, progress ? counted : std::function<void(int64_t)>{}))
        if (seen.insert(file).second) files.push_back(std::move(file));
    }
  }
  talvenLog(TALVENLogLevel::info,
            "Dupes: " + std::to_string(files.size()) + " Audiodateien in " + std::to_string(roots.size()) + " Wurzeln");
  if (files.size() < 2) return {};

  reportScan(progress, talvenLocalized(QStringLiteral("du_p_size")), 0.1);
  // Only files that share their exact size with another can hold the same audio
  // in the same container: nothing else is decoded.
  std::map<int64_t, std::vector<std::string>> bySize;
  for (const std::string& file : files) {
    const auto stamp = dupeFileStamp(file);
    if (stamp && stamp->bytes >= 1) bySize[stamp->bytes].push_back(file);
  }
  std::vector<std::string> candidates;
  for (auto& [size, bucket] : bySize)
    if (bucket.size() >= 2) candidates.insert(candidates.end(), bucket.begin(), bucket.end());
  talvenLog(TALVENLogLevel::info, "Dupes: " + std::to_string(candidates.size()) + " Kandidaten nach Groessenvergleich");
  if (candidates.empty()) return {};

  const size_t n = candidates.size();
  struct Hashed {
    std::optional<TLVAudioHash> audio;
    std::optional<TLVFileStamp> stamp;
  };
  std::vector<Hashed> hashed(n);
  {
    // Lanes take the candidates in order, a few at a time to hash side by
    // side, each announced as it is taken.
    const size_t lanes = std::min({(n + kFilesSideBySide - 1) / kFilesSideBySide,
                                   static_cast<size_t>(usableProcessorCount()), kFilesAtOnce / kFilesSideBySide});
    const size_t perTake = std::clamp<size_t>((n + lanes - 1) / lanes, 1, kFilesSideBySide);
    std::mutex taking;
    size_t next = 0;
    concurrentPerform(lanes, [&](size_t) {
      for (;;) {
        size_t first = 0, count = 0;
        {
          const std::lock_guard lock(taking);
          if (next == n) return;
          first = next;
          count = std::min(perTake, n - next);
          next += count;
          for (size_t i = first; i < first + count; ++i)
            reportScan(progress, talvenLocalizedFormat(QStringLiteral("du_p_hash"), {qint64(i + 1), qint64(n)}),
                       0.1 + 0.85 * double(i) / double(n));
        }
        auto audio = audioContentHashes(std::vector<std::string>(candidates.begin() + ptrdiff_t(first),
                                                                 candidates.begin() + ptrdiff_t(first + count)));
        for (size_t k = 0; k < count; ++k) {
          hashed[first + k].audio = std::move(audio[k]);
          if (hashed[first + k].audio) hashed[first + k].stamp = dupeFileStamp(candidates[first + k]);
        }
      }
    });
  }

  // Equal samples with another channel count are other audio (mono 2N frames
  // against stereo N frames of the same floats): the count is part of the key.
  std::map<std::pair<std::string, int64_t>, std::vector<TLVDupeFile>> byAudio;
  std::vector<std::pair<std::string, int64_t>> keysInOrder;
  for (size_t i = 0; i < n; ++i) {
    const std::string& path = candidates[i];
    const auto& audio = hashed[i].audio;
    if (!audio) continue;
    if (minSeconds > 0 && audio->seconds < minSeconds) continue;
    TLVDupeFile file;
    file.id = newID();
    file.url = path;
    file.name = fs::path(path).filename().string();
    file.seconds = audio->seconds;
    file.rate = audio->rate;
    file.channels = audio->channels;
    const auto& stamp = hashed[i].stamp;
    file.bytes = stamp ? stamp->bytes : 0;
    file.modified = stamp ? stamp->modified : std::chrono::system_clock::now();
    file.keep = true;
    auto key = std::make_pair(audio->hash, audio->channels);
    auto& list = byAudio[key];
    if (list.empty()) keysInOrder.push_back(std::move(key));
    list.push_back(std::move(file));
  }

  std::vector<TLVDupeGroup> groups;
  for (const auto& key : keysInOrder) {
    std::vector<TLVDupeFile>& list = byAudio[key];
    if (list.size() < 2) continue;
    TLVDupeGroup group;
    group.id = newID();
    group.audioHash = key.first;
    group.seconds = list.front().seconds;
    std::ranges::stable_sort(list, {}, &TLVDupeFile::modified);
    for (size_t f = 0; f < list.size(); ++f) list[f].keep = f == 0;
    group.files = std::move(list);
    groups.push_back(std::move(group));
  }
  std::ranges::stable_sort(groups, std::greater<>{}, [](const TLVDupeGroup& g) { return wastedBytes(g); });

  int64_t wasted = 0;
  for (const TLVDupeGroup& group : groups) wasted += wastedBytes(group);
  talvenLog(TALVENLogLevel::info, "Dupes: " + std::to_string(groups.size()) + " Gruppen · " +
                                      std::to_string(wasted / 1'048'576) + " MB doppelt");
  reportScan(progress, QString(), 1.0);
  return groups;
}
