#pragma once
// Runs code in a child process whose address space is bounded, as `ulimit -v`
// bounds a program's: an allocation past the bound fails (malloc gives nothing,
// new throws), which shows how code behaves when memory runs out. The child is
// a death test of the thread-safe style (the test runs again up to the call in
// a fresh process); it must end normally, without a failure, so a crash or an
// abort there fails the test. Header only.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

namespace testenv {

// The address space this process holds now (its VmSize), in bytes.
inline rlim_t heldAddressSpace() {
  std::ifstream status("/proc/self/status");
  std::string key;
  rlim_t held_kib = 0;
  while (status >> key && key != "VmSize:") status.ignore(1 << 12, '\n');
  status >> held_kib;
  return held_kib << 10;
}

// fn in a child whose address space may hold at most `bytes` (a function of
// what the child holds when it starts, so a bound can be set relative to it).
// Under a sanitizer, which reserves terabytes of shadow memory, fn runs here
// without a bound.
inline void endsNormallyWithinAddressSpace(const std::function<rlim_t()>& bytes, const std::function<void()>& fn) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  (void)bytes;
  fn();
#else
  const auto child = [&] {
    const rlim_t limit = bytes();
    const rlimit bound{limit, limit};
    setrlimit(RLIMIT_AS, &bound);
    fn();
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace testenv
