#pragma once
// Helpers shared by the test executables.
#include <gtest/gtest.h>

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace testenv {

// The per-run scratch folder; HOME (so ~/Music), XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR all point inside it, so no test
// touches the user's files.
QString scratchRoot();

// A file or folder of the source tree this build was configured from, by its path
// below the top ("tests/x.py"). The path is compiled into one file of the harness
// only, so that the compiler cache serves every other test file to a clone in
// another folder.
std::string sourceFile(std::string_view relative);

// Runs a shell command line; returns its exit status and, when asked, its standard output.
int run(const std::string& commandLine, std::string* output = nullptr);

// Runs a Python script with the system interpreter (which has numpy and scipy);
// returns its exit status and, when asked, its standard output.
int runPython(const std::string& script, std::string* output = nullptr);
// The same for a script file of the source tree, with its command-line arguments.
int runPythonFile(const std::string& path, const std::string& arguments, std::string* output = nullptr);

// Whether a command-line judge is on PATH, for ASSERT_TRUE: scripts/install-deps.sh
// installs every judge the tests use, so a missing one fails the test.
::testing::AssertionResult toolInstalled(const char* name);

// Runs the event loop until done() holds or the time is up, whatever the load on
// the machine; returns done(). For results that other threads post to this one.
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// A folder below the scratch root (made on first use), for one test file's fixtures.
std::string scratchFolder(const std::string& name);

// Runs a command line that must succeed (a test failure otherwise) and returns
// its standard output; its error output is dropped.
std::string commandOutput(const std::string& commandLine);

// Numbers in the text of tools, scripts and command lines, written and read with
// a point whatever locale the tests run under (they also run under de_DE).
std::string fixedText(double value, int decimals);
// A number as std::to_string writes it ("%f": six decimals for floating types).
template <typename T>
std::string numberText(T value) {
  if constexpr (std::is_floating_point_v<T>)
    return fixedText(static_cast<double>(value), 6);
  else
    return std::to_string(value);
}
// The number at the start of the text after blanks, like std::stod; NaN when there is none.
double numberIn(std::string_view text);

}  // namespace testenv
