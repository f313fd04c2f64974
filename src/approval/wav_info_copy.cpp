#include "approval/wav_info_copy.h"

#include "core/log.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// The smallest file taken: a RIFF header of 12 bytes and at least one more.
constexpr std::streamoff kMinBytes = 13;
constexpr uint64_t kMaxRIFFSize = 0xFFFF'FFFFu;

void putLE32(std::string& bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

std::string le32(uint32_t value) {
  std::string bytes(4, '\0');
  putLE32(bytes, 0, value);
  return bytes;
}

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool writeBytes(const std::string& path, const std::string& bytes) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

bool copyUnchanged(const std::string& source, const std::string& destination) {
  std::error_code error;
  std::filesystem::remove(destination, error);
  return std::filesystem::copy_file(source, destination, std::filesystem::copy_options::overwrite_existing, error);
}

}  // namespace

std::string wavInfoChunk(const TLVWavInfoTags& tags) {
  std::string payload = "INFO";
  for (const auto& [id, text] : tags) {
    if (id.size() != 4 || text.empty()) continue;
    // The text, its NUL, and one more NUL when that leaves an odd length: every
    // sub-chunk stays word-aligned and its size counts the pad.
    const size_t size = (text.size() + 2) & ~size_t{1};
    payload += id + le32(static_cast<uint32_t>(size)) + text + std::string(size - text.size(), '\0');
  }
  if (payload.size() == 4) return {};
  return "LIST" + le32(static_cast<uint32_t>(payload.size())) + payload;
}

bool writeWavInfoCopy(const std::string& source, const std::string& destination, const TLVWavInfoTags& tags) {
  std::ifstream in(source, std::ios::binary);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.seekg(0, std::ios::end).tellg()) : -1;
  std::string header(12, '\0');
  if (size < kMinBytes || !in.seekg(0).read(header.data(), 12)) {
    talvenLog(TALVENLogLevel::error, "WavInfo: " + fileName(source) + " nicht lesbar");
    return false;
  }
  if (header.compare(0, 4, "RIFF") != 0 || header.compare(8, 4, "WAVE") != 0) return copyUnchanged(source, destination);
  const std::string chunk = wavInfoChunk(tags);
  if (chunk.empty()) return copyUnchanged(source, destination);

  // A file of odd length gets a pad byte first, so the new chunk starts on a
  // word boundary as RIFF requires; the RIFF size counts the pad.
  const uint64_t pad = static_cast<uint64_t>(size) % 2;
  const uint64_t total = static_cast<uint64_t>(size) + pad + chunk.size();
  if (total - 8 > kMaxRIFFSize) {
    talvenLog(TALVENLogLevel::error, "WavInfo: " + fileName(source) + " zu gross fuer die RIFF-Groesse");
    return false;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  if (!in.seekg(0).read(bytes.data(), size)) {
    talvenLog(TALVENLogLevel::error, "WavInfo: " + fileName(source) + " nicht lesbar");
    return false;
  }
  bytes.append(pad, '\0');
  bytes += chunk;
  putLE32(bytes, 4, static_cast<uint32_t>(total - 8));
  if (!writeBytes(destination, bytes)) {
    talvenLog(TALVENLogLevel::error, "WavInfo: " + fileName(destination) + " nicht schreibbar");
    return false;
  }
  talvenLog(TALVENLogLevel::info,
            "WavInfo: " + std::to_string(tags.size()) + " Tags in " + fileName(destination));
  return true;
}
