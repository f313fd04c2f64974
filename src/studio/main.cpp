// talven-studio: the studio. File arguments (paths or file: URLs) are opened;
// when the studio already runs for this user, they are handed to it.
// --verbose shows every log line on the terminal, not only warnings and errors.
#include "platform/memory_reuse.h"
#include "studio/startup.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
  // Without a display Qt would abort with a page of plugin diagnostics.
  if (!displayAvailable()) {
    std::fputs("talven Studio needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n", stderr);
    return 1;
  }
  keepFreedMemoryForReuse();
  QApplication app(argc, argv);
  return runStudio(app, app.arguments().mid(1));
}
