#pragma once
// The duplicate finder's records: one audio file of a group and one group of
// files with the same decoded audio, the audio extensions it looks at, and the
// bytes a group wastes. Plain values; any thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The lower-case extensions of the files a scan collects.
inline constexpr std::string_view dupeAudioExtensions[] = {"wav",  "wave", "aif", "aiff", "aifc", "caf",
                                                           "flac", "mp3",  "m4a", "ogg",  "opus"};

// One audio file of a group; equal (and hashed) by id alone.
struct TLVDupeFile {
  std::string id;    // new for every record a scan makes
  std::string url;   // the path as the walk of its root found it
  std::string name;  // its last component
  int64_t bytes = 0;  // the file's size; 0 when it could not be read
  double seconds = 0;  // decoded length in frames / rate
  double rate = 0;     // Hz
  int64_t channels = 0;
  // The modification time at the scan (the scan's moment when the file had none).
  std::chrono::system_clock::time_point modified;
  bool keep = false;  // the file that stays when the others go to the Trash

  bool operator==(const TLVDupeFile& other) const { return id == other.id; }
};

// Files with the same audio; equal (and hashed) by id alone. After a scan:
// two or more files, the oldest first, exactly the first one kept.
struct TLVDupeGroup {
  std::string id;
  std::string audioHash;  // 16 lower-case hexadecimal digits
  std::vector<TLVDupeFile> files;
  double seconds = 0;  // of the file that entered the group first

  bool operator==(const TLVDupeGroup& other) const { return id == other.id; }
};

template <>
struct std::hash<TLVDupeFile> {
  size_t operator()(const TLVDupeFile& file) const noexcept { return std::hash<std::string>{}(file.id); }
};
template <>
struct std::hash<TLVDupeGroup> {
  size_t operator()(const TLVDupeGroup& group) const noexcept { return std::hash<std::string>{}(group.id); }
};

// The sizes of the group's files less the largest: what keeping one copy
// saves, whichever file is kept. 0 below two files.
int64_t wastedBytes(const TLVDupeGroup& group);
