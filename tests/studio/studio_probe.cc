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
// for the test's real click. Once the main window shows its 3D view, "scene"
// gets one line "<X window id> x y w h" of the view's place in its window.
// A file "read" holding an object name is answered by "value" with the text
// of the first field inside the widget of that name and the selected track's
// position in the project ("<text>|<x> <y> <z>"). A file "open" holding a
// package's path opens it as the main view opens a file handed to it; the
// 3D view is grabbed from the X server ("before.png") first, then every frame
// period for a second once the project has opened ("after-1.png", …), and
// "opened <pictures>" is logged.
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
#include <QImage>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QSaveFile>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QWindow>

#include "scene3d/scene_view.h"

namespace {

QString probeDir() { return qEnvironmentVariable("TALVEN_PROBE_DIR"); }

void logLine(const QString& line) {
  QFile log(probeDir() + QStringLiteral("/log"));
  if (log.open(QIODevice::Append)) log.write(line.toUtf8() + '\n');
}

void writeWhole(const QString& name, const QByteArray& bytes) {
  QSaveFile out(probeDir() + QLatin1Char('/') + name);
  if (out.open(QIODevice::WriteOnly)) {
    out.write(bytes);
    out.commit();
  }
}

// The main window's shown 3D view.
QOpenGLWidget* sceneView(QWidget* main) {
  for (auto* view : main->findChildren<QOpenGLWidget*>())
    if (view->isVisible()) return view;
  return nullptr;
}

// What the X server shows of the widget: its pixels as they are on the screen,
// not a picture the widget draws for the asking.
QImage grabShown(QWidget* widget) {
  const QPoint at = widget->mapTo(widget->window(), QPoint(0, 0));
  return widget->screen()
      ->grabWindow(widget->window()->winId(), at.x(), at.y(), widget->width(), widget->height())
      .toImage();
}

// Opens the package as the main view opens a handed file, then grabs the 3D
// view every frame period once the project has opened.
void openAndWatch(TALVENStudioApp& studio, const TALVENSlot<void(const QString&)>& viewOpen, const QString& path) {
  QWidget* main = studio.windows().window(mainWindowId);
  QOpenGLWidget* view = main ? sceneView(main) : nullptr;
  if (!view) return logLine(QStringLiteral("opened no 3D view"));
  grabShown(view).save(probeDir() + QStringLiteral("/before.png"));
  auto* connection = new QMetaObject::Connection;
  *connection = QObject::connect(&studio.edit(), &EditProject::isLoadingChanged, view, [&studio, view, connection] {
    if (studio.edit().isLoading()) return;
    QObject::disconnect(*connection);
    delete connection;
    const int frames = scene3d::SceneView::preferredFramesPerSecond();
    auto* watch = new QTimer(view);
    auto taken = std::make_shared<int>(0);
    QObject::connect(watch, &QTimer::timeout, view, [view, watch, taken, frames] {
      grabShown(view).save(probeDir() + QStringLiteral("/after-%1.png").arg(++*taken));
      if (*taken < frames) return;
      watch->stop();
      watch->deleteLater();
      logLine(QStringLiteral("opened %1").arg(*taken));
    });
    watch->start(1000 / frames);
  });
  viewOpen(path);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return runStudio(app, app.arguments().mid(1), [](TALVENStudioApp& studio) {
    // The main view's own opening of a handed package, for "open".
    static const TALVENSlot<void(const QString&)> viewOpen = onOpenURL;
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
      static bool sceneLogged = false;
      if (QWidget* main = studio.windows().window(mainWindowId); main && !sceneLogged)
        if (QOpenGLWidget* view = sceneView(main)) {
          const QPoint at = view->mapTo(main, QPoint(0, 0));
          logLine(QStringLiteral("scene %1 %2 %3 %4 %5")
                      .arg(main->winId())
                      .arg(at.x())
                      .arg(at.y())
                      .arg(view->width())
                      .arg(view->height()));
          sceneLogged = true;
        }
      if (QFile read(probeDir() + QStringLiteral("/read")); read.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(read.readAll()).trimmed();
        read.remove();
        QString text;
        for (QWidget* window : QApplication::topLevelWidgets())
          for (QWidget* widget : window->findChildren<QWidget*>(name))
            if (auto* edit = widget->findChild<QLineEdit*>(); edit && text.isEmpty()) text = edit->text();
        QString position;
        const EditProject& project = studio.edit();
        for (const EditTrack& track : project.tracks())
          if (project.selectedID() == track.id) position = QStringLiteral("%1 %2 %3").arg(track.x).arg(track.y).arg(track.z);
        writeWhole(QStringLiteral("value"), (text + QLatin1Char('|') + position + QLatin1Char('\n')).toUtf8());
      }
      if (QFile open(probeDir() + QStringLiteral("/open")); open.open(QIODevice::ReadOnly)) {
        const QString path = QString::fromUtf8(open.readAll()).trimmed();
        open.remove();
        openAndWatch(studio, viewOpen, path);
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
