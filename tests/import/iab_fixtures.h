#pragma once
// Immersive audio bitstreams for the reader and extractor tests, built from
// the writer's element builders. Header only.
#include "formats/iab/iab_elements.h"
#include "support/test_env.h"

#include <fstream>
#include <string>
#include <vector>

namespace iab_test {

// Writes bytes to a file in the tests' scratch folder; its path.
inline std::string writeFile(const std::string& name, std::span<const uint8_t> bytes) {
  const std::string path = testenv::scratchFolder("iab") + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A whole frame unit around an IAFrame payload built from a header and elements.
inline TALVENBytes frameUnit(const TALVENBytes& header, const std::vector<TALVENBytes>& elements) {
  TALVENBytes payload = header;
  for (const TALVENBytes& e : elements) appendBytes(payload, e);
  return iabFrameUnit(iabElement(kIABFrameID, payload));
}

}  // namespace iab_test
