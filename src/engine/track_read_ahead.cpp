#include "engine/track_read_ahead.h"

#include "core/tlv_container.h"
#include "engine/engine.h"

#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct ReadAhead {
  fs::path folder;
  TALVENFolderStamp stamp;
  std::future<std::vector<TALVENTrackAudio>> audio;
};

std::mutex readAheadMutex;
std::optional<ReadAhead> current;  // guarded by readAheadMutex

std::optional<ReadAhead> takeCurrent() {
  const std::scoped_lock lock(readAheadMutex);
  std::optional<ReadAhead> taken = std::move(current);
  current.reset();
  return taken;
}

std::vector<TALVENTrackAudio> readFolderTracks(const fs::path& folder) {
  std::vector<TALVENTrackAudio> audio;
  // Whatever fails here fails again when the package is opened and loaded,
  // which reports it in its place; the read-ahead only leaves that track out.
  try {
    const TALVENPackageDocuments documents = readPackageFolderDocuments(folder);
    audio = openTracksAudio(documents.spatial.tracks, folder.string());
    readTracksAudio(audio);
  } catch (...) {
    audio.clear();
  }
  return audio;
}

}  // namespace

void startTrackReadAhead(const fs::path& folder, TALVENFolderStamp stamp) {
  dropTrackReadAhead();
  std::future<std::vector<TALVENTrackAudio>> audio;
  try {
    audio = std::async(std::launch::async, readFolderTracks, folder);
  } catch (const std::system_error&) {
    return;  // no thread to spare: the open reads the tracks itself
  }
  ReadAhead next{folder.lexically_normal(), std::move(stamp), std::move(audio)};
  const std::scoped_lock lock(readAheadMutex);
  current = std::move(next);
}

TALVENReadAheadAudio takeTrackReadAhead(const fs::path& folder) {
  std::optional<ReadAhead> readAhead = takeCurrent();
  if (!readAhead) return {};
  std::vector<TALVENTrackAudio> audio = readAhead->audio.get();
  // A file changed after the packing began may have been read half old, half new.
  if (folder.empty() || readAhead->folder != folder.lexically_normal() || stampFolder(folder) != readAhead->stamp)
    return {};
  TALVENReadAheadAudio buffers;
  for (TALVENTrackAudio& track : audio)
    if (track.buffer) buffers.emplace(track.file.path, std::move(track.buffer));
  return buffers;
}

void dropTrackReadAhead() {
  std::optional<ReadAhead> readAhead = takeCurrent();
  if (readAhead) readAhead->audio.wait();
}
