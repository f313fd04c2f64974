#include "core/jobs.h"

#include "core/dialogs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/dispatch.h"
#include "platform/posix_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The tool process by its id and by a process descriptor: a signal sent through
// the descriptor reaches that process or nothing, never another one that was
// given the same id after it ended.
std::mutex toolMutex;
std::optional<pid_t> toolProcess;
UniqueFd toolHandle;

int openProcessHandle(pid_t pid) { return pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1; }

constexpr double kRingSampleRate = 48000.0;
constexpr uint64_t kBytesPerSample = 4;
constexpr double kUsableShare = 0.8;  // leave a fifth of the free memory to the rest of the system

uint64_t saturatingMultiply(uint64_t a, uint64_t b) {
  uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<uint64_t>::max() : product;
}

}  // namespace

std::optional<pid_t> runningToolProcess() {
  std::lock_guard lock(toolMutex);
  return toolProcess;
}

void setRunningToolProcess(pid_t pid) {
  UniqueFd handle(openProcessHandle(pid));
  std::lock_guard lock(toolMutex);
  toolProcess = pid;
  toolHandle = std::move(handle);
}

void clearRunningToolProcess() {
  UniqueFd released;
  std::lock_guard lock(toolMutex);
  toolProcess.reset();
  released = std::move(toolHandle);
}

bool terminateRunningToolProcess() {
  std::lock_guard lock(toolMutex);
  return toolHandle.valid() && ::syscall(SYS_pidfd_send_signal, toolHandle.get(), SIGTERM, nullptr, 0) == 0;
}

namespace {

// Jobs begun and not yet ended. Only the first start clears the flag and
// forgets the tool, and only the last end clears the flag: a job starting or
// ending beside another never takes back that job's cancel, and a cancel
// still reaches the other job's tool. The mutex keeps a start and an end on
// two threads from interleaving between the count and the flag.
std::mutex jobCountMutex;
int jobCount = 0;

}  // namespace

void beginJob() {
  std::lock_guard lock(jobCountMutex);
  if (jobCount++ == 0) {
    jobCancelRequested.store(false);
    clearRunningToolProcess();
  }
}

void endJob() {
  std::lock_guard lock(jobCountMutex);
  if (jobCount > 0 && --jobCount == 0) jobCancelRequested.store(false);
}

void requestJobCancel() {
  jobCancelRequested.store(true);
  terminateRunningToolProcess();
  talvenLog(TALVENLogLevel::info, "Abbruch angefordert");
}

namespace {

std::optional<std::pair<dev_t, ino_t>> identityAt(const QString& path) {
  struct stat status {};
  if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

}  // namespace

TALVENJobOutput::TALVENJobOutput(QString path) : path_(std::move(path)), before_(identityAt(path_)) {}

bool TALVENJobOutput::madeByStep() const {
  const auto now = identityAt(path_);
  return now && now != before_;
}

bool cleanUpAbortedJob(bool completed, const std::optional<TALVENJobOutput>& partialOutput) {
  if (completed || !jobCancelRequested.load()) return false;
  if (partialOutput && partialOutput->madeByStep()) {
    const QString& path = partialOutput->path();
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
      QDir(path).removeRecursively();
    else
      QFile::remove(path);
  }
  clearRunningToolProcess();
  talvenLog(TALVENLogLevel::warning, talvenLocalized(QStringLiteral("job_aborted")).toStdString());
  return true;
}

uint64_t ramGuardNeedBytes(uint64_t objectCount, double ringSeconds) {
  const auto bytesPerObject = static_cast<uint64_t>(ringSeconds * kRingSampleRate * kBytesPerSample);
  return saturatingMultiply(saturatingMultiply(objectCount, bytesPerObject), 5) / 4;
}

std::optional<uint64_t> availableMemoryBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string name;
    uint64_t kib = 0;
    if (fields >> name >> kib && name == "MemAvailable:") return saturatingMultiply(kib, 1024);
  }
  return std::nullopt;
}

bool ramGuardConfirm(uint64_t objectCount, double ringSeconds) {
  if (!isMainThread()) return true;
  const uint64_t need = ramGuardNeedBytes(objectCount, ringSeconds);
  const std::optional<uint64_t> available = availableMemoryBytes();
  if (!available || *available == 0) return true;
  if (static_cast<double>(*available) * kUsableShare >= static_cast<double>(need)) return true;

  TALVENAlert alert;
  alert.style = TALVENAlert::Style::warning;
  alert.message = talvenLocalized(QStringLiteral("ram_guard_title"));
  alert.informativeText = talvenLocalizedFormat(
      QStringLiteral("ram_guard_body"), {static_cast<qulonglong>(objectCount), static_cast<double>(need) / 1e9,
                                         static_cast<double>(*available) / 1e9});
  alert.buttons = {talvenLocalized(QStringLiteral("ram_guard_play")),
                   talvenLocalized(QStringLiteral("ram_guard_cancel"))};
  return talvenDialogs().runAlert(alert) == 0;
}
