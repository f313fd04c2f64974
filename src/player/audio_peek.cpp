#include "player/audio_peek.h"

#include "core/package_metadata.h"
#include "core/utf8_text.h"
#include "core/wav_chunks.h"
#include "platform/audio_file.h"
#include "player/video_audio.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace {

// Every path peeked so far, behind its own lock. The lock guards only the map:
// probes run outside it, so a slow file never holds up the others.
struct AudioPeekCache {
  std::mutex lock;
  std::map<std::string, TALVENAudioPeek> peeks;
};

AudioPeekCache& audioPeekCache() {
  static AudioPeekCache cache;
  return cache;
}

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

TALVENAudioPeek probe(const std::string& path) {
  TALVENAudioPeek peek;
  const std::string extension = lowerExtension(path);
  if (extension == "wav" || extension == "bwf") {
    if (const auto chunks = readWavChunks(path)) {
      peek.channels = static_cast<int>(std::clamp<int64_t>(chunks->channelCount, 0, INT32_MAX));
      peek.sampleRate = static_cast<int>(std::clamp<int64_t>(chunks->sampleRate, 0, INT32_MAX));
      peek.bitDepth = static_cast<int>(std::clamp<int64_t>(chunks->bitDepth, 0, INT32_MAX));
      peek.isADM = chunks->axml.has_value();
      if (chunks->bext) {
        peek.descr = bextText(*chunks->bext, 0, 256);
        peek.originator = bextText(*chunks->bext, 256, 32);
      }
      return peek;
    }
  } else if (extension == "mp4" || extension == "mov" || extension == "m4v") {
    peek.channels = videoAudioChannelCount(path);
    return peek;
  }
  // Any other file, and a "wav"/"bwf" whose chunks cannot be scanned.
  if (const auto reader = AudioFileReader::open(path)) {
    peek.channels = reader->channelCount();
    peek.sampleRate = static_cast<int>(reader->sampleRate());
  }
  return peek;
}

}  // namespace

std::string bextText(const std::vector<uint8_t>& bext, size_t offset, size_t length) {
  if (offset > bext.size() || bext.size() - offset < length) return {};
  const uint8_t* bytes = bext.data() + offset;
  std::string text;
  if (isValidUTF8(std::string_view(reinterpret_cast<const char*>(bytes), length))) {
    text.assign(reinterpret_cast<const char*>(bytes), length);
  } else {
    // Latin-1: every byte is the code point of its value.
    for (size_t i = 0; i < length; ++i) {
      const uint8_t b = bytes[i];
      if (b < 0x80) {
        text.push_back(static_cast<char>(b));
      } else {
        text.push_back(static_cast<char>(0xC0 | (b >> 6)));
        text.push_back(static_cast<char>(0x80 | (b & 0x3F)));
      }
    }
  }
  std::erase(text, '\0');
  return std::string(trimUnicodeSpace(text));
}

std::optional<TALVENAudioPeek> cachedAudioPeek(const std::string& path) {
  AudioPeekCache& cache = audioPeekCache();
  std::lock_guard hold(cache.lock);
  const auto found = cache.peeks.find(path);
  if (found == cache.peeks.end()) return std::nullopt;
  return found->second;
}

TALVENAudioPeek peekAudio(const std::string& path) {
  if (auto cached = cachedAudioPeek(path)) return *cached;
  TALVENAudioPeek peek = probe(path);
  AudioPeekCache& cache = audioPeekCache();
  std::lock_guard hold(cache.lock);
  // Two threads peeking one new file both probe it; the later store wins, with an equal result.
  cache.peeks[path] = peek;
  return peek;
}
