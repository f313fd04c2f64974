#include "mixer/world_nodes.h"

#include "core/folders.h"
#include "core/log.h"
#include "mixer/room.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr TALVENColor outlineColour{0.49, 0.36, 1.0, 1.0};

TALVENColor withAlpha(TALVENColor colour, double alpha) {
  colour.a = alpha;
  return colour;
}

// Polygon corners at `radius`, corner i at angle 2π·i/n.
std::vector<std::pair<double, double>> polygon(int corners, double radius) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < corners; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / corners;
    points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
  }
  return points;
}

int sideCount(const std::string& shape) {
  if (shape == "hexagon") return 6;
  if (shape == "octagon") return 8;
  return 48;
}

bool imageLoads(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  return !reader.read().isNull();
}

}  // namespace

TALVENSceneNode buildWorldNodes(const std::string& shape, const std::string& unit, const std::string& floorImage,
                                bool showLabel, double radius, double width, double depth, double height,
                                double scale, double floorRotationDeg, double floorOpacity) {
  TALVENSceneNode world;
  world.name = "world";
  if (shape.empty() || scale <= 1e-4) return world;
  const bool box = shape == "box" || shape == "rect";
  const bool sphere = shape == "sphere";
  const double s = 1.0 / scale;
  const double R = radius * s, W = width * s, D = depth * s, H = height * s;

  roomExtent.store(box ? std::max({width, depth, height}) / 2 / scale
                       : sphere ? radius / scale : std::max(radius, height / 2) / scale,
                   std::memory_order_relaxed);

  TALVENSceneMaterial outline;
  outline.diffuse = withAlpha(outlineColour, 0.9);
  outline.emission = withAlpha(outlineColour, 0.45);
  outline.lighting = TALVENLighting::constant;
  outline.doubleSided = true;
  outline.fillMode = TALVENFillMode::lines;

  TALVENSceneNode outlineNode;
  std::string label;
  if (box) {
    outlineNode.geometry = TALVENSceneGeometry{TALVENBoxShape{W, H, D, 0}, {outline}};
    label = formatLength(unit, width) + " × " + formatLength(unit, depth) + " × " + formatLength(unit, height);
  } else if (sphere) {
    outlineNode.geometry = TALVENSceneGeometry{TALVENSphereShape{R, 24}, {outline}};
    label = "r " + formatLength(unit, radius);
  } else {
    outlineNode.geometry = TALVENSceneGeometry{TALVENCylinderShape{R, H, sideCount(shape)}, {outline}};
    label = "r " + formatLength(unit, radius) + " · h " + formatLength(unit, height);
  }
  world.children.push_back(std::move(outlineNode));

  const double halfHeight = sphere ? R : H / 2;
  if (!floorImage.empty()) {
    if (imageLoads(floorImage)) {
      TALVENSceneMaterial image;
      image.diffuseImage = floorImage;
      image.lighting = TALVENLighting::constant;
      image.doubleSided = true;
      image.clampToEdge = true;
      TALVENSceneNode floor;
      floor.name = "worldFloor";
      if (box)
        floor.geometry = TALVENSceneGeometry{TALVENPlaneShape{W, D}, {image}};
      else
        floor.geometry = TALVENSceneGeometry{TALVENExtrudedShape{polygon(sideCount(shape), R), 0.001}, {image}};
      floor.eulerAngles = {std::numbers::pi / 2, floorRotationDeg * std::numbers::pi / 180.0, 0};
      floor.position = {0, -halfHeight + 0.002, 0};
      floor.opacity = std::clamp(floorOpacity, 0.0, 1.0);
      floor.renderingOrder = -10;
      world.children.push_back(std::move(floor));

      TALVENSceneMaterial marker;
      marker.diffuse = outlineColour;
      marker.emission = outlineColour;
      marker.lighting = TALVENLighting::constant;
      TALVENSceneNode front;
      front.name = "worldFront";
      front.geometry = TALVENSceneGeometry{TALVENConeShape{0, 0.06, 0.16}, {marker}};
      front.eulerAngles = {std::numbers::pi / 2, 0, 0};
      front.position = {0, 0.02 - halfHeight, box ? D / 2 : R};
      world.children.push_back(std::move(front));
    } else {
      talvenLog(TALVENLogLevel::warning,
                "Bodenbild nicht ladbar: " + QFileInfo(QString::fromStdString(floorImage)).fileName().toStdString());
    }
  }

  if (showLabel) {
    TALVENSceneMaterial text;
    text.diffuse = outlineColour;
    text.lighting = TALVENLighting::constant;
    TALVENSceneNode labelNode;
    labelNode.name = "worldLabel";
    labelNode.geometry = TALVENSceneGeometry{TALVENTextShape{label, 2, 0}, {text}};
    labelNode.pivotAtBoundsCentre = true;
    labelNode.scale = {0.08, 0.08, 0.08};
    labelNode.position = {0, halfHeight + 0.25, 0};
    labelNode.billboard = true;
    world.children.push_back(std::move(labelNode));
  }
  return world;
}

std::optional<std::string> copyFloorImage(const std::string& sourceImage, const std::string& projectFolder) {
  const QFileInfo source(QString::fromStdString(sourceImage));
  const QString folder = QDir(QString::fromStdString(projectFolder)).filePath(QStringLiteral("world"));
  const QString extension = source.suffix().isEmpty() ? QStringLiteral("png") : source.suffix().toLower();
  const QString name = QStringLiteral("floor.") + extension;
  const QString target = QDir(folder).filePath(name);
  const auto fail = [](const QString& reason) -> std::optional<std::string> {
    talvenLog(TALVENLogLevel::error, "Bodenbild kopieren fehlgeschlagen: " + reason.toStdString());
    return std::nullopt;
  };
  if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create the folder ") + folder);
  // Picking the floor file the project already has keeps it as it is.
  const QString canonicalSource = source.canonicalFilePath();
  if (!canonicalSource.isEmpty() && canonicalSource == QFileInfo(target).canonicalFilePath()) {
    talvenLog(TALVENLogLevel::info, "Bodenbild kopiert: " + name.toStdString());
    return name.toStdString();
  }
  QFile in(source.filePath());
  if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError) return fail(in.errorString());
  in.close();
  // The copy is written whole under a temporary name in "world" before the old
  // floor goes to the Trash and the copy is renamed over it, so a failed write
  // (a read-only folder, a full disk) leaves the old image where it was.
  QSaveFile out(target);
  if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    const QString reason = out.errorString();
    out.cancelWriting();
    return fail(reason);
  }
  if (QFileInfo::exists(target) && !removeOrTrash(target)) {
    out.cancelWriting();
    return fail(QStringLiteral("cannot remove ") + target);
  }
  if (!out.commit()) return fail(out.errorString());
  talvenLog(TALVENLogLevel::info, "Bodenbild kopiert: " + name.toStdString());
  return name.toStdString();
}
