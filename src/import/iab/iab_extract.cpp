#include "import/iab/iab_extract.h"

#include "core/log.h"
#include "core/number_text.h"
#include "formats/render/riff.h"
#include "import/iab/iab_reader.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Key {
  double time = 0;
  float x = 0, y = 0, z = 0, gain = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

struct Writer {
  std::unique_ptr<std::FILE, FileCloser> file;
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

// Appends samples as 24-bit little-endian values, up to the file's size limit.
void append(Writer& writer, int32_t id, const std::vector<int32_t>& samples, std::vector<uint8_t>& bytes) {
  if (writer.full) return;
  const size_t room = iabWavRoom(writer.samples);
  size_t count = samples.size();
  if (count > room) {
    count = room;
    writer.full = true;
    talvenLog(TALVENLogLevel::warning, "IAB: " + wavName(id) + " erreicht die Größengrenze, weitere Samples verworfen");
  }
  bytes.resize(count * 3);
  for (size_t i = 0; i < count; ++i) {
    const auto s = static_cast<uint32_t>(samples[i]);
    bytes[3 * i] = static_cast<uint8_t>(s >> 8);
    bytes[3 * i + 1] = static_cast<uint8_t>(s >> 16);
    bytes[3 * i + 2] = static_cast<uint8_t>(s >> 24);
  }
  std::fwrite(bytes.data(), 1, bytes.size(), writer.file.get());
  writer.samples += static_cast<uint32_t>(count);
}

// Both size fields, then the file closed.
void finish(Writer& writer) {
  if (!writer.file) return;
  const uint32_t data = writer.samples * 3;
  std::FILE* file = writer.file.get();
  if (std::fseek(file, 4, SEEK_SET) == 0) std::fwrite(le32(data + 36).data(), 1, 4, file);
  if (std::fseek(file, 40, SEEK_SET) == 0) std::fwrite(le32(data).data(), 1, 4, file);
  writer.file.reset();
}

std::string jsonText(uint32_t sampleRate, int fps, uint64_t frames, const std::map<int32_t, std::vector<Key>>& keys) {
  std::string text = "{\n  \"sampleRate\": " + std::to_string(sampleRate) + ",\n  \"fps\": " + std::to_string(fps) +
                     ",\n  \"frames\": " + std::to_string(frames) + ",\n  \"objects\": [\n";
  bool first = true;
  for (const auto& [id, list] : keys) {
    if (!first) text += ",\n";
    first = false;
    text += "    { \"id\": " + std::to_string(id) + ", \"keys\": [";
    for (size_t k = 0; k < list.size(); ++k) {
      const Key& key = list[k];
      text += formatC("%s[%.4f,%.5f,%.5f,%.5f,%.5f]", k == 0 ? "" : ",", key.time, static_cast<double>(key.x),
                      static_cast<double>(key.y), static_cast<double>(key.z), static_cast<double>(key.gain));
    }
    text += "] }";
  }
  text += "\n  ]\n}\n";
  return text;
}

}  // namespace

size_t iabWavRoom(uint32_t samplesWritten) {
  return samplesWritten >= kIABMaxWavSamples ? 0 : kIABMaxWavSamples - samplesWritten;
}

int talven_iab_extract(const char* iabPath, const char* folderPath) {
  TALVENIABReader reader;
  if (!reader.open(iabPath)) return 1;
  const fs::path folder(folderPath);

  uint64_t frames = 0;
  uint32_t sampleRate = 48000;
  int fps = 24;
  std::map<int32_t, std::vector<Key>> keys;
  std::map<int32_t, Writer> writers;
  std::set<int32_t> known;  // identifiers of objects and PCM audio
  std::set<int32_t> dlcIDs;
  uint64_t dlcElements = 0;
  std::vector<uint8_t> bytes;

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
    for (const auto& audio : frame.pcm) {
      if (!known.contains(static_cast<int32_t>(audio.audioDataID))) fresh.insert(static_cast<int32_t>(audio.audioDataID));
      tooLong = tooLong || audio.samples.size() > frameSamples;
    }
    if (tooLong || known.size() + fresh.size() > kIABMaxAudioDataIDs) break;
    known.insert(fresh.begin(), fresh.end());
    sampleRate = frameRate;
    fps = frameFps;

    const double d = 1.0 / fps;
    const double start = d * static_cast<double>(frames);
    for (const TALVENIABObjectDefinition& object : frame.objects) {
      std::vector<Key>& list = keys[static_cast<int32_t>(object.audioDataID)];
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
      if (!writer.file) {
        writer.file.reset(std::fopen((folder / wavName(id)).c_str(), "wb"));
        if (!writer.file) continue;  // tried again with this identifier's next element
        const TALVENBytes header = wavHeader(sampleRate);
        std::fwrite(header.data(), 1, header.size(), writer.file.get());
      }
      append(writer, id, audio.samples, bytes);
    }
    ++frames;
  }
  if (dlcElements > 0)
    talvenLog(TALVENLogLevel::warning, "IAB: " + std::to_string(dlcElements) + " DLC-Elemente übersprungen");
  for (auto& entry : writers) finish(entry.second);

  std::unique_ptr<std::FILE, FileCloser> json(std::fopen((folder / "iab.json").c_str(), "w"));
  if (!json) return 3;
  const std::string text = jsonText(sampleRate, fps, frames, keys);
  std::fwrite(text.data(), 1, text.size(), json.get());
  return 0;
}
