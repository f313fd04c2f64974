// Ten minutes of mono 48 kHz audio through the Opus bridge (96 kbit/s, VBR,
// complexity 10, music, 20 ms frames), beside opusenc and opusdec of opus-tools
// at the same settings on the same samples. Each benchmark reports how many
// times faster than real time it runs ("x_realtime"); run.sh prints the ratios.
#include "analysis/opus_bridge.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kSeconds = 600;
constexpr int kFrame = kRate / 50;
constexpr int kKbps = 96;

// Music-like material: a chord with slow vibrato over quiet noise, quantised to
// 16 bits so that both encoders get exactly the same samples.
const std::vector<int16_t>& pcm16() {
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> out(size_t(kRate) * kSeconds);
    uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (size_t i = 0; i < out.size(); ++i) {
      const double t = double(i) / kRate;
      double x = 0;
      for (const double hz : {110.0, 220.0, 277.18, 329.63, 1760.0})
        x += 0.12 * std::sin(2 * std::numbers::pi * hz * t + 0.3 * std::sin(2 * std::numbers::pi * 5 * t));
      state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
      x += 0.02 * (double((state * 0x2545F4914F6CDD1DULL) >> 40) / double(1 << 24) - 0.5);
      out[i] = int16_t(std::lround(std::clamp(x, -1.0, 1.0) * 32767));
    }
    return out;
  }();
  return samples;
}

const std::vector<float>& pcmFloat() {
  static const std::vector<float> samples = [] {
    std::vector<float> out(pcm16().size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = float(pcm16()[i]) / 32768.0f;
    return out;
  }();
  return samples;
}

std::filesystem::path workFolder() {
  static const std::filesystem::path folder = [] {
    auto path = std::filesystem::temp_directory_path() / "talven_opus_bench";
    std::filesystem::create_directories(path);
    std::ofstream raw(path / "input.raw", std::ios::binary);
    raw.write(reinterpret_cast<const char*>(pcm16().data()), std::streamsize(pcm16().size() * sizeof(int16_t)));
    return path;
  }();
  return folder;
}

struct Packets {
  std::vector<uint8_t> bytes;
  std::vector<int32_t> lengths;
};

Packets encodeAll() {
  OpusEncoder* encoder = talven_opus_encoder_create(kRate, 1, kKbps);
  Packets packets;
  packets.bytes.reserve(size_t(kSeconds) * kKbps * 1000 / 8 * 2);
  uint8_t packet[1275];
  const std::vector<float>& input = pcmFloat();
  for (size_t at = 0; at + kFrame <= input.size(); at += kFrame) {
    const int32_t n = talven_opus_encode(encoder, input.data() + at, kFrame, packet, sizeof packet);
    if (n < 0) std::abort();
    packets.bytes.insert(packets.bytes.end(), packet, packet + n);
    packets.lengths.push_back(n);
  }
  talven_opus_encoder_destroy(encoder);
  return packets;
}

void setRealtimeFactor(benchmark::State& state) {
  state.counters["x_realtime"] =
      benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BridgeEncode(benchmark::State& state) {
  pcmFloat();
  size_t bytes = 0;
  for (auto _ : state) bytes = encodeAll().bytes.size();
  state.counters["kbps"] = double(bytes) * 8 / kSeconds / 1000;
  setRealtimeFactor(state);
}

void BridgeDecode(benchmark::State& state) {
  const Packets packets = encodeAll();
  std::vector<float> out(pcmFloat().size());
  for (auto _ : state) {
    OpusDecoder* decoder = talven_opus_decoder_create(kRate, 1);
    size_t at = 0, written = 0;
    for (const int32_t n : packets.lengths) {
      written += size_t(talven_opus_decode(decoder, packets.bytes.data() + at, n, out.data() + written, kFrame));
      at += size_t(n);
    }
    talven_opus_decoder_destroy(decoder);
    benchmark::DoNotOptimize(out.data());
  }
  setRealtimeFactor(state);
}

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) std::abort();
}

void OpusencEncode(benchmark::State& state) {
  const auto folder = workFolder();
  for (auto _ : state)
    run("opusenc --quiet --raw --raw-bits 16 --raw-rate 48000 --raw-chan 1 --bitrate 96 --vbr --comp 10 "
        "--framesize 20 --music '" + (folder / "input.raw").string() + "' '" + (folder / "peer.opus").string() +
        "'");
  state.counters["kbps"] = double(std::filesystem::file_size(folder / "peer.opus")) * 8 / kSeconds / 1000;
  setRealtimeFactor(state);
}

void OpusdecDecode(benchmark::State& state) {
  const auto folder = workFolder();
  run("opusenc --quiet --raw --raw-bits 16 --raw-rate 48000 --raw-chan 1 --bitrate 96 --vbr --comp 10 "
      "--framesize 20 --music '" + (folder / "input.raw").string() + "' '" + (folder / "peer.opus").string() + "'");
  for (auto _ : state)
    run("opusdec --quiet --float --rate 48000 '" + (folder / "peer.opus").string() + "' - > /dev/null");
  setRealtimeFactor(state);
}

}  // namespace

BENCHMARK(BridgeEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(OpusencEncode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BridgeDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(OpusdecDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
