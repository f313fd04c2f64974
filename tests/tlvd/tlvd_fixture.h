#pragma once
// Small fixtures for the package tests: files and slice records built by hand
// (independently of the slice writer).
#include "support/file_text.h"
#include "support/test_env.h"
#include "support/test_signals.h"
#include "tlvd/delivery_format.h"
#include "tlvd/stored_zip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tlvdtest {

using ::readFile;

namespace fs = std::filesystem;

// A fresh, empty folder below the scratch root.
inline std::string freshFolder(const std::string& name) {
  const std::string path = testenv::scratchFolder(name);
  fs::remove_all(path);
  fs::create_directories(path);
  return path;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// A slice record: head, the header's JSON as given, then the payload.
inline std::vector<uint8_t> sliceRecord(const nlohmann::json& header, const std::vector<uint8_t>& payload,
                                        uint16_t version = 1) {
  const std::string text = header.dump();
  std::vector<uint8_t> out{'T', 'L', 'V', 'S'};
  tlvd::putU16(out, version);
  tlvd::putU16(out, 0);
  tlvd::putU32(out, static_cast<uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A sine that is exactly zero outside [from, to) seconds.
inline std::vector<float> toneBetween(double length_s, double from_s, double to_s, double hz = 440,
                                      float amplitude = 0.5f, double rate = 48000) {
  std::vector<float> s = testsignals::sineFrames(hz, amplitude, static_cast<size_t>(length_s * rate), rate);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    if (t < from_s || t >= to_s) s[i] = 0.0f;
  }
  return s;
}

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

// spatial.json records of a project.
inline nlohmann::json trackJSON(const std::string& id, const std::string& file, const std::string& type = "spatial_object") {
  return {{"id", id}, {"filename", file}, {"name", id}, {"type", type}, {"initial_volume", 1.0}};
}

inline void writeSpatial(const std::string& folder, const nlohmann::json& tracks, const nlohmann::json& movements = nlohmann::json::array()) {
  writeFile(folder + "/spatial.json",
            nlohmann::json{{"version", "1"},
                 {"tracks", tracks},
                 {"movements", movements},
                 {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0.0}}}}
                .dump());
}

// Packs a project folder whose slices were written into a ".tlvd" archive, in
// the package's entry order.
inline std::string packFolder(const std::string& folder, const std::string& archive) {
  std::vector<TLVZipEntry> entries{
      TLVZipEntry::fromFile("manifest.json", folder + "/manifest.json"),
      TLVZipEntry::fromFile("index.json", folder + "/slices/index.json"),
      TLVZipEntry::fromFile("spatial.json", folder + "/spatial.json"),
      TLVZipEntry::fromFile("envelope.bin", folder + "/slices/envelope.bin"),
  };
  if (fs::exists(folder + "/cover.jpg")) entries.push_back(TLVZipEntry::fromFile("cover.jpg", folder + "/cover.jpg"));
  entries.push_back(TLVZipEntry::fromFile("data.bin", folder + "/slices/data.tlvd"));
  EXPECT_TRUE(writeStoredZip(entries, archive));
  return archive;
}

}  // namespace tlvdtest
