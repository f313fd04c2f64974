#pragma once
// Audio files that are not what they claim, made by independent tools: a
// float WAV written by NumPy with one NaN or infinity in a mix of tones and
// noise, a WAV from sox cut to half of the data its header states, and a good
// file under a Latin-1 name (bytes that are no UTF-8). Header only.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testenv {

// What a faulty fixture holds at its bad sample: "nan", "inf" or "-inf" (as
// NumPy's float() reads it).
enum class BadSample { nan, inf, minusInf };
inline const char* badSampleText(BadSample bad) {
  return bad == BadSample::nan ? "nan" : bad == BadSample::inf ? "inf" : "-inf";
}

// A 32-bit float WAV (format tag 3) of `channels` uncorrelated channels, each
// a tone of its own under noise at about -20 dBFS, `seconds` long at `rate`,
// written by NumPy; when `badFrame` is 0 or more, the last channel of that
// frame holds `bad`. The folder is made if missing.
inline void writeNumpyFloatWav(const std::string& path, int channels, double seconds, int64_t badFrame = -1,
                               BadSample bad = BadSample::nan, int rate = 48000) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The path goes in as hex: its bytes need be no UTF-8.
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : path) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  const std::string script =
      "import numpy as np, struct\n"
      "rate, channels, frames = " + std::to_string(rate) + ", " + std::to_string(channels) + ", int(" +
      fixedText(seconds, 6) + " * " + std::to_string(rate) + ")\n"
      "rng = np.random.default_rng(7)\n"
      "t = np.arange(frames) / rate\n"
      "x = np.stack([0.1 * np.sin(2 * np.pi * (220 + 97 * c) * t) + 0.03 * rng.standard_normal(frames)\n"
      "              for c in range(channels)], axis=1).astype('<f4')\n"
      "if " + std::to_string(badFrame) + " >= 0: x[" + std::to_string(badFrame) + ", channels - 1] = float('" +
      badSampleText(bad) + "')\n"
      "data = x.tobytes()\n"
      "fmt = struct.pack('<HHIIHH', 3, channels, rate, rate * 4 * channels, 4 * channels, 32)\n"
      "with open(bytes.fromhex('" + hex + "'), 'wb') as f:\n"
      "    f.write(b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(data)) + b'WAVE')\n"
      "    f.write(b'fmt ' + struct.pack('<I', len(fmt)) + fmt)\n"
      "    f.write(b'data' + struct.pack('<I', len(data)) + data)\n";
  ASSERT_EQ(runPython(script), 0) << path;
}

// A 24-bit WAV of two channels (tones under noise, by sox) whose file ends
// half-way through the data its header states.
inline void writeCutShortWav(const std::string& path, double seconds = 2) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const std::string whole = path + ".whole.wav";
  // The plain PCM form: a 44-byte header before the data.
  commandOutput("sox -D -n -r 48000 -c 2 -b 24 -t wavpcm '" + whole + "' synth " + fixedText(seconds, 3) +
                " sine 330 sine 517 synth pinknoise mix vol 0.3");
  const auto data = std::filesystem::file_size(whole) - 44;
  std::filesystem::copy_file(whole, path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove(whole);
  std::filesystem::resize_file(path, 44 + data / 2);
}

// "café.wav" with the é as the one Latin-1 byte 0xE9, in the folder.
inline std::string latin1Name(const std::string& folder, const std::string& base = "caf", const std::string& ext = ".wav") {
  return folder + "/" + base + "\xE9" + ext;
}

}  // namespace testenv
