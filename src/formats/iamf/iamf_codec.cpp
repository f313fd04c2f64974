/*
 * Turns a 24-bit PCM ADM bed into an IAMF file, and an IAMF file back into a 24-bit WAV, inside
 * the calling process. Encoding reads the bed in blocks and hands the raw bytes to
 * TALVENIAMFWriter and a float copy to a loudness meter, whose results are known only at the end
 * and go in with finish(). Decoding counts the frames first, because the WAV writer is given the
 * total up front, then pulls unit after unit. Any layout but the file's own takes a detour through
 * a temporary WAV and downfoldScene().
 */
#include "formats/iamf/iamf_codec.h"

#include "analysis/k_meter.h"
#include "analysis/loudness.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/speaker_labels.h"
#include "core/speaker_layout.h"
#include "core/wav_chunks.h"
#include "formats/iamf/iamf_file.h"
#include "formats/iamf/work_folder.h"
#include "formats/render/downfold.h"
#include "formats/render/stated_frames.h"
#include "formats/render/wave24_writer.h"
#include "tlvd/posix_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// At the writer's 960 frames a unit this makes 61440 frames a block, which is also the work done
// between two looks at the cancel flag.
constexpr size_t kBlockUnits = 64;  // temporal units per read of the bed

bool codecFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, line);
  return false;
}

bool codecCancelled() { return jobCancelRequested.load(std::memory_order_relaxed); }

std::string codecFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string codecUpperCased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// Decodes the file into a WAV of its own layout.
bool decodeOwnLayout(TALVENIAMFReader& reader, int64_t frames, const std::string& destination) {
  const int channels = reader.channels();
  const auto writer = TALVENWave24Writer::create(destination, channels, reader.config().sampleRate,
                                                 static_cast<uint64_t>(frames), {});
  if (!writer) return codecFail("IAMF: kann " + codecFileName(destination) + " nicht anlegen");
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(reader.config().frameLength));
  std::vector<float*> at;
  for (auto& plane : planes) at.push_back(plane.data());
  std::string error;
  // Expects the reader to stand at the first unit, where countFrames() leaves it, and runs until
  // the counted frames are all written.
  for (int64_t done = 0; done < frames;) {
    if (codecCancelled()) return false;
    const int64_t n = reader.next(at.data(), &error);
    if (n < 0) return codecFail("IAMF: " + error);
    // Zero frames alone are not the end: a unit trimmed away completely also gives 0 but moves
    // unitEnd(). When no bytes were consumed either, the file is over, and stopping here keeps the
    // loop from spinning for ever.
    if (n == 0 && reader.unitEnd() == reader.unitStart()) return codecFail("IAMF: Datei endet vor ihrer Laenge");
    if (!writer->write(at.data(), static_cast<size_t>(n))) return codecFail("IAMF: kann " + codecFileName(destination) + " nicht schreiben");
    done += n;
  }
  std::string why;
  if (!writer->finish(&why)) return codecFail("IAMF: kann " + codecFileName(destination) + " nicht schreiben: " + why);
  return true;
}

}  // namespace

std::string iamfLayoutOfADMBed(const std::string& admFile) {
  const std::optional<TALVENWavChunks> chunks = readWavChunks(admFile);
  if (!chunks) return {};
  // The pack reference of the first track: count fields (4), index (2), UID (12), track reference (14).
  if (chunks->chna && chunks->chna->size() >= 4 + 40) {
    // Byte 32 is 4 + 2 + 12 + 14, and the pack reference is 11 characters long, such as
    // AP_00010003; the size check above covers the whole first entry of 40 bytes.
    const std::string pack(chunks->chna->begin() + 32, chunks->chna->begin() + 43);
    for (const TALVENIAMFLayout& layout : kIAMFLayouts)
      if (const auto id = admPackFormatID(layout.key); id && codecUpperCased(*id) == codecUpperCased(pack)) return std::string(layout.key);
  }
  const std::string byCount = layoutForChannelCount(chunks->channelCount);
  return iamfLayout(byCount) ? byCount : std::string();
}

bool encodeIAMFInProcess(const std::string& admFile, const std::string& destination) {
  const std::optional<TALVENWavChunks> chunks = readWavChunks(admFile);
  if (!chunks || chunks->channelCount < 1) return codecFail("IAMF: Quelle nicht lesbar: " + codecFileName(admFile));
  const std::string layout = iamfLayoutOfADMBed(admFile);
  // The layout may come from the pack reference and so disagree with the channel count; a mismatch
  // would assign the interleaved samples to the wrong rows.
  if (layout.empty() || static_cast<int64_t>(speakerLayout(layout).size()) != chunks->channelCount)
    return codecFail("IAMF: " + std::to_string(chunks->channelCount) + " Kanaele passen zu keinem IAMF-Layout");
  // 65534 is the extensible WAV format tag, 1 is plain PCM. The samples are later copied byte for
  // byte, so no other width can pass.
  if (chunks->bitDepth != 24 || (chunks->formatTag != 1 && chunks->formatTag != 65534))
    return codecFail("IAMF: " + codecFileName(admFile) + " ist kein 24-Bit-PCM");
  const PosixFile in = PosixFile::openForReading(admFile);
  if (!in.valid()) return codecFail("IAMF: Quelle nicht lesbar: " + codecFileName(admFile));
  std::string error;
  const auto writer = TALVENIAMFWriter::create(destination, layout, static_cast<int>(chunks->sampleRate), &error);
  if (!writer) return codecFail("IAMF: kann " + codecFileName(destination) + " nicht anlegen: " + error);

  const auto channels = static_cast<size_t>(chunks->channelCount);
  const uint64_t frameBytes = 3 * channels;
  // Takes the larger of the stated count and what the data chunk holds; without a stated count the
  // chunk decides, so 5760 bytes of stereo give 960 frames.
  const uint64_t frames = static_cast<uint64_t>(
      std::max<int64_t>(statedWaveFrames(admFile).value_or(0), static_cast<int64_t>(chunks->dataLength / frameBytes)));
  const size_t blockFrames = TALVENIAMFWriter::frameLength * kBlockUnits;
  std::vector<uint8_t> block(blockFrames * frameBytes);
  std::vector<std::vector<float>> planes(channels, std::vector<float>(blockFrames));
  std::vector<const float*> at;
  for (const auto& plane : planes) at.push_back(plane.data());
  // The measurement a file's loudness gets everywhere else in the program.
  TALVENKMeter meter(static_cast<int64_t>(channels), loudnessIndexWeights(static_cast<int64_t>(channels)),
                     static_cast<double>(chunks->sampleRate), false);
  for (uint64_t done = 0; done < frames;) {
    if (codecCancelled()) return false;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(blockFrames, frames - done));
    if (!in.readFully(chunks->dataOffset + done * frameBytes, block.data(), n * frameBytes))
      return codecFail("IAMF: Quelle nicht lesbar: " + codecFileName(admFile));
    const uint8_t* b = block.data();
    // Only the meter sees these floats. Dividing by 2^23 maps 4194304 to 0.5; the writer gets the
    // untouched bytes, so the coded samples stay exact.
    for (size_t f = 0; f < n; ++f)
      for (size_t c = 0; c < channels; ++c, b += 3) planes[c][f] = static_cast<float>(readLE24(b)) / 8388608.0f;
    meter.process(at.data(), static_cast<int64_t>(channels), static_cast<int64_t>(n));
    if (!writer->writeEncoded(block.data(), n)) return codecFail("IAMF: kann " + codecFileName(destination) + " nicht schreiben");
    done += n;
  }
  // Silence has no finite level, so the loudness stops at -70 and a zero peak becomes -144 instead
  // of the logarithm of zero; a peak of 0.5 gives about -6.0 dB.
  const float lufs = std::max(meter.integratedLUFS(), -70.0f);
  const float peakDB = meter.peak() > 0 ? 20.0f * std::log10(meter.peak()) : -144.0f;
  if (!writer->finish(lufs, peakDB)) return codecFail("IAMF: kann " + codecFileName(destination) + " nicht schreiben");
  return true;
}

bool decodeIAMFInProcess(const std::string& source, std::string_view layoutKey, const std::string& destination) {
  std::string error;
  const auto reader = TALVENIAMFReader::open(source, &error);
  if (!reader) return codecFail("IAMF: " + codecFileName(source) + ": " + error);
  const int64_t frames = reader->countFrames(&error);
  if (frames < 0) return codecFail("IAMF: " + codecFileName(source) + ": " + error);
  const std::string_view own = reader->config().layout.key;
  if (layoutKey == own) return decodeOwnLayout(*reader, frames, destination);

  // Any other layout: the file's bed as a scene of one bed, downfolded.
  const TALVENWorkFolder folder("talven_iamfdec_" + freshUUIDText());
  if (folder.path().empty()) return codecFail("IAMF: Arbeitsordner nicht anlegbar");
  const std::string bed = folder.file("bed.wav");
  // The WAV must be finished before the downfold opens it by path, and the folder object stays in
  // scope until that is done.
  if (!decodeOwnLayout(*reader, frames, bed)) return false;
  TALVENNeutralElement element;
  element.id = element.name = "iamf";
  element.kind = "bed";
  element.audio.fileURL = bed;
  for (const TLVLayoutSpeaker& row : speakerLayout(own)) {
    // The number of labels before this row's is added is the channel index, so the first row gets
    // 0 and the next 1; this line has to stay ahead of emplace_back().
    element.audio.channels.push_back(static_cast<int>(element.speakerLabels.size()));
    element.speakerLabels.emplace_back(row.label);
    element.bedPositions.push_back(neutralKeyForSpeakerLabel(row.label));
  }
  TALVENNeutralScene scene;
  scene.meta.title = codecFileName(source);
  scene.meta.sampleRate = reader->config().sampleRate;
  scene.meta.duration = static_cast<double>(frames) / reader->config().sampleRate;
  scene.elements.push_back(std::move(element));
  if (!downfoldScene(scene, layoutKey, destination)) return codecCancelled() ? false : codecFail("IAMF: Downfold fehlgeschlagen");
  return true;
}
