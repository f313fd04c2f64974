/*
 * Runs one separation from the model file to the finished stem files. The source is turned into
 * one interleaved stereo mix, the model splits it, and each resulting stem is written to a staged
 * file before all are renamed together. Every way out passes through finish, which fills in the
 * error key and the elapsed time. Once files are being staged, failures go through fail instead,
 * which cleans the disk before it calls finish.
 */
#include "lift/separation_job.h"

#include "analysis/analysis_routines.h"
#include "core/audio_convert.h"
#include "core/jobs.h"
#include "lift/demucs.h"
#include "lift/dsp_split_kit.h"
#include "lift/lrms_render.h"
#include "lift/staged_files.h"
#include "platform/audio_file.h"
#include "platform/sample_rate_converter.h"

#include <chrono>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

namespace {

bool separationCancelled() { return jobCancelRequested.load(std::memory_order_relaxed); }

// Left and right of the file at the kits' rate, interleaved; none when unreadable.
std::optional<std::vector<float>> readStereoMix(const std::string& source) {
  const std::optional<InterleavedPCM> pcm = readInterleavedPCM(source);
  if (!pcm || pcm->channels < 1) return std::nullopt;
  const auto channels = static_cast<size_t>(pcm->channels);
  // Integer division leaves out an incomplete last frame.
  const size_t frames = pcm->samples.size() / channels;
  std::vector<std::vector<float>> planes(2, std::vector<float>(frames));
  for (size_t i = 0; i < frames; ++i) {
    planes[0][i] = pcm->samples[i * channels];
    // A mono file gives sample i to both sides. With 6 channels, frame 2 takes samples 12 and 13
    // and skips the other four.
    planes[1][i] = pcm->samples[i * channels + (channels > 1 ? 1 : 0)];
  }
  if (pcm->sampleRate != kSeparationSampleRate_hz) {
    std::optional<std::vector<std::vector<float>>> resampled =
        resampleChannels(planes, pcm->sampleRate, kSeparationSampleRate_hz);
    if (!resampled) return std::nullopt;
    planes = std::move(*resampled);
  }
  // Sized from the planes, not from the earlier frame count, because resampling changes the
  // length: 44100 frames at 44.1 kHz become about 48000.
  std::vector<float> mix(planes[0].size() * 2);
  for (size_t i = 0; i < planes[0].size(); ++i) {
    mix[2 * i] = planes[0][i];
    mix[2 * i + 1] = planes[1][i];
  }
  return mix;
}

bool writeStereoFloat(const std::string& path, const TALVENDemucsStem& stem) {
  AudioFileWriteSettings settings;
  settings.container = AudioContainer::wav;
  settings.sampleRate = kSeparationSampleRate_hz;
  settings.channelCount = 2;
  settings.bitsPerChannel = 32;
  settings.isFloat = true;
  settings.byteOrder = AudioByteOrder::little;
  // The right channel is written with the left one's length, so both must be equally long.
  const auto frames = static_cast<int64_t>(stem.left.size());
  const int64_t limit = audioFrameLimit(settings);
  if (limit > 0 && frames > limit) settings.container = AudioContainer::rf64;
  const std::unique_ptr<AudioFileWriter> writer = AudioFileWriter::create(path, settings);
  const float* planes[2] = {stem.left.data(), stem.right.data()};
  return writer && writer->write(planes, frames) && writer->close();
}

}  // namespace

std::string separationModelPath(bool use6s) {
  return use6s ? ":/separation/dsp-split-6.json" : kDSPSplitDescriptor;
}

std::string liftRoleOfSource(const std::string& name) {
  // "guitar" and "piano" would both become "stem.other", so several stems of one job can share a
  // role; their names still tell them apart.
  if (name == "drums" || name == "bass" || name == "vocals") return "stem." + name;
  return "stem.other";
}

SeparationJobResult runSeparationJob(const std::string& source, const std::string& outDir, bool use6s,
                                     const SeparationJobProgress& progress) {
  const TALVENJobScope job;
  const auto started = std::chrono::steady_clock::now();
  SeparationJobResult result;
  // Returns a copy of result as it stands, so the stem lists must be filled before the successful
  // call at the end.
  const auto finish = [&](const char* errorKey) {
    result.errorKey = errorKey;
    result.elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
  };

  const TALVENDemucs model(talven_demucs_load(separationModelPath(use6s).c_str()));
  if (!model.handle()) return finish("sep_err_no_model");
  std::optional<std::vector<float>> mix;
  // Running out of memory here leaves mix empty and is reported as a read failure.
  try {
    mix = readStereoMix(source);
  } catch (const std::bad_alloc&) {
  }
  if (!mix || mix->empty()) return finish("sep_err_read");
  const std::optional<std::vector<TALVENDemucsStem>> separated = model.separate(*mix, progress);
  // Frees the mix before the files are written; one minute of it takes 48000 × 60 × 2 × 4 bytes,
  // about 23 MB.
  mix.reset();
  // Asked before the result is looked at, so a cancelled separation that gives nothing is reported
  // as aborted and not as failed.
  if (separationCancelled()) return finish(kJobAborted);
  if (!separated) return finish("sep_err_failed");

  const std::string base = stemBaseName(source);
  StagedFiles files;
  const std::filesystem::path folder = std::filesystem::path(outDir) / (base + "_stems");
  std::error_code error;  // a folder that cannot be made shows as a failed write
  // True only when this call made the folder, so a failure never removes one that was there
  // before.
  const bool madeFolder = std::filesystem::create_directories(folder, error);
  const auto fail = [&](const char* errorKey) {
    // The staged files go first, since the folder can only be removed once it is empty.
    files.discard();
    if (madeFolder) std::filesystem::remove(folder, error);  // only while empty
    return finish(errorKey);
  };
  std::vector<std::string> paths;
  for (const TALVENDemucsStem& stem : *separated) {
    const std::string path = (folder / (base + "_" + stem.id + ".wav")).string();
    if (!writeStereoFloat(files.stage(path), stem)) return fail("sep_err_write");
    if (separationCancelled()) return fail(kJobAborted);
    paths.push_back(path);
  }
  if (!files.commit()) return fail("sep_err_write");
  // Paths and separated sources match by index, as the loop above adds one path for each stem. The
  // paths are copied here and moved only afterwards.
  for (size_t i = 0; i < paths.size(); ++i)
    result.liftStems.push_back({paths[i], liftRoleOfSource((*separated)[i].id), (*separated)[i].id});
  result.stems = std::move(paths);
  return finish("");
}
