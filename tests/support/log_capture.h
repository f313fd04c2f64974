#pragma once
// Turns the program-wide log on while it lives and gives the lines written, so
// tests can compare the texts the system fixes. Standard output (where the log
// also prints) is held back and shown only when the test failed. Captures nest:
// an inner one starts from an empty ring and puts the outer one's switch and
// level back when it ends. Main thread only. Header only; the including test
// links talven_core.
#include "core/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

class LogCapture {
 public:
  explicit LogCapture(TALVENLogLevel level = TALVENLogLevel::all)
      : wasEnabled_(logEnabled.exchange(true)), wasLevel_(logLevel.exchange(level)), holdsStdout_(depth()++ == 0) {
    talvenClearLogLines();
    if (holdsStdout_) ::testing::internal::CaptureStdout();
  }
  ~LogCapture() {
    finish();
    if (::testing::Test::HasFailure()) std::fputs(held_.c_str(), stdout);
    talvenClearLogLines();
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Ends the capture before the capture goes out of scope: the log is switched
  // back and writes no more lines; those written so far stay readable.
  void finish() {
    if (finished_) return;
    finished_ = true;
    if (holdsStdout_) held_ += ::testing::internal::GetCapturedStdout();
    --depth();
    logEnabled = wasEnabled_;
    logLevel = wasLevel_;
  }

  // What standard output got since the capture started or the last call; the
  // capture goes on. Empty for an inner capture, which holds nothing back.
  std::string takeStdout() {
    if (!holdsStdout_ || finished_) return {};
    std::string out = ::testing::internal::GetCapturedStdout();
    held_ += out;
    ::testing::internal::CaptureStdout();
    return out;
  }

  // Every line so far as the log keeps it (time stamp and level prefix), oldest first.
  std::vector<std::string> lines() const { return talvenLogLines(); }
  // Every message so far, without time stamp and level prefix, oldest first.
  std::vector<std::string> messages() const {
    std::vector<std::string> result;
    for (const auto& line : lines()) {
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
  // True when some line holds `text` anywhere.
  bool contains(const std::string& text) const {
    for (const std::string& line : lines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  // True when some line ends with `text` right after the prefix of `level`.
  bool has(TALVENLogLevel level, const std::string& text) const {
    const std::string tagged = "[" + std::string(talvenLogPrefix(level)) + "] " + text;
    for (const std::string& line : lines())
      if (line.ends_with(tagged)) return true;
    return false;
  }
  void clear() const { talvenClearLogLines(); }

 private:
  // Captures alive on the main thread; only the outermost holds standard output.
  static int& depth() {
    static int alive = 0;
    return alive;
  }

  bool wasEnabled_;
  TALVENLogLevel wasLevel_;
  bool holdsStdout_;
  bool finished_ = false;
  std::string held_;
};
