#include "core/jobs.h"

#include "core/localized_text.h"
#include "scripted_dialogs.h"
#include "support/log_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>

namespace jobs_test {
namespace {

QString outputPath(const QString& name) { return testenv::scratchRoot() + "/Music/jobs/" + name; }

void makeOutput(const QString& path, bool folder) {
  QDir().mkpath(folder ? path : QFileInfo(path).absolutePath());
  QFile file(folder ? path + "/part.wav" : path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

// The clean-up deletes what the interrupted step made, and only that: a file
// that lay at the output name before the step began (an earlier run's result,
// which a failing writer leaves in place) stays, as does one a failed step
// without a cancel made.
TEST(Jobs, CleanUpOnlyAfterACancelledIncompleteStep) {
  struct Case {
    const char* name;
    bool cancelled, completed, folder;
    bool older;  // the output lay there before the step began, and the step left it
    bool expectAborted, expectRemoved;
  };
  const Case cases[] = {
      {"completed with the flag set", true, true, false, false, false, false},
      {"incomplete without a cancel", false, false, false, false, false, false},
      {"cancelled partial file", true, false, false, false, true, true},
      {"cancelled partial folder", true, false, true, false, true, true},
      {"cancelled over an older file", true, false, false, true, true, false},
      {"cancelled over an older folder", true, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TALVENJobScope job;
    setRunningToolProcess(-1);
    const QString output = outputPath(QString("out-%1").arg(c.name).replace(' ', '_'));
    if (c.older) makeOutput(output, c.folder);
    const TALVENJobOutput seen(output);
    if (!c.older) makeOutput(output, c.folder);
    jobCancelRequested = c.cancelled;
    LogCapture log;
    EXPECT_EQ(cleanUpAbortedJob(c.completed, seen), c.expectAborted);
    log.finish();
    EXPECT_EQ(QFileInfo::exists(output), !c.expectRemoved);  // deleted, not trashed
    EXPECT_FALSE(QFileInfo::exists(testenv::scratchRoot() + "/data/Trash/files/" + QFileInfo(output).fileName()));
    EXPECT_EQ(runningToolProcess().has_value(), !c.expectAborted);
    const auto lines = log.lines();
    if (c.expectAborted) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_TRUE(lines[0].ends_with("[⚠️ TALVEN WARNING] job_aborted"));
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
  {
    TALVENJobScope job;
    jobCancelRequested = true;
    setRunningToolProcess(-1);
    EXPECT_TRUE(cleanUpAbortedJob(false));  // no output: only the slot is cleared
    EXPECT_FALSE(runningToolProcess().has_value());
  }
  EXPECT_FALSE(jobCancelRequested.load());  // the end of a job clears the flag
}

TEST(Jobs, OverlappingJobsKeepACancel) {
  {
    TALVENJobScope first;
    setRunningToolProcess(-1);
    jobCancelRequested = true;  // the first job is cancelled
    {
      TALVENJobScope second;  // a start beside it takes nothing back
      EXPECT_TRUE(jobCancelRequested.load());
      EXPECT_TRUE(runningToolProcess().has_value());
    }
    EXPECT_TRUE(jobCancelRequested.load());  // nor does its end while the first runs
  }
  EXPECT_FALSE(jobCancelRequested.load());  // the last end clears it
  clearRunningToolProcess();

  // An unmatched end never drives the count below zero.
  endJob();
  jobCancelRequested = true;
  beginJob();
  EXPECT_FALSE(jobCancelRequested.load());
  endJob();
}

TEST(Jobs, CancelTerminatesTheRunningTool) {
  TALVENJobScope job;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  setRunningToolProcess(child);
  ::testing::internal::CaptureStdout();
  requestJobCancel();
  ::testing::internal::GetCapturedStdout();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(jobCancelRequested.load());

  // Once the tool has ended and been reaped, its id may belong to another
  // process: the slot's handle signals nothing.
  const pid_t quick = fork();
  ASSERT_GE(quick, 0);
  if (quick == 0) _exit(0);
  setRunningToolProcess(quick);
  ASSERT_EQ(waitpid(quick, &status, 0), quick);
  EXPECT_FALSE(terminateRunningToolProcess());
  clearRunningToolProcess();
}

TEST(Jobs, MemoryGuard) {
  EXPECT_EQ(ramGuardNeedBytes(64, 20.0), 64ull * 20 * 48000 * 4 * 5 / 4);
  EXPECT_EQ(ramGuardNeedBytes(1ull << 62, 20.0), UINT64_MAX / 4);  // saturates instead of wrapping
  const auto available = availableMemoryBytes();
  ASSERT_TRUE(available.has_value());
  ASSERT_GT(*available, 0u);

  languageLookup.fill([](const QString& key) {
    return key == "ram_guard_body" ? QString("%d objects need %.1f GB, %.1f GB free") : key;
  });
  // Far more objects than any machine holds rings for.
  const uint64_t tooMany = *available / ramGuardNeedBytes(1, 20.0) * 2 + 1;
  for (const int answer : {0, 1, -1}) {
    SCOPED_TRACE(answer);
    ScriptedDialogs::Script script{{answer}, {}, {}, 0};
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    EXPECT_EQ(ramGuardConfirm(tooMany), answer == 0);
    ASSERT_EQ(script.alertsShown.size(), 1u);
    EXPECT_EQ(script.alertsShown[0].message, "ram_guard_title");
    EXPECT_TRUE(script.alertsShown[0].informativeText.startsWith(QString::number(tooMany) + " objects need "));
    EXPECT_EQ(script.alertsShown[0].buttons, (QStringList{"ram_guard_play", "ram_guard_cancel"}));
  }

  ScriptedDialogs::Script quiet;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(quiet));
  EXPECT_TRUE(ramGuardConfirm(1));  // enough memory: no question
  bool fromWorker = false;
  std::thread([&] { fromWorker = ramGuardConfirm(tooMany); }).join();
  EXPECT_TRUE(fromWorker);  // no question can be shown off the main thread
  EXPECT_TRUE(quiet.alertsShown.empty());
  setTalvenDialogs(nullptr);
  languageLookup.clear();
}

}  // namespace jobs_test
