#include "mainwindow/world_build.h"

#include "app/shell_scene.h"
#include "core/log.h"
#include "core/prefs.h"
#include "mixer/world_nodes.h"
#include "project/edit_project.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool plainFileName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
         name.find("..") == std::string::npos && name.front() != '.';
}

}  // namespace

std::string worldFloorImage(const QString& projectDir, const std::string& fileName) {
  if (fileName.empty()) return {};
  if (plainFileName(fileName)) {
    const QString folder = QDir(QDir(projectDir).filePath(QStringLiteral("world"))).canonicalPath();
    const QFileInfo file(QDir(folder).filePath(QString::fromStdString(fileName)));
    // canonicalFilePath follows links, so a link pointing out of the folder is caught here.
    const QString target = file.canonicalFilePath();
    if (!folder.isEmpty() && !target.isEmpty() && QFileInfo(target).isFile() &&
        target.startsWith(folder + QLatin1Char('/')))
      return target.toStdString();
  }
  talvenLog(TALVENLogLevel::warning, "Floor image refused, the room is built without it: " + fileName);
  return {};
}

void buildWorld(ShellScene& scene, const EditProject& edit, const TALVENPrefs& prefs) {
  const std::string floor = worldFloorImage(edit.projectDir(), edit.worldFloorFile());
  const double scale = edit.scaleM();
  if (!edit.worldShape().empty() && scale > 0.0001) {
    TALVENSceneNode room =
        buildWorldNodes(edit.worldShape(), prefs.lengthUnit().toStdString(), floor, true, edit.worldRadiusM(),
                        edit.worldSizeW(), edit.worldSizeD(), edit.worldSizeH(), scale, edit.worldFloorRotation(),
                        edit.worldFloorOpacity());
    room.position = {edit.listenerX() / scale, -edit.listenerY() / scale, -edit.listenerZ() / scale};
    scene.setWorld(std::move(room));
  } else {
    scene.setWorld(std::nullopt);
  }
  // Set after the rebuild, so the grid step survives every new room.
  scene.setWorldOpacity(prefs.worldStepMain() * 0.25);
}
