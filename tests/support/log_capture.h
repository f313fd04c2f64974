#pragma once
// Turns the program-wide log on while it lives and gives the messages written,
// without time stamp and level prefix, so tests can compare the texts the system
// fixes. Standard output (where the log also prints) is held back and shown only
// when the test failed. Header only; the including test links talven_core.
#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

class LogCapture {
 public:
  LogCapture() {
    talvenClearLogLines();
    logEnabled = true;
    logLevel = TALVENLogLevel::all;
    ::testing::internal::CaptureStdout();
  }
  ~LogCapture() {
    const std::string held = ::testing::internal::GetCapturedStdout();
    if (::testing::Test::HasFailure()) std::fputs(held.c_str(), stdout);
    logEnabled = false;
    logLevel = TALVENLogLevel::warning;
    talvenClearLogLines();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Every message so far, oldest first.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const auto& line : talvenLogLines()) {
      const size_t close = line.find("] ", line.find("] ") + 2);
      result.push_back(close == std::string::npos ? line : line.substr(close + 2));
    }
    return result;
  }
  // The messages that begin with `prefix`, oldest first.
  std::vector<std::string> startingWith(const std::string& prefix) const {
    std::vector<std::string> result;
    for (auto& message : messages())
      if (message.rfind(prefix, 0) == 0) result.push_back(message);
    return result;
  }
  void clear() const { talvenClearLogLines(); }
};
