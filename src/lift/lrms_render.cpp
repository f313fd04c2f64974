/*
 * Writes the left/right or the mid/side parts of an audio file as separate mono files. Both
 * renderers stage their outputs through StagedFiles and commit last, so an early return leaves the
 * clean-up to that object's destructor. The left/right path hands the reading and writing to
 * splitToMonoFiles, while the mid/side path reads, computes and writes block by block here. To the
 * caller a failure and a cancel look the same: an empty list.
 */
#include "lift/lrms_render.h"

#include "core/jobs.h"
#include "core/wav_chunks.h"
#include "import/split_target.h"
#include "lift/mid_side.h"
#include "lift/staged_files.h"
#include "platform/audio_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace {

std::string stemPath(const std::string& folder, const std::string& source, const char* suffix) {
  return (std::filesystem::path(folder) / (stemBaseName(source) + suffix)).string();
}

void makeFolder(const std::string& folder) {
  std::error_code ignored;  // an uncreatable folder shows when its files cannot be made
  std::filesystem::create_directories(folder, ignored);
}

std::unique_ptr<AudioFileWriter> createMonoFloat(const std::string& path, double rate, int64_t frames) {
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::wav;
  settings.sampleRate = rate;
  settings.channelCount = 1;
  settings.bitsPerChannel = 32;
  settings.isFloat = true;
  settings.byteOrder = AudioByteOrder::little;
  // The limit is worked out from the settings, so they are filled in first; a limit of 0 or less
  // keeps plain WAV.
  const int64_t limit = audioFrameLimit(settings);
  if (limit > 0 && frames > limit) settings.container = AudioContainer::rf64;
  return AudioFileWriter::create(path, settings);
}

}  // namespace

// Only the last extension goes: "takes/song.v2.wav" gives "song.v2".
std::string stemBaseName(const std::string& source) { return std::filesystem::path(source).stem().string(); }

std::vector<TLVSeparatorPart> renderLRStems(const std::string& source, const std::string& outputFolder) {
  makeFolder(outputFolder);
  const std::string left = stemPath(outputFolder, source, "_L.wav");
  const std::string right = stemPath(outputFolder, source, "_R.wav");
  StagedFiles files;
  const std::vector<TALVENSplitTarget> targets{{files.stage(left), {0}}, {files.stage(right), {1}}};
  if (!splitToMonoFiles(source, targets) || !files.commit()) return {};
  // The parts carry the final paths, which exist under these names only after the commit above.
  return {{left, "left", ""}, {right, "right", ""}};
}

std::vector<TLVSeparatorPart> renderMSStems(const std::string& source, const std::string& outputFolder,
                                            MSProgress progress, void* context) {
  const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(source);
  if (!reader) return {};
  const int64_t length = reader->length();
  const int channels = reader->channelCount();
  if (channels < 2 || length < 1) return {};
  // libsndfile shortens a WAV whose data ends before its header says to what
  // is there; that file is cut short, not short.
  if (wavDataCutShort(source)) return {};
  makeFolder(outputFolder);

  const TLVSeparatorPart parts[3] = {{stemPath(outputFolder, source, "_M.wav"), "mid", ""},
                                     {stemPath(outputFolder, source, "_Side_L.wav"), "side_l", ""},
                                     {stemPath(outputFolder, source, "_Side_R.wav"), "side_r", ""}};
  // Declared before the writers, so on an early return the writers are destroyed first and their
  // files are deleted after that.
  StagedFiles files;
  std::unique_ptr<AudioFileWriter> writers[3];
  for (int k = 0; k < 3; ++k) {
    writers[k] = createMonoFloat(files.stage(parts[k].url), reader->sampleRate(), length);
    if (!writers[k]) return {};
  }

  std::vector<std::vector<float>> input, output;
  try {
    // The reader fills one plane for each channel of the source, though only the first two are
    // used.
    input.assign(static_cast<size_t>(channels), std::vector<float>(kMSBlockFrames));
    output.assign(3, std::vector<float>(kMSBlockFrames));
  } catch (const std::bad_alloc&) {
    return {};
  }
  std::vector<float*> in;
  for (auto& plane : input) in.push_back(plane.data());
  const float* out[3] = {output[0].data(), output[1].data(), output[2].data()};

  for (int64_t position = 0; position < length;) {
    // A source of 100000 frames asks for 65536 and then 34464. A read that gives less than asked
    // is fine: only n frames are processed and the loop asks again from there.
    const int64_t n = reader->read(in.data(), std::min(length - position, kMSBlockFrames));
    // An error, or data ending before the stated length: the stems would be short.
    if (n <= 0) return {};
    // With l = 0.5 and r = 0.25 this gives mid 0.375, side_l 0.125 and side_r −0.125.
    midSide(in[0], in[1], n, output[0].data(), output[1].data(), output[2].data());
    for (int k = 0; k < 3; ++k)
      if (!writers[k]->write(&out[k], n)) return {};
    position += n;
    if (progress) progress(static_cast<double>(position) / static_cast<double>(length), context);
    // Also read after the last block, so a cancel arriving then still drops the finished files.
    if (jobCancelRequested.load(std::memory_order_relaxed)) return {};
  }
  // Closing comes before the rename, and a failed close counts as a failed render.
  for (auto& writer : writers)
    if (!writer->close()) return {};
  if (!files.commit()) return {};
  return {parts[0], parts[1], parts[2]};
}
