// studio-probe: the studio started as talven-studio starts it, for the test on
// a real X server (studio_x11.sh). Where the main view will answer, it answers
// from files in $TALVEN_PROBE_DIR: the quit guard says what "guard" holds
// ("true" or "false"); every question, document hand-over and window opened
// is written as a line to "log". $TALVEN_PROBE_OPEN lists window ids to open.
#include "app/studio_app.h"
#include "core/slots.h"
#include "core/slots_handover.h"
#include "studio/startup.h"

#include <QApplication>
#include <QFile>

namespace {

QString probeDir() { return qEnvironmentVariable("TALVEN_PROBE_DIR"); }

void logLine(const QString& line) {
  QFile log(probeDir() + QStringLiteral("/log"));
  if (log.open(QIODevice::Append)) log.write(line.toUtf8() + '\n');
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return runStudio(app, app.arguments().mid(1), [](TALVENStudioApp& studio) {
    onQuitGuard.fill([] {
      logLine(QStringLiteral("asked"));
      QFile answer(probeDir() + QStringLiteral("/guard"));
      return answer.open(QIODevice::ReadOnly) && answer.readAll().trimmed() == "true";
    });
    onOpenURL.fill([](const QString& path) { logLine(QStringLiteral("url ") + path); });
    onOpenInPlayer.fill([](const QStringList& paths) { logLine(QStringLiteral("player ") + paths.join(' ')); });
    // As the main view does once its slots are filled: documents that waited.
    if (pendingOpenURL) onOpenURL(*std::exchange(pendingOpenURL, std::nullopt));
    if (!pendingOpenFiles.isEmpty()) onOpenInPlayer(std::exchange(pendingOpenFiles, {}));

    const auto windowLine = [](const QString& id, QWidget* window) {
      logLine(QStringLiteral("window %1 %2").arg(id).arg(window->winId()));
    };
    windowLine(mainWindowId, studio.windows().window(mainWindowId));
    for (const QString& id : qEnvironmentVariable("TALVEN_PROBE_OPEN").split(QLatin1Char(','), Qt::SkipEmptyParts))
      windowLine(id, studio.openWindow(id));
  });
}
