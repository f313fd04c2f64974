/*
 * Runs outside programs, pumps the event loop and turns numbers into text and back for the tests.
 * runPython writes its script below the scratch root and passes the path to runPythonFile, which
 * builds a shell line for run; commandOutput ends in run as well. scratchRoot reads
 * TALVEN_TEST_ROOT at each call, so the variable must be set before a helper needs a folder.
 */
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <array>
#include <chrono>
#include <thread>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace testenv {

QString scratchRoot() { return QString::fromLocal8Bit(qgetenv("TALVEN_TEST_ROOT")); }

int run(const std::string& commandLine, std::string* output) {
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    if (output) output->append(buffer.data(), n);
  const int status = pclose(pipe);
  // A command ended by a signal gives -1, the same as a pipe that could not be opened.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runPython(const std::string& script, std::string* output) {
  QTemporaryFile file(scratchRoot() + QStringLiteral("/script-XXXXXX.py"));
  if (!file.open()) return -1;
  file.write(script.c_str(), static_cast<qint64>(script.size()));
  // Closing flushes the script to disk before Python reads it; the file itself is removed when
  // this object goes out of scope, after the run.
  file.close();
  return runPythonFile(file.fileName().toStdString(), "", output);
}

std::string sourceFile(std::string_view relative) {
  return std::string(TALVEN_SOURCE_DIR "/") + std::string(relative);
}

int runPythonFile(const std::string& path, const std::string& arguments, std::string* output) {
  // The shell splits the arguments, as they are not quoted; the path is, so it may hold blanks but
  // no single quote.
  return run("/usr/bin/python3 '" + path + "' " + arguments, output);
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  // processEvents returns at once when nothing is queued, so the wait sleeps
  // between rounds and is bounded by time, never by a count of rounds.
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Asked once more, since the last round may have brought the result just as the time ran out.
  return done();
}

::testing::AssertionResult toolInstalled(const char* name) {
  if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " is not installed (scripts/install-deps.sh installs it)";
}

std::string scratchFolder(const std::string& name) {
  const QString path = scratchRoot() + QLatin1Char('/') + QString::fromStdString(name);
  QDir().mkpath(path);
  return path.toStdString();
}

std::string fixedText(double value, int decimals) {
  // The largest double has 309 digits before the point, so with a sign and the point there is room
  // for 89 decimals.
  char text[400];
  const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, end);
}

double numberIn(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars leaves the value alone when it finds no number, so NaN stays as the answer.
  double value = std::nan("");
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string commandOutput(const std::string& commandLine) {
  std::string out;
  // The redirection is added at the end of the text, so in a pipeline it covers the last command
  // only.
  EXPECT_EQ(run(commandLine + " 2>/dev/null", &out), 0) << commandLine;
  return out;
}

}  // namespace testenv
