/*
 * Extends finished WAV files in place by one chunk and repeats that for each output of a source.
 * passBextThrough reads the source's chunks once and gives the same payload to appendBextChunk for
 * each file; failures travel back as localized text, with empty text meaning success. The append
 * writes the new tail first and the size field in the header second. Once writing has begun, a
 * failure goes through restore, which relies on the length and size bytes saved beforehand.
 */
#include "export/bext_pass_through.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/wav_chunks.h"
#include "formats/render/riff.h"
#include "platform/posix_io.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

std::string metaFailed() { return talvenLocalized(QString::fromLatin1(kTransformMetaFailed)).toStdString(); }

// Puts the file back as it was before the append: its old length and size field.
void restore(int fd, off_t length, const uint8_t (&sizeField)[4]) {
  (void)ftruncate(fd, length);
  (void)pwrite(fd, sizeField, 4, 4);
}

// The path's extension comes with its dot, so that is cut off: "Take.WAV" gives "wav". The
// unsigned char parameter matters because tolower is undefined for negative values.
std::string lowerExtension(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext;
}

}  // namespace

std::string appendBextChunk(const std::string& path, std::span<const uint8_t> payload) {
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (!fd.valid()) return metaFailed();
  uint8_t header[8];
  if (readAt(fd.get(), header, sizeof header, 0) != 8 || std::memcmp(header, "RIFF", 4) != 0) return metaFailed();
  uint8_t oldSize[4];
  std::memcpy(oldSize, header + 4, 4);
  // Seeking to the end gives the old length and also leaves the file position there, which is
  // where writeAll puts the tail.
  const off_t before = lseek(fd.get(), 0, SEEK_END);
  if (before < 0) return metaFailed();

  TALVENBytes tail;
  if (before % 2 != 0) tail.push_back(0);
  appendBytes(tail, riffChunk("bext", payload));
  const uint64_t after = static_cast<uint64_t>(before) + tail.size();
  // The header read proved at least 8 bytes, so the subtraction cannot wrap. Refusing here, before
  // the first write, needs no restore. A 1001-byte file with a 610-byte chunk gets one pad byte,
  // ends at 1612 and states 1604.
  if (after - 8 > 0xFFFFFFFFull) return metaFailed();

  const auto newSize = le32(static_cast<uint32_t>(after - 8));
  if (!writeAll(fd.get(), tail.data(), tail.size()) || pwrite(fd.get(), newSize.data(), 4, 4) != 4) {
    restore(fd.get(), before, oldSize);
    return metaFailed();
  }
  // Flushing while the descriptor is still open lets a late write error be undone through that
  // same descriptor.
  if (fsync(fd.get()) != 0) {
    restore(fd.get(), before, oldSize);
    return metaFailed();
  }
  // After a failed close the descriptor can no longer be used, so the undo opens the file again by
  // its path.
  if (!fd.close()) {
    const UniqueFd again(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (again.valid()) restore(again.get(), before, oldSize);
    return metaFailed();
  }
  return {};
}

std::string passBextThrough(const std::string& source, const std::string& outputExtension,
                            const std::vector<std::string>& outputs, std::string note) {
  if (outputExtension != "wav") {
    if (note.empty()) note = talvenLocalized(QString::fromLatin1(kTransformNoteNoMeta)).toStdString();
    return note;
  }
  const std::string ext = lowerExtension(source);
  if (ext != "wav" && ext != "bwf" && ext != "bw64") return note;
  const std::optional<TALVENWavChunks> chunks = readWavChunks(source);
  if (!chunks || !chunks->bext) return note;
  for (const std::string& output : outputs) {
    const std::string failure = appendBextChunk(output, *chunks->bext);
    // A failure does not end the loop: the remaining outputs still get their chunk, and the note
    // keeps the first text set.
    if (failure.empty()) continue;
    talvenLog(TALVENLogLevel::warning, "bext not carried into " + output);
    if (note.empty()) note = failure;
  }
  return note;
}
