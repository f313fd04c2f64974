#pragma once
// Command-line options ("--name=value") and shell commands for the benchmarks
// that set their own sizes and run a peer tool beside their own work. Header only.
#include <cstdlib>
#include <cstring>
#include <string>

namespace benchsupport {

// The value of --name=value on the command line, else the fallback.
inline std::string option(int argc, char** argv, const char* name, const char* fallback) {
  const std::string prefix = std::string("--") + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  return fallback;
}

// Runs a shell command; true when it exits with status 0.
inline bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace benchsupport
