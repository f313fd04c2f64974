// Saving and opening a project with 1 GiB of audio (eight 128 MiB WAV files),
// beside the zip tools doing the same work on the same folder in the same loop:
//   save: savePackage (writes the project files, packs the folder with stored
//         entries into a file beside the target and renames it over) against
//         `zip -0 -r -q` of the same folder into a new file (stored entries, CRC
//         computed, also written to a temporary file and renamed).
//   open: openPackage (unpacks beside the project folder without the CRC check,
//         swaps it in, removes the replaced folder, restores) and openPackageSync
//         (the same with the CRC check) against `rm -rf` of the previous output
//         and `unzip -q` of the same package (CRC checked), so each side replaces
//         a 1 GiB folder.
// Reported as milliseconds and as ratios to the tools; the aim is at most 1.2.
#include "project/edit_project.h"
#include "platform/audio_file.h"

#include <QEventLoop>
#include <QDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/statvfs.h>

namespace {

namespace fs = std::filesystem;

constexpr int fileCount = 8;
constexpr int64_t framesPerFile = (int64_t{128} << 20) / 4;  // 16-bit stereo: 128 MiB each
constexpr int64_t chunkFrames = int64_t{1} << 18;
// The folder, two packages and two unpacked copies, with room to spare.
constexpr uint64_t neededBytes = uint64_t{7} << 30;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Noise, so no file system or tool can take a shortcut on the bytes.
bool writeNoiseWav(const std::string& path, uint32_t seed) {
  AudioFileWriteSettings settings;
  settings.sampleRate = 48000;
  settings.channelCount = 2;
  settings.bitsPerChannel = 16;
  auto writer = AudioFileWriter::create(path, settings);
  if (!writer) return false;
  std::vector<float> left(chunkFrames), right(chunkFrames);
  for (int64_t done = 0; done < framesPerFile; done += chunkFrames) {
    for (int64_t i = 0; i < chunkFrames; ++i) {
      seed = seed * 1664525u + 1013904223u;
      left[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
      right[i] = -left[i];
    }
    const float* planes[] = {left.data(), right.data()};
    if (!writer->write(planes, std::min(chunkFrames, framesPerFile - done))) return false;
  }
  return writer->close();
}

void BM_PackageSaveAndOpen(benchmark::State& state) {
  EditProject project(makeDetachedEditContext());
  const fs::path folder = project.projectDir().toStdString();
  const fs::path work = folder.parent_path() / "package-bench";
  fs::remove_all(work);
  fs::create_directories(work);
  struct statvfs vfs {};
  if (::statvfs(work.c_str(), &vfs) != 0 || uint64_t{vfs.f_bavail} * vfs.f_frsize < neededBytes) {
    state.SkipWithError("less than 7 GiB free beside the temporary folder");
    return;
  }
  EditTracks tracks;
  for (int i = 0; i < fileCount; ++i) {
    EditTrack t;
    t.id = "t" + std::to_string(i);
    t.name = "Track " + std::to_string(i);
    t.filename = "noise" + std::to_string(i) + ".wav";
    t.duration = static_cast<double>(framesPerFile) / 48000;
    if (!writeNoiseWav((folder / "tracks" / t.filename).string(), 7u + static_cast<uint32_t>(i))) {
      state.SkipWithError("cannot write the audio");
      return;
    }
    tracks.push_back(t);
  }
  project.setTracks(tracks);
  const fs::path ours = work / "ours.tlv";
  const fs::path zipped = work / "zipped.tlv";
  const fs::path unzipped = work / "unzipped";
  // Both openers start with a previous 1 GiB copy to replace.
  EditProject opened(makeDetachedEditContext());
  if (!project.savePackage(QString::fromStdString(ours.string())) ||
      !opened.openPackageSync(QString::fromStdString(ours.string())) ||
      !shell("unzip -q " + quoted(ours) + " -d " + quoted(unzipped))) {
    state.SkipWithError("cannot prepare the packages");
    return;
  }

  double save_s = 0, zip_s = 0, open_s = 0, openSync_s = 0, unzip_s = 0;
  for (auto _ : state) {
    fs::remove(ours);
    auto start = std::chrono::steady_clock::now();
    if (!project.savePackage(QString::fromStdString(ours.string()))) state.SkipWithError("save failed");
    save_s += secondsSince(start);

    fs::remove(zipped);
    start = std::chrono::steady_clock::now();
    if (!shell("cd " + quoted(folder) + " && zip -0 -r -q " + quoted(zipped) + " ."))
      state.SkipWithError("zip failed");
    zip_s += secondsSince(start);

    bool openedOk = false;
    QEventLoop loop;
    start = std::chrono::steady_clock::now();
    opened.openPackage(QString::fromStdString(ours.string()), [&](bool ok) {
      openedOk = ok;
      loop.quit();
    });
    loop.exec();
    open_s += secondsSince(start);
    if (!openedOk) state.SkipWithError("open failed");

    start = std::chrono::steady_clock::now();
    if (!opened.openPackageSync(QString::fromStdString(ours.string()))) state.SkipWithError("sync open failed");
    openSync_s += secondsSince(start);

    start = std::chrono::steady_clock::now();
    if (!shell("rm -rf " + quoted(unzipped) + " && unzip -q " + quoted(ours) + " -d " + quoted(unzipped)))
      state.SkipWithError("unzip failed");
    unzip_s += secondsSince(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["save_ms"] = 1e3 * save_s / n;
  state.counters["zip_ms"] = 1e3 * zip_s / n;
  state.counters["save_ratio"] = save_s / zip_s;
  state.counters["open_ms"] = 1e3 * open_s / n;
  state.counters["open_sync_ms"] = 1e3 * openSync_s / n;
  state.counters["unzip_ms"] = 1e3 * unzip_s / n;
  state.counters["open_ratio"] = open_s / unzip_s;
  state.counters["open_sync_ratio"] = openSync_s / unzip_s;
  fs::remove_all(work);
}
BENCHMARK(BM_PackageSaveAndOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
