#include "core/wav_chunks.h"

#include "core/log.h"
#include "core/number_text.h"
#include "platform/posix_io.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return static_cast<uint32_t>(le16(p)) | static_cast<uint32_t>(le16(p + 2)) << 16; }
uint64_t le64(const uint8_t* p) { return static_cast<uint64_t>(le32(p)) | static_cast<uint64_t>(le32(p + 4)) << 32; }

void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void putLe64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Four bytes as ASCII text; the fallback when any byte is not ASCII.
std::string fourcc(const uint8_t* p, std::string_view fallback) {
  if (std::any_of(p, p + 4, [](uint8_t b) { return b >= 0x80; })) return std::string(fallback);
  return std::string(reinterpret_cast<const char*>(p), 4);
}

bool isWaveId(const std::string& id) { return id == "RIFF" || id == "RF64" || id == "BW64"; }

// Eight zero bytes where a chunk header belongs: the silence of audio whose
// length the header does not state, not a chunk. Stepping through it eight
// bytes at a time would read a whole recording header by header.
bool isZeroHeader(const std::array<uint8_t, 8>& header) {
  return std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0; });
}

std::string fileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

uint64_t fileSizeOf(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

constexpr uint32_t kSizeFromDs64 = 0xFFFFFFFFu;  // a 32-bit size field that defers to ds64
constexpr uint64_t kWavCopyBlock = 8 * 1024 * 1024;
// The largest bext, chna or axml payload read into memory (1 GiB).
constexpr uint64_t kMaxMetadataChunk = uint64_t{1} << 30;

}  // namespace

std::optional<TALVENWavChunks> readWavChunks(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) {
    talvenLog(TALVENLogLevel::error, "WavReader: kann Datei nicht öffnen: " + fileName(path));
    return std::nullopt;
  }
  // The headers of a usual file (fmt, bext, chna, a small axml, the data
  // header) all lie in its first block: read at once, a scan costs one read
  // instead of one per chunk. Anything past the block is read where it lies.
  std::array<uint8_t, 4096> head{};
  const int64_t headCount = readAt(fd.get(), head.data(), head.size(), 0);
  const auto readBytes = [&](void* out, uint64_t count, uint64_t at) -> int64_t {
    if (headCount >= 0 && at + count <= static_cast<uint64_t>(headCount)) {
      std::memcpy(out, head.data() + at, count);
      return static_cast<int64_t>(count);
    }
    return readAt(fd.get(), out, count, at);
  };
  if (headCount < 12) {
    talvenLog(TALVENLogLevel::error, "WavReader: Datei zu kurz");
    return std::nullopt;
  }
  const std::string id = fourcc(head.data(), "");
  const std::string form = fourcc(head.data() + 8, "");
  if (!isWaveId(id) || form != "WAVE") {
    talvenLog(TALVENLogLevel::error, "WavReader: kein WAVE (id=" + id + " form=" + form + ")");
    return std::nullopt;
  }

  TALVENWavChunks chunks;
  chunks.url = path;
  chunks.isRF64 = id != "RIFF";
  const uint64_t fileSize = fileSizeOf(fd.get());
  uint64_t ds64DataSize = 0;
  bool ds64Seen = false;
  uint64_t pos = 12;
  // Every size is checked against the bytes the file really holds before
  // anything is read or allocated: the file may be truncated or lie.
  while (fileSize >= pos + 8) {
    std::array<uint8_t, 8> header{};
    if (readBytes(header.data(), 8, pos) != 8 || isZeroHeader(header)) break;
    const std::string chunkId = fourcc(header.data(), "");
    const uint64_t body = pos + 8;
    const uint64_t size = (chunkId == "data" && chunks.isRF64) ? ds64DataSize : le32(header.data() + 4);
    const uint64_t present = std::min(size, fileSize - body);

    std::array<uint8_t, 16> fields{};
    if (chunkId == "ds64") {
      if (present >= 16 && readBytes(fields.data(), 16, body) == 16) {
        ds64DataSize = le64(fields.data() + 8);
        ds64Seen = true;
      }
    } else if (chunkId == "fmt ") {
      if (present >= 16 && readBytes(fields.data(), 16, body) == 16) {
        chunks.formatTag = le16(fields.data());
        chunks.channelCount = le16(fields.data() + 2);
        chunks.sampleRate = le32(fields.data() + 4);
        chunks.bitDepth = le16(fields.data() + 14);
      }
    } else if (chunkId == "data") {
      chunks.dataOffset = body;
      chunks.dataLength = present;
      // Without a ds64 before it, the end of RF64 audio is unknown: what follows cannot be found.
      if (chunks.isRF64 && !ds64Seen) break;
    } else if (chunkId == "bext" || chunkId == "chna" || chunkId == "axml") {
      std::optional<std::vector<uint8_t>> bytes;
      if (size > kMaxMetadataChunk) {
        // Read whole, a chunk this large would hold memory no caller can use.
        talvenLog(TALVENLogLevel::warning, "WavReader: " + chunkId + " mit " + std::to_string(size) +
                                               " Bytes zu groß, übergangen: " + fileName(path));
      } else if (present == size) {
        bytes.emplace(size);
        if (readBytes(bytes->data(), size, body) != static_cast<int64_t>(size)) bytes.reset();
      }
      (chunkId == "bext" ? chunks.bext : chunkId == "chna" ? chunks.chna : chunks.axml) = std::move(bytes);
    }
    if (present < size) break;  // nothing after a chunk that runs past the end can be found
    pos = body + size + (size & 1);
  }

  const int64_t bytesPerFrame = chunks.channelCount * (chunks.bitDepth / 8);
  const double seconds = (bytesPerFrame < 1 || chunks.sampleRate < 1)
                             ? 0.0
                             : static_cast<double>(chunks.dataLength) / static_cast<double>(bytesPerFrame) /
                                   static_cast<double>(chunks.sampleRate);
  talvenLog(TALVENLogLevel::info, "WavReader: " + std::to_string(chunks.channelCount) + "ch " +
                                      std::to_string(chunks.sampleRate) + "Hz " + std::to_string(chunks.bitDepth) +
                                      "bit" + " RF64=" + (chunks.isRF64 ? "true" : "false") +
                                      " ADM=" + (chunks.axml ? "ja" : "nein") + " " + formatC("%.1f", seconds) + "s");
  return chunks;
}

std::optional<TALVENWavLayout> readWavLayout(int fd) {
  std::array<uint8_t, 12> head{};
  if (readAt(fd, head.data(), head.size(), 0) != 12) return std::nullopt;
  TALVENWavLayout layout;
  layout.formId = fourcc(head.data(), "");
  if (!isWaveId(layout.formId) || fourcc(head.data() + 8, "") != "WAVE") return std::nullopt;
  const bool rf64 = layout.formId != "RIFF";

  layout.fileSize = fileSizeOf(fd);
  const uint64_t fileSize = layout.fileSize;
  uint64_t ds64DataSize = 0;
  bool ds64Seen = false;
  for (uint64_t pos = 12; fileSize >= 20;) {
    std::array<uint8_t, 8> header{};
    if (readAt(fd, header.data(), 8, pos) != 8 || isZeroHeader(header)) break;
    const std::string id = fourcc(header.data(), "????");
    const uint32_t size32 = le32(header.data() + 4);
    uint64_t size = size32;
    if (id == "ds64") {
      std::array<uint8_t, 64> body{};
      const uint64_t want = std::min<uint64_t>(size32, body.size());
      const int64_t got = readAt(fd, body.data(), want, pos + 8);
      if (got < 0 || static_cast<uint64_t>(got) < want) return std::nullopt;
      if (got >= 16) {
        ds64DataSize = le64(body.data() + 8);
        ds64Seen = true;
      }
    } else if (id == "data" && rf64 && size32 == kSizeFromDs64) {
      // A file the walk cannot follow to its end is not rewritten: the audio
      // of unknown length would be lost.
      if (!ds64Seen) return std::nullopt;
      size = ds64DataSize;
    }
    layout.chunks.push_back({std::string(reinterpret_cast<const char*>(header.data()), 4), pos + 8, size});
    // A size past the end of the file ends the walk (and keeps the arithmetic in range).
    if (size > fileSize) break;
    const uint64_t next = pos + 8 + size + (size & 1);
    if (fileSize < next + 8) break;
    pos = next;
  }
  return layout;
}

namespace {

bool copyRange(int from, int to, uint64_t offset, uint64_t size, std::vector<char>& buffer,
               const TALVENWavDataTransform* transform) {
  for (uint64_t done = 0; done < size;) {
    const uint64_t want = std::min<uint64_t>(size - done, buffer.size());
    const int64_t got = readAt(from, buffer.data(), want, offset + done);
    if (got <= 0 || (transform && static_cast<uint64_t>(got) != want)) return false;
    if (transform && !(*transform)(reinterpret_cast<uint8_t*>(buffer.data()), static_cast<size_t>(got))) return false;
    if (!writeAll(to, buffer.data(), static_cast<size_t>(got))) return false;
    done += static_cast<uint64_t>(got);
  }
  return true;
}

// Writes the kept chunks into the new file; false on any read or write error.
bool writeChunks(int source, int target, const std::string& formId, const std::vector<TALVENWavChunk>& kept,
                 const TALVENWavDataTransform* transform, size_t dataAlignment) {
  const bool rf64 = formId != "RIFF";
  uint64_t riffSize = 4;
  uint64_t largest = 0;
  for (const auto& chunk : kept) {
    riffSize += 8 + chunk.size + (chunk.size & 1);
    largest = std::max(largest, chunk.size);
  }
  std::array<uint8_t, 12> head{};
  std::memcpy(head.data(), formId.data(), 4);
  putLe32(head.data() + 4, !rf64 && riffSize < (uint64_t{1} << 32) ? static_cast<uint32_t>(riffSize) : kSizeFromDs64);
  std::memcpy(head.data() + 8, "WAVE", 4);
  if (!writeAll(target, head.data(), head.size())) return false;

  // Data blocks hold whole frames, so a transform never sees half a sample.
  const uint64_t align = std::max<size_t>(dataAlignment, 1);
  std::vector<char> buffer(static_cast<size_t>(std::clamp<uint64_t>(largest, align, kWavCopyBlock / align * align)));
  std::optional<uint64_t> ds64Body;
  uint64_t written = head.size();
  for (const auto& chunk : kept) {
    std::array<uint8_t, 8> header{};
    std::memcpy(header.data(), chunk.id.data(), 4);
    const bool deferred = (rf64 && chunk.id == "data") || chunk.size >= (uint64_t{1} << 32);
    putLe32(header.data() + 4, deferred ? kSizeFromDs64 : static_cast<uint32_t>(chunk.size));
    if (!writeAll(target, header.data(), header.size())) return false;
    if (chunk.id == "ds64" && chunk.size >= 8) ds64Body = written + 8;
    if (!copyRange(source, target, chunk.body, chunk.size, buffer, chunk.id == "data" ? transform : nullptr))
      return false;
    if ((chunk.size & 1) && !writeAll(target, "", 1)) return false;
    written += 8 + chunk.size + (chunk.size & 1);
  }
  if (rf64 && ds64Body) {
    std::array<uint8_t, 8> size{};
    putLe64(size.data(), riffSize);
    if (pwrite(target, size.data(), size.size(), static_cast<off_t>(*ds64Body)) != 8) return false;
  }
  return fsync(target) == 0;
}

bool hasChunk(const std::vector<TALVENWavChunk>& chunks, const char* id) {
  return std::any_of(chunks.begin(), chunks.end(), [&](const TALVENWavChunk& c) { return c.id == id; });
}

}  // namespace

bool rewriteWavFile(const std::string& path, const std::function<bool(const std::string& id)>& keep,
                    const TALVENWavDataTransform& transform, size_t dataAlignment, const char* logName) {
  UniqueFd source(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return false;
  const std::optional<TALVENWavLayout> layout = readWavLayout(source.get());
  if (!layout) return false;
  std::vector<TALVENWavChunk> kept;
  for (const TALVENWavChunk& chunk : layout->chunks) {
    if (!keep(chunk.id)) continue;
    // A kept chunk cut short by the end of the file cannot be copied whole.
    if (chunk.size > layout->fileSize - std::min(chunk.body, layout->fileSize)) return false;
    kept.push_back(chunk);
  }
  if (!hasChunk(kept, "fmt ") || !hasChunk(kept, "data")) return false;

  struct stat st {};
  if (fstat(source.get(), &st) != 0) return false;
  const std::string name = fileName(path);
  const std::string temporary = folderOf(path) + "/.strip_" + name;
  ::unlink(temporary.c_str());  // a leftover of an interrupted rewrite
  UniqueFd target(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
  if (!target.valid()) return false;

  // A late write error shows only when the copy is closed; then the original stays.
  const bool copied = writeChunks(source.get(), target.get(), layout->formId, kept, transform ? &transform : nullptr,
                                  dataAlignment) &&
                      target.close();
  source.close();
  if (!copied) {
    ::unlink(temporary.c_str());
    return false;
  }
  // One rename replaces the file: there is no moment without it.
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    talvenLog(TALVENLogLevel::error, std::string(logName) + ": Ersetzen fehlgeschlagen: " + std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool stripWavChunks(const std::string& path) {
  const std::string name = fileName(path);
  const size_t dot = name.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != "wav") return true;

  std::optional<TALVENWavLayout> layout;
  if (UniqueFd source(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); source.valid()) layout = readWavLayout(source.get());
  if (!layout || !hasChunk(layout->chunks, "fmt ") || !hasChunk(layout->chunks, "data")) return false;
  const auto kept = [](const std::string& id) { return id == "fmt " || id == "data" || id == "ds64"; };
  if (std::all_of(layout->chunks.begin(), layout->chunks.end(), [&](const TALVENWavChunk& c) { return kept(c.id); }))
    return true;
  if (!rewriteWavFile(path, kept, {}, 1, "WavStrip")) return false;
  talvenLog(TALVENLogLevel::info, "WavStrip: " + name + " auf fmt+data reduziert");
  return true;
}

bool wavDataCutShort(const std::string& path) {
  std::optional<TALVENWavLayout> layout;
  if (UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); file.valid()) layout = readWavLayout(file.get());
  if (!layout) return false;
  for (const TALVENWavChunk& chunk : layout->chunks)
    if (chunk.id == "data") return chunk.size != 0xFFFFFFFFu && chunk.body + chunk.size > layout->fileSize;
  return false;
}
