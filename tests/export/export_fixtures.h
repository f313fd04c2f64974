#pragma once
// Fixtures of the batch transform tests: scratch folders, file bytes, ffprobe's
// stream fields, and WAV sources with a bext chunk built by Python beside the
// code under test. Header only.
#include "support/file_text.h"
#include "support/float_wav.h"
#include "support/test_env.h"
#include "support/test_signals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace export_test {

namespace fs = std::filesystem;

// A fresh, empty folder below the scratch root.
inline std::string freshFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder("export/" + name);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

// Stream fields as ffprobe reads them, one per line.
inline std::string ffprobe(const std::string& path, const std::string& fields) {
  return testenv::commandOutput("ffprobe -v error -show_entries stream=" + fields + " -of default=nw=1:nk=1 '" +
                                path + "'");
}

// The true peak ffmpeg's EBU R 128 meter reports, dBTP.
inline double ffmpegTruePeak(const std::string& path) {
  std::string out;
  EXPECT_EQ(testenv::run("ffmpeg -nostats -hide_banner -i '" + path + "' -af ebur128=peak=true -f null - 2>&1", &out), 0);
  const size_t block = out.rfind("True peak:");
  const size_t peak = out.find("Peak:", block);
  if (block == std::string::npos || peak == std::string::npos) {
    ADD_FAILURE() << out;
    return 0;
  }
  return testenv::numberIn(out.substr(peak + 5));
}

// The 602 bytes of a bext description with this description and originator,
// followed by the coding history, as Python's struct module lays them out.
inline std::string bextPayloadScript(const std::string& description, const std::string& originator,
                                     const std::string& history) {
  return "import struct\n"
         "payload = struct.pack('<256s32s32s10s8sQH64s190s', b'" + description + "', b'" + originator +
         "', b'REF', b'2026-01-02', b'03:04:05', 0, 1, b'', b'') + b'" + history + "'\n";
}

// A 24-bit stereo WAV of a 1 kHz sine with a bext chunk placed before its data.
inline void writeBwf(const std::string& path, const std::string& payloadScript) {
  std::string out;
  ASSERT_EQ(testenv::runPython(payloadScript + R"(
import math, struct
frames = 4800
data = b''.join(struct.pack('<i', int(0.25 * math.sin(2 * math.pi * 1000 * i / 48000) * 8388607))[:3] * 2
                for i in range(frames))
fmt = struct.pack('<HHIIHH', 1, 2, 48000, 48000 * 6, 6, 24)
def chunk(cid, body):
    return cid + struct.pack('<I', len(body)) + body + (b'\0' if len(body) % 2 else b'')
body = b'WAVE' + chunk(b'fmt ', fmt) + chunk(b'bext', payload) + chunk(b'data', data)
open(')" + path + R"(', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
print(len(payload))
)",
                               &out),
            0)
      << out;
}

// Mono or multichannel float WAV of sines at distinct frequencies.
inline void writeSines(const std::string& path, int channels, double seconds, double rate = 48000,
                       double amplitude = 0.25) {
  testsignals::Channels planes;
  for (int c = 0; c < channels; ++c) planes.push_back(testsignals::sine(220.0 * (c + 1), amplitude, seconds, rate));
  testenv::writeFloatWav(path, planes, rate);
}

}  // namespace export_test
