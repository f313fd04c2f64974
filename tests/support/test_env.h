#pragma once
// Helpers shared by the test executables.
#include <gtest/gtest.h>

#include <QString>
#include <string>

namespace testenv {

// The per-run scratch folder; HOME (so ~/Music), XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR all point inside it, so no test
// touches the user's files.
QString scratchRoot();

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

// A folder below the scratch root (made on first use), for one test file's fixtures.
std::string scratchFolder(const std::string& name);

// Runs a command line that must succeed (a test failure otherwise) and returns
// its standard output; its error output is dropped.
std::string commandOutput(const std::string& commandLine);

}  // namespace testenv
