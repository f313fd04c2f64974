/*
 * Finds the helper tools in one folder, runs them as child processes and logs their output when
 * they fail. runTool sends the child's standard output and error into a single pipe, reads it to
 * the end, then collects the exit status. While the child runs, its process id is registered so
 * that a cancel from elsewhere can end it.
 */
#include "formats/iamf/tool_runner.h"

#include "core/jobs.h"
#include "core/log.h"

#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Guards folderOverride, which is read and written only under this lock.
std::mutex folderMutex;
std::string folderOverride;

std::string executableFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// Ends a descriptor when its owner goes out of scope.
struct Descriptor {
  // -1 stands for no descriptor; close() sets it again, so an explicit close followed by the
  // destructor closes only once.
  int fd = -1;
  ~Descriptor() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// One invalid byte empties the whole text. Stateless makes a sequence cut off at the end count as
// an error, and the conversion to QString is what runs the decoder before hasError() is asked.
std::string utf8OrEmpty(const std::string& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  static_cast<void>(QString(decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))));
  return decoder.hasError() ? std::string() : bytes;
}

}  // namespace

std::string talvenToolFolder() {
  {
    std::lock_guard lock(folderMutex);
    if (!folderOverride.empty()) return folderOverride;
  }
  // A program in "/opt/app/bin" gets "/opt/app/libexec/talven".
  return (std::filesystem::path(executableFolder()) / ".." / "libexec" / "talven").lexically_normal().string();
}

void setTalvenToolFolder(const std::string& folder) {
  std::lock_guard lock(folderMutex);
  folderOverride = folder;
}

std::optional<std::string> toolURL(std::string_view name) {
  // A slash is refused so that a name cannot lead out of the tool folder.
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  const std::string path = talvenToolFolder() + "/" + std::string(name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return path;
}

TALVENToolRun runTool(const std::string& executable, const std::vector<std::string>& arguments) {
  TALVENToolRun run;
  std::array<int, 2> ends{-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the child; the duplicates made as 1 and
  // 2 do not carry the flag and stay open.
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    run.startError = std::strerror(errno);
    return run;
  }
  Descriptor readEnd{ends[0]}, writeEnd{ends[1]};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 1);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.fd, 2);
  std::vector<std::string> words{executable};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into `words`, which must not change until the spawn has returned.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process holds a write end, the read loop would never see the end of the output.
  writeEnd.close();
  if (spawned != 0) {
    run.startError = std::strerror(spawned);
    return run;
  }

  setRunningToolProcess(pid);
  // A cancel that came while the tool was starting found the slot empty.
  if (jobCancelRequested.load()) terminateRunningToolProcess();
  std::string bytes;
  std::array<char, 65536> buffer{};
  for (;;) {
    // Reading comes before waitpid because a child that fills the pipe blocks until someone
    // empties it.
    const ssize_t got = ::read(readEnd.fd, buffer.data(), buffer.size());
    if (got > 0) {
      bytes.append(buffer.data(), static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  clearRunningToolProcess();
  // An exit with 3 gives 3; an end by signal 15 gives 143.
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  run.output = utf8OrEmpty(bytes);
  return run;
}

std::vector<std::string> toolOutputLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t from = 0;
  // Empty lines and a trailing carriage return are dropped: "a\r\n\nb" gives "a" and "b".
  while (from <= output.size()) {
    size_t end = output.find('\n', from);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
    from = end + 1;
  }
  return lines;
}

void logToolFailure(const std::string& exitLine, const std::string& prefix, const std::string& output,
                    size_t lastLines) {
  talvenLog(TALVENLogLevel::error, exitLine);
  const std::vector<std::string> lines = toolOutputLines(output);
  // With 20 lines and a limit of 8 the log starts at index 12; a limit of 0 logs them all.
  const size_t first = lastLines == 0 || lines.size() <= lastLines ? 0 : lines.size() - lastLines;
  for (size_t i = first; i < lines.size(); ++i) talvenLog(TALVENLogLevel::error, prefix + lines[i]);
}
