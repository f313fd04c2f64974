#include "formats/render/scene_sources.h"

#include "formats/render/stated_frames.h"
#include "platform/audio_file.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// Whole frames of a time: truncated toward zero; 0 for a time that is not a
// number, and held inside the range a frame count can take.
int64_t framesOf(double seconds, int sampleRate) {
  const double frames = seconds * sampleRate;
  if (std::isnan(frames)) return 0;
  return static_cast<int64_t>(std::clamp(frames, -9.0e18, 9.0e18));
}

}  // namespace

struct TALVENSceneSources::Reader {
  std::string path;
  std::unique_ptr<AudioFileReader> file;
  int64_t start = 0;  // output frame of the clip's first frame
  int64_t trim = 0;   // file frames skipped before the clip
  int64_t clip = 0;   // clip frames
  int64_t stated = 0;  // frames the file's header states (at least its readable length)
  std::vector<std::vector<float>> planes;
  std::vector<float*> pointers;
  // The block last read: samples for block frames [first, first + count), whose
  // first sample is clip frame `offset`.
  size_t first = 0, count = 0;
  int64_t offset = 0;
};

struct TALVENSceneSources::Entry {
  size_t reader = 0;
  int srcCh = -1;  // negative: silent
  TALVENAudioRef audio;  // for its fades
  bool fades = false;
  std::vector<float> faded;  // the channel with its fades, when it has any
};

TALVENSceneSources::~TALVENSceneSources() = default;

std::unique_ptr<TALVENSceneSources> TALVENSceneSources::open(const TALVENNeutralScene& scene,
                                                             const std::vector<TALVENADMChannelMap>& map,
                                                             int sampleRate, size_t maxBlockFrames,
                                                             std::string* unopened) {
  std::unique_ptr<TALVENSceneSources> sources(new TALVENSceneSources);
  sources->sampleRate_ = sampleRate;
  sources->entries_.resize(map.size());
  sources->spans_.resize(map.size());
  // One reader per file and clip timing: elements sharing both share the reads.
  std::map<std::tuple<std::string, int64_t, int64_t, double>, size_t> readerOf;
  for (size_t i = 0; i < map.size(); ++i) {
    if (map[i].srcCh < 0) continue;
    const TALVENNeutralElement& element = scene.elements[static_cast<size_t>(map[i].elementIndex)];
    const TALVENAudioRef& audio = element.audio;
    const auto slot = static_cast<size_t>(map[i].slotInElement);
    const std::string& path = slot < audio.fileURLs.size() ? audio.fileURLs[slot] : audio.fileURL;
    const int64_t start = framesOf(audio.startOffset, sampleRate);
    const int64_t trim = framesOf(audio.trimStart, sampleRate);
    const double clipLen = audio.clipLen > 0 ? audio.clipLen : 0;
    const auto key = std::make_tuple(path, start, trim, clipLen);
    auto found = readerOf.find(key);
    if (found == readerOf.end()) {
      auto reader = std::make_unique<Reader>();
      reader->path = path;
      reader->file = AudioFileReader::open(path);
      if (!reader->file) {
        if (unopened) *unopened = path;
        return nullptr;
      }
      const int64_t length = reader->file->length();
      reader->stated = std::max(length, statedWaveFrames(path).value_or(length));
      reader->start = start;
      reader->trim = trim;
      reader->clip = clipLen > 0 ? framesOf(clipLen, sampleRate) : std::max<int64_t>(0, reader->stated - trim);
      const auto channels = static_cast<size_t>(reader->file->channelCount());
      reader->planes.assign(channels, std::vector<float>(maxBlockFrames));
      for (auto& plane : reader->planes) reader->pointers.push_back(plane.data());
      found = readerOf.emplace(key, sources->readers_.size()).first;
      sources->readers_.push_back(std::move(reader));
    }
    Entry& entry = sources->entries_[i];
    entry.reader = found->second;
    if (map[i].srcCh < sources->readers_[entry.reader]->file->channelCount()) entry.srcCh = map[i].srcCh;
    entry.audio = audio;
    entry.fades = audio.fadeIn * sampleRate >= 1 || audio.fadeOut * sampleRate >= 1;
    if (entry.fades) entry.faded.resize(maxBlockFrames);
  }
  return sources;
}

bool TALVENSceneSources::read(int64_t pos, size_t frames) {
  const int64_t end = pos + static_cast<int64_t>(frames);
  for (auto& reader : readers_) {
    reader->count = 0;
    AudioFileReader& file = *reader->file;
    const int64_t length = file.length();
    int64_t a = std::max(reader->start, pos);
    const int64_t b = std::min(reader->start + reader->clip, end);
    // A clip that begins before the file (a negative trim) is silent until the file starts.
    if (reader->trim + (a - reader->start) < 0) a = reader->start - reader->trim;
    if (a >= b) continue;
    const int64_t readPos = reader->trim + (a - reader->start);
    failedFile_ = reader->path;
    // Frames the header promises but the file lacks are damage, not silence.
    if (readPos + (b - a) > length && reader->stated > length) return false;
    if (readPos >= length) continue;
    const int64_t count = std::min(length - readPos, b - a);
    if (file.position() != readPos && !file.seek(readPos)) return false;
    // The file states `length` frames: a read that ends earlier is a damaged file, not silence.
    for (int64_t got = 0; got < count;) {
      for (size_t c = 0; c < reader->pointers.size(); ++c) reader->pointers[c] = reader->planes[c].data() + got;
      const int64_t n = file.read(reader->pointers.data(), count - got);
      if (n <= 0) return false;
      got += n;
    }
    failedFile_.clear();
    reader->first = static_cast<size_t>(a - pos);
    reader->count = static_cast<size_t>(count);
    reader->offset = a - reader->start;
    framesRead_ += static_cast<uint64_t>(count) * reader->planes.size();
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& entry = entries_[i];
    spans_[i] = {};
    if (entry.srcCh < 0) continue;
    const Reader& reader = *readers_[entry.reader];
    if (reader.count == 0) continue;
    const float* samples = reader.planes[static_cast<size_t>(entry.srcCh)].data();
    if (entry.fades) {
      std::copy_n(samples, reader.count, entry.faded.begin());
      entry.audio.applyFades(std::span<float>(entry.faded.data(), reader.count), reader.offset, reader.clip,
                             sampleRate_);
      samples = entry.faded.data();
    }
    spans_[i] = {reader.first, reader.count, samples};
  }
  return true;
}
