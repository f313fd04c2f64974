#include "import/iab/iab_extract.h"

#include "core/log.h"
#include "formats/render/riff.h"
#include "import/iab/iab_reader.h"
#include "platform/dispatch.h"
#include "platform/posix_io.h"
#include "platform/read_ahead.h"
#include "platform/write_behind.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Key {
  double time = 0;
  float x = 0, y = 0, z = 0, gain = 0;
};
// A long programme gathers millions of keys per object: kept in chunks, so
// that a list never moves what it holds as it grows.
using KeyList = std::deque<Key>;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr size_t kWavPieceBytes = size_t{1} << 18;
// How far the stream is read ahead of the frame being taken apart: about
// 80 frames of 128 objects, little beside the page cache a long stream passes through.
constexpr uint64_t kReadAheadBytes = uint64_t{64} << 20;
// Pieces waiting to be written at most (32 MiB): a file's pieces come every
// 40-odd frames, all files' at once.
constexpr size_t kPiecesInFlight = 128;

// A frame's element is a few kilobytes: each file gathers its samples as WAV
// bytes and writes them in large pieces.
struct Writer {
  UniqueFd file;
  std::vector<uint8_t> pending;
  uint32_t samples = 0;
  bool full = false;
};

// Frames per second of a frame-rate code: 25, 30, 48, 50, 60 for codes 1 to 5,
// 24 for 0 and every other code (23.976 and the high rates included).
int framesPerSecond(uint32_t code) {
  switch (code) {
    case 1: return 25;
    case 2: return 30;
    case 3: return 48;
    case 4: return 50;
    case 5: return 60;
    default: return 24;
  }
}

TALVENBytes wavHeader(uint32_t sampleRate) {
  TALVENBytes out;
  appendText(out, "RIFF");
  appendBytes(out, le32(0));
  appendText(out, "WAVEfmt ");
  appendBytes(out, le32(16));
  appendBytes(out, le16(1));
  appendBytes(out, le16(1));
  appendBytes(out, le32(sampleRate));
  appendBytes(out, le32(sampleRate * 3));
  appendBytes(out, le16(3));
  appendBytes(out, le16(24));
  appendText(out, "data");
  appendBytes(out, le32(0));
  return out;
}

std::string wavName(int32_t id) { return "obj_" + std::to_string(id) + ".wav"; }

// Appends the element's samples as 24-bit little-endian values, up to the
// file's size limit: 24-bit audio as it came, 16-bit audio widened.
void append(Writer& writer, int32_t id, const TALVENIABAudioPCM& audio, WriteBehind& writes) {
  if (writer.full) return;
  const size_t room = iabWavRoom(writer.samples);
  size_t count = audio.sampleCount();
  if (count > room) {
    count = room;
    writer.full = true;
    talvenLog(TALVENLogLevel::warning, "IAB: " + wavName(id) + " erreicht die Größengrenze, weitere Samples verworfen");
  }
  const size_t at = writer.pending.size();
  if (audio.bytesPerSample == 3) {
    writer.pending.insert(writer.pending.end(), audio.data.begin(),
                          audio.data.begin() + static_cast<std::ptrdiff_t>(count * 3));
  } else {
    writer.pending.resize(at + count * 3);
    uint8_t* bytes = writer.pending.data() + at;
    for (size_t i = 0; i < count; ++i) {
      bytes[3 * i] = 0;
      bytes[3 * i + 1] = audio.data[2 * i];
      bytes[3 * i + 2] = audio.data[2 * i + 1];
    }
  }
  if (writer.pending.size() >= kWavPieceBytes)
    writes.write(writer.file.get(), std::exchange(writer.pending, writes.buffer()));
  writer.samples += static_cast<uint32_t>(count);
}

// The last samples and both size fields, then the file closed (after every
// queued piece is written); false when a regular file did not get all of it.
// Only a regular file is audio to the import, which passes anything else over.
bool finish(Writer& writer) {
  if (!writer.file.valid()) return true;
  const int fd = writer.file.get();
  writeAll(fd, writer.pending.data(), writer.pending.size());
  writer.pending = {};
  const uint32_t data = writer.samples * 3;
  bool whole = true;
  struct stat file {};
  if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode))
    whole = static_cast<uint64_t>(file.st_size) == uint64_t{data} + 44 &&
            writeAllAt(fd, le32(data + 36).data(), 4, 4) && writeAllAt(fd, le32(data).data(), 4, 40);
  return writer.file.close() && whole;
}

// `value` with 4 or 5 decimals, the digits std::to_chars gives in fixed
// notation (printf's "%.Nf" in the C locale): the double's exact value
// rounded to the nearest, ties to even. A general conversion works out every
// digit of the exact value and cost a third of a long extraction; below 1e9
// the value times 10^N is the integer to print, and two fused multiply-adds
// tell exactly on which side of the halfway points the exact product lies.
template <int kDecimals>
char* fixedDigits(char* out, char* end, double value) {
  constexpr uint64_t kUnit = kDecimals == 4 ? 10'000 : 100'000;
  constexpr auto kScale = static_cast<double>(kUnit);
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e9)) return std::to_chars(out, end, value, std::chars_format::fixed, kDecimals).ptr;
  // Within one of the exact product's rounding; n ± 0.5 are exact doubles.
  auto n = static_cast<uint64_t>(magnitude * kScale + 0.5);
  const bool odd = (n & 1) != 0;
  const double aboveHalf = std::fma(magnitude, kScale, -(static_cast<double>(n) + 0.5));
  const double belowHalf = std::fma(magnitude, kScale, -(static_cast<double>(n) - 0.5));
  if (aboveHalf > 0 || (aboveHalf == 0 && odd)) ++n;
  else if (belowHalf < 0 || (belowHalf == 0 && odd)) --n;
  if (std::signbit(value)) *out++ = '-';
  out = std::to_chars(out, end, n / kUnit).ptr;
  *out++ = '.';
  uint64_t fraction = n % kUnit;
  for (int d = kDecimals - 1; d >= 0; --d) {
    out[d] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return out + kDecimals;
}

// Text of iab.json. Numbers go through fixedDigits and std::to_chars: the
// same digits as printf's "%.4f" in the C locale, without its cost per call.
class JSONText {
 public:
  void text(std::string_view part) { text_ += part; }
  template <int kDecimals>
  void number(double value) {
    char digits[400];  // the widest double in fixed notation with five decimals fits
    text_.append(digits, fixedDigits<kDecimals>(digits, digits + sizeof digits, value));
  }
  void number(long long value) {
    char digits[24];
    text_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  void clear() { text_.clear(); }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

// A run of one object's keys, formatted on its own: with the object's opening
// where the run starts its list, with its closing where it ends it.
struct KeyRun {
  int32_t id;
  const KeyList* list;
  size_t begin, end;
  bool firstObject;
};

void formatKeys(JSONText& out, const KeyRun& run) {
  if (run.begin == 0) {
    if (!run.firstObject) out.text(",\n");
    out.text("    { \"id\": ");
    out.number(static_cast<long long>(run.id));
    out.text(", \"keys\": [");
  }
  for (size_t k = run.begin; k < run.end; ++k) {
    const Key& key = (*run.list)[k];
    out.text(k == 0 ? "[" : ",[");
    out.number<4>(key.time);
    for (const float value : {key.x, key.y, key.z, key.gain}) {
      out.text(",");
      out.number<5>(static_cast<double>(value));
    }
    out.text("]");
  }
  if (run.end == run.list->size()) out.text("] }");
}

// iab.json holds every pan block of every object, hundreds of megabytes for a
// long programme and most of the extraction's own work after the frames: the
// keys are formatted in runs on every core, a batch of runs at a time (some
// tens of megabytes, not the whole text in memory), and written in order.
constexpr size_t kKeysPerRun = 16384;
constexpr size_t kRunsPerBatch = 32;

bool writeJSON(std::FILE* file, uint32_t sampleRate, int fps, uint64_t frames,
               const std::map<int32_t, KeyList>& keys, const std::map<int32_t, int32_t>& beds) {
  bool ok = true;
  const auto put = [&](const JSONText& part) {
    ok = ok && std::fwrite(part.str().data(), 1, part.str().size(), file) == part.str().size();
  };
  JSONText head;
  head.text("{\n  \"sampleRate\": ");
  head.number(static_cast<long long>(sampleRate));
  head.text(",\n  \"fps\": ");
  head.number(static_cast<long long>(fps));
  head.text(",\n  \"frames\": ");
  head.number(static_cast<long long>(frames));
  head.text(",\n  \"objects\": [\n");
  put(head);

  std::vector<KeyRun> runs;
  for (const auto& [id, list] : keys) {
    size_t begin = 0;
    do {
      const size_t end = std::min(begin + kKeysPerRun, list.size());
      runs.push_back({id, &list, begin, end, runs.empty()});
      begin = end;
    } while (begin < list.size());
  }
  std::vector<JSONText> batch(std::min(kRunsPerBatch, runs.size()));
  for (size_t at = 0; at < runs.size(); at += batch.size()) {
    const size_t count = std::min(batch.size(), runs.size() - at);
    concurrentPerform(count, [&](size_t i) {
      batch[i].clear();
      formatKeys(batch[i], runs[at + i]);
    });
    for (size_t i = 0; i < count; ++i) put(batch[i]);
  }

  JSONText tail;
  tail.text("\n  ]");
  // Bed channels: each audio element's ChannelID, after the objects.
  if (!beds.empty()) {
    tail.text(",\n  \"beds\": [\n");
    bool first = true;
    for (const auto& [id, channel] : beds) {
      if (!first) tail.text(",\n");
      first = false;
      tail.text("    { \"id\": ");
      tail.number(static_cast<long long>(id));
      tail.text(", \"channel\": ");
      tail.number(static_cast<long long>(channel));
      tail.text(" }");
    }
    tail.text("\n  ]");
  }
  tail.text("\n}\n");
  put(tail);
  return ok && std::fflush(file) == 0;
}

}  // namespace

size_t iabWavRoom(uint32_t samplesWritten) {
  return samplesWritten >= kIABMaxWavSamples ? 0 : kIABMaxWavSamples - samplesWritten;
}

int talven_iab_extract(const char* iabPath, const char* folderPath) {
  TALVENIABReader reader;
  if (!reader.open(iabPath)) return 1;
  ReadAhead readAhead(iabPath, kReadAheadBytes);
  const fs::path folder(folderPath);

  uint64_t frames = 0;
  uint32_t sampleRate = 48000;
  int fps = 24;
  std::map<int32_t, KeyList> keys;
  std::map<int32_t, int32_t> beds;  // audio data identifier → ChannelID, as first defined
  // Declared before the writers, so that it is gone only after their files closed.
  WriteBehind writes(kWavPieceBytes + 3 * iabMaxFrameSamples(1), kPiecesInFlight);
  std::map<int32_t, Writer> writers;
  std::set<int32_t> known;  // identifiers of objects, bed channels and PCM audio
  std::set<int32_t> dlcIDs;
  uint64_t dlcElements = 0;

  TALVENIABFrame frame;
  while (reader.next(frame) == TALVENIABReader::Result::Frame) {
    // A broken frame: an element longer than the frame at its own rate (the
    // times below take 23.976 fps as 24, its frames hold 2,002 samples all the
    // same), or more identifiers than kept. It ends the reading before it
    // changes anything.
    const uint32_t frameRate = frame.sampleRateCode == 1 ? 96000 : 48000;
    const int frameFps = framesPerSecond(frame.frameRateCode);
    const size_t frameSamples = iabFrameSamples(frame.sampleRateCode, frame.frameRateCode);
    std::set<int32_t> fresh;
    bool tooLong = false;
    for (const auto& object : frame.objects)
      if (!known.contains(static_cast<int32_t>(object.audioDataID))) fresh.insert(static_cast<int32_t>(object.audioDataID));
    for (const auto& bed : frame.beds)
      for (const auto& channel : bed.channels)
        if (!known.contains(static_cast<int32_t>(channel.audioDataID)))
          fresh.insert(static_cast<int32_t>(channel.audioDataID));
    for (const auto& audio : frame.pcm) {
      if (!known.contains(static_cast<int32_t>(audio.audioDataID))) fresh.insert(static_cast<int32_t>(audio.audioDataID));
      tooLong = tooLong || audio.sampleCount() > frameSamples;
    }
    if (tooLong || known.size() + fresh.size() > kIABMaxAudioDataIDs) break;
    known.insert(fresh.begin(), fresh.end());
    sampleRate = frameRate;
    fps = frameFps;

    const double d = 1.0 / fps;
    const double start = d * static_cast<double>(frames);
    for (const TALVENIABBedDefinition& bed : frame.beds)
      for (const TALVENIABBedChannel& channel : bed.channels)
        beds.try_emplace(static_cast<int32_t>(channel.audioDataID), channel.channelID);
    for (const TALVENIABObjectDefinition& object : frame.objects) {
      KeyList& list = keys[static_cast<int32_t>(object.audioDataID)];
      const double step = d / static_cast<double>(object.blocks.size());
      for (size_t j = 0; j < object.blocks.size(); ++j) {
        const TALVENIABPanBlock& block = object.blocks[j];
        list.push_back({std::fma(static_cast<double>(j), step, start), block.position.x, block.position.y,
                        block.position.z, block.gain});
      }
    }
    for (const uint32_t id : frame.dlcAudioDataIDs) {
      ++dlcElements;
      if (dlcIDs.insert(static_cast<int32_t>(id)).second)
        talvenLog(TALVENLogLevel::warning, "IAB: DLC-Audio " + std::to_string(static_cast<int32_t>(id)) + " übersprungen");
    }
    for (const TALVENIABAudioPCM& audio : frame.pcm) {
      const auto id = static_cast<int32_t>(audio.audioDataID);
      Writer& writer = writers[id];
      if (!writer.file.valid()) {
        writer.file = UniqueFd(::open((folder / wavName(id)).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        if (!writer.file.valid()) continue;  // tried again with this identifier's next element
        writer.pending = writes.buffer();
        appendBytes(writer.pending, wavHeader(sampleRate));
      }
      append(writer, id, audio, writes);
    }
    ++frames;
    readAhead.reached(reader.position());
  }
  if (dlcElements > 0)
    talvenLog(TALVENLogLevel::warning, "IAB: " + std::to_string(dlcElements) + " DLC-Elemente übersprungen");
  writes.drain();
  bool wavsWhole = true;
  for (auto& entry : writers) wavsWhole = finish(entry.second) && wavsWhole;
  // A short file (a full disk) is no finished hand-off: the import must not take it for the audio.
  if (!wavsWhole) return 4;

  std::unique_ptr<std::FILE, FileCloser> jsonFile(std::fopen((folder / "iab.json").c_str(), "w"));
  if (!jsonFile) return 3;
  if (!writeJSON(jsonFile.get(), sampleRate, fps, frames, keys, beds)) return 3;
  return std::fclose(jsonFile.release()) == 0 ? 0 : 3;
}
