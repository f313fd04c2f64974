/*
 * Writes one shifted and, if asked, negated copy of an audio file in blocks, so the sample buffers
 * grow with the channel count and not with the file's length. The source is opened and its format
 * mapped first, then an output with a temporary path and a writer on that path are made, and each
 * block starts as silence that source frames partly or wholly replace. Every handled failure logs
 * one line and returns nothing. The target path is returned only after the writer has closed and
 * the output has been committed.
 */
#include "tools/delivery/stem_doc_aligned.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "core/log.h"
#include "platform/audio_file.h"

namespace {

// At 4 bytes a sample, one block takes 256 KiB per channel.
constexpr int64_t kAlignBlockFrames = 65536;
constexpr int kCompressedDepth = 24;  // a lossless source whose depth the decoder does not state

void logFailure(const std::string& name, const std::string& why) {
  talvenLog(TALVENLogLevel::error, "Stem Doc: " + name + " nicht geschrieben — " + why);
}

// The source's own format as the writer takes it; nothing for containers that
// cannot be written back (lossy and unknown ones). A Broadcast Wave (".bwf")
// is a RIFF file and stays one; BW64 is written in its RF64 form.
std::optional<AudioFileWriteSettings> sourceSettings(const AudioFileFormat& format, const TLVDocFile& file) {
  AudioFileWriteSettings settings;
  switch (format.container) {
    case AudioContainer::wav:
    case AudioContainer::rf64:
    case AudioContainer::aiff:
    case AudioContainer::caf:
    case AudioContainer::flac:
      settings.container = format.container;
      break;
    case AudioContainer::bw64:
      settings.container = AudioContainer::rf64;
      break;
    default:
      return std::nullopt;
  }
  settings.sampleRate = format.sampleRate;
  settings.channelCount = format.channelCount;
  settings.isFloat = format.isFloat;
  settings.channelMask = format.channelMask;
  settings.bitsPerChannel = format.bitsPerChannel;
  // FLAC states no depth to the reader; the measured grid of its samples keeps
  // the copy as deep as the source.
  if (settings.bitsPerChannel < 1) settings.bitsPerChannel = file.usedBits > 0 ? file.usedBits : kCompressedDepth;
  return settings;
}

}  // namespace

std::optional<std::string> stemDocWriteAligned(const TLVDocFile& file, const std::string& folder, int64_t shiftSamples,
                                               bool invert, const ToolOutputFile::Remover& remove) {
  const std::filesystem::path source(file.url);
  // Built before the source is opened, so that every failure line can name the copy: "Bass.wav"
  // gives "Bass_aligned.wav".
  const std::string copyName = source.stem().string() + "_aligned" + source.extension().string();
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(file.url);
  if (!reader || reader->length() < 1 || reader->channelCount() < 1) {
    logFailure(copyName, "Quelle nicht lesbar");
    return std::nullopt;
  }
  const std::optional<AudioFileWriteSettings> settings = sourceSettings(reader->fileFormat(), file);
  if (!settings) {
    logFailure(copyName, "Format der Quelle nicht schreibbar");
    return std::nullopt;
  }
  const std::string target = (std::filesystem::path(folder) / copyName).string();
  // Declared before the writer, so an early return destroys the writer first and the output that
  // owns the temporary path after it.
  ToolOutputFile output(target, remove);
  if (output.temporaryPath().empty()) {
    logFailure(copyName, "Ordner nicht beschreibbar");
    return std::nullopt;
  }
  std::string error;
  const std::unique_ptr<AudioFileWriter> writer =
      AudioFileWriter::create(output.temporaryPath(), *settings, &error);
  if (!writer) {
    logFailure(copyName, error);
    return std::nullopt;
  }

  const int64_t length = reader->length();
  const auto channels = size_t(reader->channelCount());
  std::vector<std::vector<float>> planes;
  try {
    planes.assign(channels, std::vector<float>(size_t(kAlignBlockFrames)));
  } catch (const std::bad_alloc&) {
    logFailure(copyName, "kein Speicher");
    return std::nullopt;
  }
  std::vector<float*> pointers(channels);
  for (int64_t start = 0; start < length; start += kAlignBlockFrames) {
    const int64_t frames = std::min(kAlignBlockFrames, length - start);
    // The planes are reused, so without this the parts no source frame covers would repeat the
    // previous block.
    for (auto& plane : planes) std::fill(plane.begin(), plane.end(), 0.0f);
    // The source frames this block shows: [start + shift, start + shift + frames) within the source.
    const int64_t from = std::clamp<int64_t>(start + shiftSamples, 0, length);
    const int64_t to = std::clamp<int64_t>(start + shiftSamples + frames, 0, length);
    // Example for 1000 frames in one block: shift 100 gives the range 100 to 1000, so 900 frames
    // are read and the last 100 stay silent. A block wholly outside the source gives an empty
    // range and is written as silence.
    if (to > from) {
      if (!reader->seek(from)) {
        logFailure(copyName, "Quelle nicht lesbar");
        return std::nullopt;
      }
      for (int64_t done = 0; done < to - from;) {
        // The first term skips the silence before the source begins: shift -100 in the first block
        // gives from = 0, so reading fills the planes from index 100. `done` continues behind a
        // short read.
        for (size_t c = 0; c < channels; ++c) pointers[c] = planes[c].data() + (from - start - shiftSamples) + done;
        const int64_t got = reader->read(pointers.data(), to - from - done);
        // Zero also counts as failure, since the range lies within the stated length; going on
        // would loop forever.
        if (got <= 0) {
          logFailure(copyName, got < 0 ? reader->readError() : "Quelle endet zu frueh");
          return std::nullopt;
        }
        done += got;
      }
    }
    if (invert)
      for (auto& plane : planes)
        for (float& x : plane) x = -x;
    // Reading moved these pointers into the planes; the writer needs each plane from its start,
    // leading silence included.
    for (size_t c = 0; c < channels; ++c) pointers[c] = planes[c].data();
    if (!writer->write(pointers.data(), frames)) {
      logFailure(copyName, "Schreiben fehlgeschlagen");
      return std::nullopt;
    }
  }
  QString commitError;
  // Closing comes first, so that only a finished file is committed; if closing fails, the commit
  // is not tried.
  if (!writer->close(&error) || !output.commit(&commitError)) {
    logFailure(copyName, error.empty() ? commitError.toStdString() : error);
    return std::nullopt;
  }
  talvenLog(TALVENLogLevel::info, "Stem Doc: " + copyName + " geschrieben · Versatz " + std::to_string(shiftSamples) +
                                      " · Polaritaet " + (invert ? "gedreht" : "unveraendert"));
  return target;
}
