#pragma once
// Makes file permission bits count for a test process running as root: while
// alive, the calling thread lacks the capabilities that let root read, write
// and search past them, so a folder without write permission refuses new files
// as it would for a user. Linux capabilities are per thread; the work under
// test must run on the thread that made the guard or on threads made after it.
// So the threads of Qt's global pool (the program's background jobs) end when
// the guard starts and when it ends: the pool's next threads inherit the
// guard's rights, and after it the rights of the process as a fresh one has
// them, also where earlier tests of the same process made pool threads. Header
// only.
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QThreadPool>

class PermissionChecks {
 public:
  PermissionChecks() {
    QThreadPool::globalInstance()->waitForDone(60000);
    held_ = syscall(SYS_capget, &header_, saved_) == 0;
    EXPECT_TRUE(held_) << "capget failed";
    if (!held_) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    held_ = syscall(SYS_capset, &header_, reduced) == 0;
    EXPECT_TRUE(held_) << "capset failed";
  }
  ~PermissionChecks() {
    QThreadPool::globalInstance()->waitForDone(60000);
    if (held_) syscall(SYS_capset, &header_, saved_);
  }
  PermissionChecks(const PermissionChecks&) = delete;
  PermissionChecks& operator=(const PermissionChecks&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool held_ = false;
};
