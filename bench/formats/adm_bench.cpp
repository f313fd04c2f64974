// ADM BWF writing and reading beside the physical limits and a peer, same run:
//  - export, each beside `cat` of its sources plus `dd` (with fsync) of as many
//    bytes as it writes (the bytes any export must read and write):
//    re-export of a 60 s ADM file of 128 and of 130 channels whose objects all
//    point at its own tracks (with the bytes the writer read, /proc/self/io
//    rchar, against the file's size), and 3 minutes of a 7.1.4 bed file and 32
//    mono object files, the objects moving;
//  - read: an ADM file whose axml holds 10^6 blocks (the path export's cap)
//    read back, beside `xmllint --noout` of the same XML text; the reader runs
//    in a process of its own so that its peak memory can be set against the
//    axml size;
//  - amplified: a file of 1,000 objects that all refer to one channel format
//    of 20,000 blocks, which the reader refuses by its key cap, timed, and the
//    memory the read adds to its process (peak less what the process held
//    before, which dwarfs a 5 MB axml) set against the axml size.
//   build/test/bench/formats/bench_adm
// The files are made in a temporary folder (sox and the writer) and removed afterwards.
#include "core/speaker_labels.h"
#include "formats/adm/adm_bwf_reader.h"
#include "formats/adm/adm_bwf_writer.h"
#include "formats/adm/adm_xml.h"

#include "support/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

std::string folder;
constexpr int kChannels = 128;
constexpr int kSeconds = 60;
constexpr int kWideChannels = 130;
constexpr int kBedSeconds = 180;
constexpr int kBedObjects = 32;
constexpr int kBlocks = 1000000;
constexpr int kSharingObjects = 1000;
constexpr int kSharedBlocks = 20000;
double readMaxRSSBytes = 0, axmlBytes = 0, rereadShare = 0;
double amplifiedMaxRSSBytes = 0, amplifiedHeldBytes = 0, amplifiedAxmlBytes = 0;

std::string path(const std::string& name) { return folder + "/" + name; }

uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TALVENNeutralScene objectsOn(const std::string& file, int channels) {
  TALVENNeutralScene scene;
  scene.meta = {"bench", "", 48000, 24, "24", kSeconds};
  for (int i = 0; i < channels; ++i) {
    TALVENNeutralElement e;
    e.id = "o" + std::to_string(i);
    e.kind = "object";
    e.audio.fileURL = file;
    e.audio.channels = {i};
    e.trajectory = {{0, -1, 0, 1, 0}, {30, 1, 0, 1, 0}};
    scene.elements.push_back(e);
  }
  return scene;
}

// A 7.1.4 bed on a file of its own and mono objects, each on its own file,
// circling at heights of their own over the whole length.
TALVENNeutralScene bedAndObjects() {
  TALVENNeutralScene scene;
  scene.meta = {"bench", "", 48000, 24, "24", kBedSeconds};
  TALVENNeutralElement bed;
  bed.id = "bed";
  bed.kind = "bed";
  bed.audio.fileURL = path("bed.wav");
  bed.speakerLabels = {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltb", "Rtb"};
  for (int c = 0; c < 12; ++c) bed.audio.channels.push_back(c);
  for (const auto& label : bed.speakerLabels) bed.bedPositions.push_back(neutralKeyForSpeakerLabel(label));
  scene.elements.push_back(bed);
  for (int i = 0; i < kBedObjects; ++i) {
    TALVENNeutralElement e;
    e.id = "o" + std::to_string(i);
    e.kind = "object";
    e.audio.fileURL = path("object" + std::to_string(i) + ".wav");
    e.audio.channels = {0};
    for (int k = 0; k <= kBedSeconds; k += 5) {
      const double turn = 6.283185307179586 * (k / 60.0 + i / 32.0);
      e.trajectory.push_back({static_cast<double>(k), static_cast<float>(std::cos(turn)),
                              static_cast<float>(std::sin(turn)), static_cast<float>(i % 4) / 4, 0});
    }
    scene.elements.push_back(e);
  }
  return scene;
}

// One export and what any export of it must at least read and write.
struct Export {
  TALVENNeutralScene scene;
  std::vector<std::string> sources;
  uint64_t dataBytes = 0;
};
std::map<std::string, Export> exports;

void exportOurs(benchmark::State& state, const std::string& name) {
  const Export& job = exports.at(name);
  for (auto _ : state) {
    const uint64_t before = bytesReadSoFar();
    if (!writeADMBWF(job.scene, path("again.wav"), false)) state.SkipWithError("write failed");
    uint64_t sourceBytes = 0;
    for (const std::string& file : job.sources) sourceBytes += std::filesystem::file_size(file);
    if (name == "reexport128")
      rereadShare = static_cast<double>(bytesReadSoFar() - before) / static_cast<double>(sourceBytes);
  }
  std::filesystem::remove(path("again.wav"));
}

void exportLimit(benchmark::State& state, const std::string& name) {
  const Export& job = exports.at(name);
  std::string command = "cat";
  for (const std::string& file : job.sources) command += " '" + file + "'";
  command += " > /dev/null && dd if=/dev/zero of='" + path("limit.bin") + "' bs=1M count=" +
             std::to_string(job.dataBytes >> 20) + " conv=fsync status=none";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat or dd failed");
  std::filesystem::remove(path("limit.bin"));
}

// A field of this process's memory in bytes: "VmHWM:", the peak resident
// memory since it started, or "VmRSS:", what it holds now.
double residentBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  double kB = 0;
  while (status >> key)
    if (key == field && status >> kB) return kB * 1024;
  return 0;
}

// Reads a file in a process of its own, which reports its own peak resident
// memory in a file and exits 0 when it read a scene. (The spawn's rusage would
// not do: until it execs, the child shares this process's memory, whose peak
// it then inherits.) Whether the read must succeed, and where the peak goes.
void readInProcess(benchmark::State& state, const char* file, bool reads, double* peak, double* before = nullptr) {
  for (auto _ : state) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string big = path(file);
    std::string report = path("peak.txt");
    char* argv[] = {self.data(), const_cast<char*>("--read-adm"), big.data(), report.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start the reader");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) == 0) != reads)
      state.SkipWithError(reads ? "read failed" : "the amplifying file was read");
    double held = 0;
    std::ifstream(report) >> *peak >> held;
    if (before) *before = held;
  }
}

void readOurs(benchmark::State& state) { readInProcess(state, "blocks.wav", true, &readMaxRSSBytes); }
void readAmplified(benchmark::State& state) {
  readInProcess(state, "amplified.wav", false, &amplifiedMaxRSSBytes, &amplifiedHeldBytes);
}

// The axml of the amplifying file: every object its own pack and track, every
// pack the one shared channel format.
std::string amplifyingXML() {
  std::string x = "<?xml version=\"1.0\"?><ebuCoreMain><coreMetadata><format><audioFormatExtended>\n";
  for (int i = 1; i <= kSharingObjects; ++i) {
    const std::string n = std::to_string(i);
    x += "<audioObject audioObjectID=\"AO_" + n + "\"><audioPackFormatIDRef>AP_" + n +
         "</audioPackFormatIDRef><audioTrackUIDRef>ATU_00000001</audioTrackUIDRef></audioObject>\n"
         "<audioPackFormat audioPackFormatID=\"AP_" + n + "\" typeDefinition=\"Objects\">"
         "<audioChannelFormatIDRef>AC_1</audioChannelFormatIDRef></audioPackFormat>\n";
  }
  x += "<audioChannelFormat audioChannelFormatID=\"AC_1\" typeDefinition=\"Objects\">\n";
  for (int b = 0; b < kSharedBlocks; ++b) {
    char block[256];
    std::snprintf(block, sizeof block,
                  "<audioBlockFormat audioBlockFormatID=\"AB_%d\" rtime=\"00:00:%02d.%03d00\" duration=\"00:00:00.00100\">"
                  "<cartesian>1</cartesian><position coordinate=\"X\">0.%d</position>"
                  "<position coordinate=\"Y\">0</position></audioBlockFormat>\n",
                  b, b / 1000, b % 1000, b % 7);
    x += block;
  }
  return x + "</audioChannelFormat></audioFormatExtended></format></coreMetadata></ebuCoreMain>";
}

// A little silence behind the amplifying axml (odd lengths padded, as RIFF wants).
bool writeAmplified() {
  std::string axml = amplifyingXML();
  amplifiedAxmlBytes = static_cast<double>(axml.size());
  const auto le = [](uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    return out;
  };
  const std::string fmt = le(1, 2) + le(1, 2) + le(48000, 4) + le(144000, 4) + le(3, 2) + le(24, 2);
  std::string body = "WAVEfmt " + le(16, 4) + fmt + "axml" + le(static_cast<uint32_t>(axml.size()), 4) + axml;
  if (axml.size() % 2) body.push_back('\0');
  body += "data" + le(300, 4) + std::string(300, '\0');
  std::ofstream(path("amplified.wav"), std::ios::binary) << "RIFF" << le(static_cast<uint32_t>(body.size()), 4) << body;
  return true;
}

void readXmllint(benchmark::State& state) {
  const std::string command = "xmllint --noout '" + path("blocks.axml") + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
}


// An ADM file of `channels` objects, each on a track of its own, to export again.
bool makeReexport(const std::string& name, int channels) {
  const std::string tracks = path("tracks.wav");
  const std::string make = "sox -n -r 48000 -c " + std::to_string(channels) + " -b 24 '" + tracks + "' synth " +
                           std::to_string(kSeconds) + " whitenoise vol 0.1";
  if (std::system(make.c_str()) != 0) return false;
  const std::string source = path(name + ".wav");
  if (!writeADMBWF(objectsOn(tracks, channels), source, false)) return false;
  std::filesystem::remove(tracks);
  const auto scene = readADMBWF(source);
  if (!scene) return false;
  exports[name] = {*scene, {source}, uint64_t{3} * channels * 48000 * kSeconds};
  return true;
}

bool makeBedAndObjects() {
  const auto noise = [](const std::string& file, int channels) {
    return std::system(("sox -n -r 48000 -c " + std::to_string(channels) + " -b 24 '" + file + "' synth " +
                        std::to_string(kBedSeconds) + " whitenoise vol 0.1")
                           .c_str()) == 0;
  };
  Export job{bedAndObjects(), {path("bed.wav")}, uint64_t{3} * (12 + kBedObjects) * 48000 * kBedSeconds};
  if (!noise(path("bed.wav"), 12)) return false;
  for (int i = 0; i < kBedObjects; ++i) {
    job.sources.push_back(path("object" + std::to_string(i) + ".wav"));
    if (!noise(job.sources.back(), 1)) return false;
  }
  exports["bed714+32"] = std::move(job);
  return true;
}

bool makeFiles() {
  if (!makeReexport("reexport128", kChannels) || !makeReexport("reexport130", kWideChannels) ||
      !makeBedAndObjects())
    return false;

  // One object whose trajectory has 10^6 keys over a short silent file.
  const std::string silence = path("silence.wav");
  if (std::system(("sox -n -r 48000 -c 1 -b 24 '" + silence + "' trim 0 0.1").c_str()) != 0) return false;
  TALVENNeutralScene path1;
  path1.meta = {"blocks", "", 48000, 24, "24", 0.1};
  TALVENNeutralElement object;
  object.id = "path";
  object.kind = "object";
  object.audio.fileURL = silence;
  object.audio.channels = {0};
  object.audio.clipLen = 0.1;
  for (int i = 0; i < kBlocks; ++i)
    object.trajectory.push_back({i * 0.001, static_cast<float>(i % 200) / 100 - 1, 0, 0.5f, 0});
  path1.elements.push_back(object);
  const std::string axml = admXMLDocument(path1);
  axmlBytes = static_cast<double>(axml.size());
  std::ofstream(path("blocks.axml"), std::ios::binary) << axml;
  return writeADMBWF(path1, path("blocks.wav"), false) && writeAmplified();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--read-adm") == 0) {
    const double held = residentBytes("VmRSS:");
    const bool read = readADMBWF(argv[2]).has_value();
    std::ofstream(argv[3]) << residentBytes("VmHWM:") << ' ' << held;
    return read ? 0 : 1;
  }
  char base[] = "/tmp/talven-bench-adm-XXXXXX";
  if (!mkdtemp(base)) return 1;
  folder = base;
  if (!makeFiles()) return 1;
  std::string warm = "cat '" + path("blocks.wav") + "'";
  for (const auto& [name, job] : exports)
    for (const std::string& file : job.sources) warm += " '" + file + "'";
  std::system((warm + " > /dev/null").c_str());

  for (const char* name : {"reexport128", "reexport130", "bed714+32"}) {
    const std::string n = name;
    benchmark::RegisterBenchmark((n + "/cat+dd").c_str(), [n](benchmark::State& state) { exportLimit(state, n); })
        ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark((n + "/talven").c_str(), [n](benchmark::State& state) { exportOurs(state, n); })
        ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  }
  benchmark::RegisterBenchmark("read1Mblocks/xmllint", readXmllint)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("read1Mblocks/talven", readOurs)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::RegisterBenchmark("amplified/talven", readAmplified)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* peer) { return reporter.ratio(ours, peer); };
  std::printf("re-export of %d channels x %d s: time %.2f x cat+dd (target at most 2), read %.2f x the file\n",
              kChannels, kSeconds, ratio("reexport128/talven", "reexport128/cat+dd"), rereadShare);
  std::printf("re-export of %d channels x %d s: time %.2f x cat+dd (target at most 2)\n", kWideChannels, kSeconds,
              ratio("reexport130/talven", "reexport130/cat+dd"));
  std::printf("export of a 7.1.4 bed and %d moving objects x %d s: time %.2f x cat+dd (target at most 2)\n",
              kBedObjects, kBedSeconds, ratio("bed714+32/talven", "bed714+32/cat+dd"));
  std::printf("reading %d blocks (axml %.0f MB): time %.2f x xmllint --noout (target at most 1.5), peak memory %.2f x "
              "the axml (target at most 4)\n",
              kBlocks, axmlBytes / 1e6, ratio("read1Mblocks/talven", "read1Mblocks/xmllint"),
              readMaxRSSBytes / axmlBytes);
  std::printf("%d objects sharing %d blocks (axml %.1f MB): refused in %.2f s (target under 2), memory added %.2f x "
              "the axml (target under 4)\n",
              kSharingObjects, kSharedBlocks, amplifiedAxmlBytes / 1e6, reporter.secondsOf("amplified/talven"),
              (amplifiedMaxRSSBytes - amplifiedHeldBytes) / amplifiedAxmlBytes);
  std::system(("rm -rf '" + folder + "'").c_str());
  return 0;
}
