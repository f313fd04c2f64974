// The file-name sort of picked stems, judged against Python's sorted() over
// unicodedata.normalize("NFC", …) of the names.
#include "stems/file_name_sort.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <sstream>

namespace file_name_sort_test {

namespace {

// The names as Python orders them (code points after NFC, stable), one a line.
std::vector<std::string> pythonOrder(const std::vector<std::string>& paths) {
  std::string list;
  for (const std::string& p : paths) list += p + "\n";
  std::string out;
  EXPECT_EQ(testenv::runPython(R"(
import os, sys, unicodedata
paths = bytes.fromhex(')" + [&] {
    std::string hex;
    for (const unsigned char c : list) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
    return hex;
  }() + R"(').decode('utf-8').split('\n')[:-1]
name = lambda p: os.path.basename(p.rstrip('/')) if p.rstrip('/') else p
for p in sorted(paths, key=lambda p: unicodedata.normalize('NFC', name(p))):
    sys.stdout.buffer.write((p + '\n').encode('utf-8'))
)",
                               &out),
            0);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(FileNameSort, CodePointsAfterNFCStableAndByNameAlone) {
  std::vector<std::string> paths = {"/s/bass.wav", "/s/Kick.wav", "/s/2 Lead.wav", "/s/10 Pad.wav"};
  sortURLsByFileName(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"/s/10 Pad.wav", "/s/2 Lead.wav", "/s/Kick.wav", "/s/bass.wav"}));

  const std::vector<std::string> cases[] = {
      // Equal names in other folders keep their order.
      {"/b/kick.wav", "/a/kick.wav", "/c/Kick.wav", "/a/kick.wav/"},
      // A decomposed é sorts as its composed form (U+00E9, after every ASCII letter).
      {"/x/caf\xC3\xA9.wav", "/x/cafe\xCC\x81.wav", "/x/cafz.wav", "/x/cafe.wav", "/x/caff.wav"},
      // Beyond the 16-bit range: by code point, not by UTF-16 surrogates.
      {"/u/\xF0\x9F\x98\x80.wav", "/u/\xEF\xBC\xA1.wav", "/u/a.wav", "/u/\xC3\x85.wav"},
      {"rel.wav", "/", "dir/", "Zed.aif", "_x.caf", ".hidden.wav"},
  };
  for (const auto& list : cases) {
    std::vector<std::string> sorted = list;
    sortURLsByFileName(sorted);
    EXPECT_EQ(sorted, pythonOrder(list));
  }
}

}  // namespace

}  // namespace file_name_sort_test
