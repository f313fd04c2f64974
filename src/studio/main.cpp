// talven-studio: wires the program, loads its settings and rig, and runs.
#include "studio/wiring.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  wireProgram();
  // The application shell and its first window come with the folders above
  // the engine; until then the program stops once it is wired.
  std::puts("TALVEN Studio: engine wired; no main window in this build yet.");
  return 0;
}
