#pragma once
// Fixtures of the tools' tests: float samples handed to NumPy and SciPy
// as raw little-endian files, and the numbers those scripts print. Header only.
#include "support/test_env.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace toolstest {

// Writes the samples as raw 32-bit floats and gives the file's path.
inline std::string rawFloats(const std::string& name, const std::vector<float>& samples) {
  const std::string path = testenv::scratchFolder("tools_raw") + "/" + name + ".f32";
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  return path;
}

// Runs the script and gives every number it printed, in order; none when it failed.
inline std::vector<double> pythonNumbers(const std::string& script) {
  std::string output;
  if (testenv::runPython(script, &output) != 0) return {};
  std::vector<double> numbers;
  std::istringstream words(output);
  for (std::string word; words >> word;) numbers.push_back(testenv::numberIn(word));
  return numbers;
}

}  // namespace toolstest
