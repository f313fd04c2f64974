// The project benchmarks' one executable: each benchmark registers itself in
// its own file, and they run inside a Qt application because the project is a
// QObject with timers, with the allocator set up as the studio sets it.
#include "platform/memory_reuse.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  keepFreedMemoryForReuse();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
