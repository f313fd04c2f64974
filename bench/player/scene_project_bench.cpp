// A 12-channel 48 kHz ADM file (24-bit, one bed) built into a scene project
// of the player cache, beside FFmpeg's command line splitting the same file
// into twelve float WAVs in the same run
// (`ffmpeg -i adm.wav -filter_complex channelmap…,channelsplit…` with one
// pcm_f32le output per channel): same file, same twelve 32-bit float mono
// files, one after the other in each round. The medians of the rounds give
// the ratio build / ffmpeg (target at most 1.5).
//   build/test/bench/player/bench_scene_project [--minutes=5] [--rounds=3] [--folder=/var/tmp]
// The source (a sine of its own pitch on every channel) is made by sox and
// written as ADM by the program's own writer in a temporary folder, removed at
// the end.
#include "core/speaker_labels.h"
#include "formats/adm/adm_bwf_writer.h"
#include "player/player_import_cache.h"
#include "player/scene_project.h"
#include "support/bench_options.h"
#include "support/wall_time.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::option;
using benchsupport::run;
using benchsupport::secondsOf;

constexpr int kChannels = 12;
// The twelve channels named for FFmpeg, which splits only a file of known layout.
constexpr const char* kFfmpegLayout = "FL+FR+FC+LFE+BL+BR+SL+SR+TFL+TFR+TBL+TBR";

std::string ffmpegSplit(const std::string& source, const std::string& folder) {
  std::string map, labels, outputs;
  for (int c = 0; c < kChannels; ++c) {
    map += (c ? "|" : "") + std::to_string(c);
    labels += "[c" + std::to_string(c) + "]";
    outputs += " -map '[c" + std::to_string(c) + "]' -c:a pcm_f32le '" + folder + "/ch" + std::to_string(c) + ".wav'";
  }
  return "ffmpeg -v error -y -i '" + source + "' -filter_complex '[0:a]channelmap=map=" + map +
         ":channel_layout=" + kFfmpegLayout + ",channelsplit=channel_layout=" + kFfmpegLayout + labels + "'" + outputs;
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = std::atof(option(argc, argv, "minutes", "5").c_str());
  const int rounds = std::max(1, std::atoi(option(argc, argv, "rounds", "3").c_str()));
  const std::string parent = option(argc, argv, "folder", "/var/tmp");
  std::string pattern = parent + "/talven-bench-scene-project-XXXXXX";
  if (!mkdtemp(pattern.data())) return 1;
  const std::string folder = pattern;
  const std::string source = folder + "/source.wav", adm = folder + "/adm.wav";

  std::string tones;
  for (int c = 1; c <= kChannels; ++c) tones += " sine " + std::to_string(110 * c);
  bool ok = run("sox -n -r 48000 -c 12 -b 24 '" + source + "' synth " + std::to_string(minutes * 60) + tones);
  TALVENNeutralScene scene;
  scene.meta = {"Bench", "", 48000, 24, "24", minutes * 60};
  TALVENNeutralElement bed;
  bed.id = "bed";
  bed.name = "Bed";
  bed.kind = "bed";
  bed.audio.fileURL = source;
  bed.speakerLabels = bedLabelsForChannelCount(kChannels);
  for (int c = 0; c < kChannels; ++c) {
    bed.audio.channels.push_back(c);
    bed.bedPositions.push_back(neutralKeyForSpeakerLabel(bed.speakerLabels[static_cast<size_t>(c)]));
  }
  scene.elements.push_back(bed);
  ok = ok && writeADMBWF(scene, adm, false);
  std::filesystem::remove(source);
  if (!ok) {
    std::fprintf(stderr, "cannot make the ADM file\n");
    std::filesystem::remove_all(folder);
    return 1;
  }

  std::vector<double> ffmpegSeconds, buildSeconds;
  const std::string ffmpegOut = folder + "/ffmpeg", entry = folder + "/adm_entry";
  for (int round = 0; round < rounds && ok; ++round) {
    std::filesystem::create_directories(ffmpegOut);
    ffmpegSeconds.push_back(secondsOf([&] { ok &= run(ffmpegSplit(adm, ffmpegOut)); }));
    std::filesystem::remove_all(ffmpegOut);
    buildSeconds.push_back(
        secondsOf([&] { ok &= buildADMEntry(QString::fromStdString(adm), QString::fromStdString(entry), {}); }));
    std::filesystem::remove_all(entry);
  }
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "a step failed\n");
    return 1;
  }
  const double ffmpeg = median(ffmpegSeconds), build = median(buildSeconds);
  std::printf("12 channels, 48 kHz, 24-bit ADM, %.1f min, median of %d rounds:\n", minutes, rounds);
  std::printf("  ffmpeg channelsplit to 12 float WAVs %.2f s, scene project build %.2f s\n", ffmpeg, build);
  std::printf("  build / ffmpeg = %.2f (target <= 1.5)\n", build / ffmpeg);
  return 0;
}
