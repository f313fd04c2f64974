#pragma once
// The application's own command-line tools (the IAMF decoder and encoder, the
// MP4 muxer): where they lie, and running one to its end on the calling job's
// thread with its output collected, the job's cancel reaching it through the
// running-tool slot. Never a search of PATH and never a shell: the executable
// is the file in the tool folder and the arguments go to it as they are.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The tool folder: "<folder of the executable>/../libexec/talven", or the
// folder set below. Any thread.
std::string talvenToolFolder();
// Points the tool folder elsewhere (tests); the empty text restores the default.
void setTalvenToolFolder(const std::string& folder);

// The tool of that name in the tool folder when a file is there; none otherwise.
std::optional<std::string> toolURL(std::string_view name);

struct TALVENToolRun {
  std::optional<std::string> startError;  // the system's text when the tool could not be started
  int exitStatus = -1;                    // the exit code; 128 + the signal for a tool ended by one
  std::string output;                     // standard output and error as one text; empty unless UTF-8
};

// Starts the tool with the arguments (standard input empty, standard output and
// error into one pipe), puts it into the running-tool slot, reads the pipe to
// its end, waits for the exit and empties the slot. A cancel requested before
// the tool reached the slot ends it as one requested later does. Blocks the
// calling job thread; callers check jobCancelRequested afterwards.
TALVENToolRun runTool(const std::string& executable, const std::vector<std::string>& arguments);

// The non-empty lines of a tool's output, in order.
std::vector<std::string> toolOutputLines(const std::string& output);

// Logs a failed run as errors: the exit line, then `prefix` before each of the
// last `lastLines` non-empty output lines (all lines when 0).
void logToolFailure(const std::string& exitLine, const std::string& prefix, const std::string& output,
                    size_t lastLines = 0);
