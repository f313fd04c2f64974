// A timeline panel alone in a window on a real X server, for
// timeline_wheel_x11.sh: prints "at X Y" (the middle of the lanes, in screen
// coordinates) once it shows, then "laneH L pps P" after every change of either.
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "timeline/panel/timeline_panel.h"

#include <QApplication>
#include <QScrollArea>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  EditProject edit(makeDetachedEditContext());
  EditTracks tracks(8);
  for (size_t i = 0; i < tracks.size(); ++i) {
    tracks[i].name = "Track " + std::to_string(i + 1);
    tracks[i].duration = 60;
  }
  edit.setTracks(tracks);
  TimelinePanel panel(std::make_unique<TimelinePanelModel>(edit, 0, nullptr, false), {});
  panel.setWindowTitle(QStringLiteral("timeline probe"));
  panel.setGeometry(0, 0, 1100, 420);
  const auto report = [&panel] {
    std::printf("laneH %.4f pps %.4f\n", panel.model().laneH(), panel.model().pxPerSec());
    std::fflush(stdout);
  };
  QObject::connect(&panel.model(), &TimelinePanelModel::laneHChanged, report);
  QObject::connect(&panel.model(), &TimelinePanelModel::pxPerSecChanged, report);
  panel.show();
  QTimer::singleShot(300, &panel, [&panel] {
    QWidget* lanes = panel.lanesArea()->viewport();
    const QPoint at = lanes->mapToGlobal(lanes->rect().center());
    std::printf("at %d %d\n", at.x(), at.y());
    std::fflush(stdout);
  });
  return app.exec();
}
