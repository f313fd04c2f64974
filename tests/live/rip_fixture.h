#pragma once
// What the recorder's tests share: ramps whose 24-bit quantisation is exact
// (channel c's sample k reads k·128 + c as an integer), playing them so that
// every frame reaches the recorder, the samples of a 24-bit mono WAV as NumPy
// reads them (the independent judge), ffprobe's view of a file, and waiting
// for something on the JACK test server.
#include "support/jack_tone_player.h"
#include "support/test_env.h"

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace riptest {

// k from 1 to frames: (k·128 + c) / 2^23, exact in a float and in 24 bits.
inline std::vector<float> ramp(size_t frames, int channel) {
  std::vector<float> plane(frames);
  for (size_t k = 0; k < frames; ++k) plane[k] = float(int32_t((k % 60000 + 1) * 128) + channel) / 8388608.0f;
  return plane;
}
inline int32_t rampValue(size_t k, int channel) { return int32_t((k % 60000 + 1) * 128) + channel; }

// Plays the planes while the server freewheels at the pace of real time, and
// waits with `wait(done)` until they are played. On a loaded machine a server
// in real time finds cycles late, and a capture then misses, repeats or tears
// a period (the take counts these); in freewheel every client finishes every
// cycle, so a take must hold the planes whole, and the recorder's writer still
// drains at the pace it meets live.
template <typename Wait>
bool playWhole(JackTonePlayer& tone, JackTonePlayer::Planes planes, Wait wait) {
  tone.paceFreewheelAtRealTime();
  if (!tone.freewheel(true)) return false;
  tone.play(std::move(planes));
  const bool played = wait([&] { return tone.finished(); });
  tone.freewheel(false);
  return played;
}

// The samples of a 24-bit mono WAV as integers, read by NumPy from the data
// chunk the header states (RIFF, or RF64 with its ds64 size); empty when the
// file is no such WAV or its header says "RF64" although the take is small
// (files below 4 GiB are plain WAV).
inline std::vector<int32_t> wav24Samples(const std::string& path) {
  const std::string out = testenv::scratchFolder("rip_samples") + "/samples.i32";
  const std::string script =
      "import struct, numpy as np\n"
      "d = open('" + path + "', 'rb').read()\n"
      "assert d[:4] == b'RIFF' and d[8:12] == b'WAVE', d[:4]\n"
      "pos, data = 12, None\n"
      "while pos + 8 <= len(d):\n"
      "    cid, size = d[pos:pos + 4], struct.unpack('<I', d[pos + 4:pos + 8])[0]\n"
      "    if cid == b'fmt ':\n"
      "        assert struct.unpack('<H', d[pos + 10:pos + 12])[0] == 1 and struct.unpack('<H', d[pos + 22:pos + 24])[0] == 24\n"
      "    if cid == b'data':\n"
      "        data = d[pos + 8:pos + 8 + size]\n"
      "        assert len(data) == size\n"
      "        break\n"
      "    pos += 8 + size + (size & 1)\n"
      "b = np.frombuffer(data, dtype=np.uint8).reshape(-1, 3).astype(np.int32)\n"
      "x = b[:, 0] | (b[:, 1] << 8) | (b[:, 2] << 16)\n"
      "x = np.where(x >= 1 << 23, x - (1 << 24), x)\n"
      "x.astype('<i4').tofile('" + out + "')\n";
  std::filesystem::remove(out);
  if (testenv::runPython(script) != 0) return {};
  std::ifstream in(out, std::ios::binary | std::ios::ate);
  std::vector<int32_t> samples(size_t(in.tellg()) / sizeof(int32_t));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(int32_t)));
  return samples;
}

// Whether the samples hold the ramp of `channel` whole from their first
// sound on, `frames` long; the first mismatch otherwise.
inline std::string rampMismatch(const std::vector<int32_t>& samples, int channel, size_t frames) {
  size_t first = 0;
  while (first < samples.size() && samples[first] == 0) ++first;
  if (samples.size() - first < frames)
    return "only " + std::to_string(samples.size() - first) + " of " + std::to_string(frames) + " frames";
  for (size_t k = 0; k < frames; ++k)
    if (samples[first + k] != rampValue(k, channel))
      return "frame " + std::to_string(k) + ": " + std::to_string(samples[first + k]) + " for " +
             std::to_string(rampValue(k, channel));
  return {};
}

// "codec_name sample_rate channels" of the file's stream, by ffprobe.
inline std::string probed(const std::string& path) {
  return testenv::commandOutput("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of "
                                "default=nw=1:nk=1 '" + path + "' | tr '\\n' ' '");
}

template <typename Done>
bool waitFor(Done done, int seconds = 60) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done() && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

}  // namespace riptest
