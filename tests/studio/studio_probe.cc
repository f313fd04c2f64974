// studio-probe: the studio started as talven-studio starts it, for the tests on
// a real X server (studio_x11.sh, studio_keys_x11.sh). Where the main view
// does not answer yet, it answers from files in $TALVEN_PROBE_DIR: the quit
// guard says what "guard" holds ("true" or "false"); every question, package
// hand-over, file that joined the player's queue and window opened is written
// as a line to "log".
// $TALVEN_PROBE_OPEN lists window ids to open, $TALVEN_PROBE_IMPORT an audio
// file to import. Every 0.1 s "transport" gets one line "<playing 0|1>
// <playhead frame> <[text of the focused field] or ->"; a file "search" makes
// the probe open the shortcuts card and focus its search field; a file "find"
// holding a button's text (or, for a button showing only a glyph, its
// accessible name) is answered, once such a button shows, by "found" with its
// window and the position of its centre in that window ("<X window id> x y"),
// for the test's real click.
#include "app/studio_app.h"
#include "core/play_queue.h"
#include "core/slots.h"
#include "core/slots_handover.h"
#include "studio/startup.h"

#include "mixer/voice_mixer.h"
#include "project/edit_project.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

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
    // The main view took the package that waited when it first showed: the
    // project is still unpacking it (its end comes through the event loop).
    if (studio.edit().isLoading()) logLine(QStringLiteral("opening"));
    if (pendingOpenURL) onOpenURL(*std::exchange(pendingOpenURL, std::nullopt));
    if (const QString audio = qEnvironmentVariable("TALVEN_PROBE_IMPORT"); !audio.isEmpty())
      studio.edit().importAudioFile(audio);

    auto* status = new QTimer(&studio);
    QObject::connect(status, &QTimer::timeout, [&studio] {
      // Files that reached the player: each new entry of the play tab's queue, once.
      static QSet<QString> queued;
      for (const QString& path : std::as_const(playQueue))
        if (!queued.contains(path)) {
          queued.insert(path);
          logLine(QStringLiteral("player ") + path);
        }
      const TALVENVoiceMixer& mixer = TALVENVoiceMixer::shared();
      auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      // Replaced whole through a rename: the test reads it at any moment and
      // must never see it truncated and not yet written again.
      QSaveFile out(probeDir() + QStringLiteral("/transport"));
      if (out.open(QIODevice::WriteOnly)) {
        out.write(QStringLiteral("%1 %2 %3\n")
                      .arg(int(mixer.isPlaying.load()))
                      .arg(mixer.masterPlayhead.load())
                      .arg(field ? QLatin1Char('[') + field->text() + QLatin1Char(']') : QStringLiteral("-"))
                      .toUtf8());
        out.commit();
      }
      if (QFile find(probeDir() + QStringLiteral("/find")); find.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromUtf8(find.readAll()).trimmed();
        for (QWidget* window : QApplication::topLevelWidgets())
          for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible() && (button->text() == text || button->accessibleName() == text) &&
                find.exists()) {
              const QPoint centre = button->mapTo(window, button->rect().center());
              QSaveFile found(probeDir() + QStringLiteral("/found"));
              if (found.open(QIODevice::WriteOnly)) {
                found.write(
                    QStringLiteral("%1 %2 %3\n").arg(window->winId()).arg(centre.x()).arg(centre.y()).toUtf8());
                found.commit();
              }
              find.remove();
            }
      }
      if (QFile::remove(probeDir() + QStringLiteral("/search"))) {
        QWidget* card = studio.openWindow(QStringLiteral("shortcuts"));
        card->activateWindow();
        if (auto* search = card->findChild<QLineEdit*>()) search->setFocus();
      }
    });
    status->start(100);

    const auto windowLine = [](const QString& id, QWidget* window) {
      logLine(QStringLiteral("window %1 %2").arg(id).arg(window->winId()));
    };
    windowLine(mainWindowId, studio.windows().window(mainWindowId));
    for (const QString& id : qEnvironmentVariable("TALVEN_PROBE_OPEN").split(QLatin1Char(','), Qt::SkipEmptyParts))
      windowLine(id, studio.openWindow(id));
  });
}
