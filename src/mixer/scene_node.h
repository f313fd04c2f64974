#pragma once
// A scene graph as plain data: named nodes with a transform, an optional
// geometry with its materials, opacity, drawing order and a billboard flag.
// Routines that describe 3D content (the room, later the objects) build these
// trees; the 3D views draw them (src/scene3d imports a tree as live nodes and
// shares the shapes and materials below). Lengths are scene units, angles
// radians. No thread of its own: a tree belongs to whoever built it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct TALVENVec3 {
  double x = 0, y = 0, z = 0;
  friend bool operator==(const TALVENVec3&, const TALVENVec3&) = default;
};

// sRGB colour with alpha, each 0 ... 1.
struct TALVENColor {
  double r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const TALVENColor&, const TALVENColor&) = default;
};

enum class TALVENLighting { shaded, constant };  // constant: colours as given, no lights
enum class TALVENFillMode { fill, lines };        // lines: wireframe

struct TALVENSceneMaterial {
  std::optional<TALVENColor> diffuse;
  std::string diffuseImage;  // image file drawn as the diffuse colour; empty for none
  std::optional<TALVENColor> emission;
  TALVENLighting lighting = TALVENLighting::shaded;
  bool doubleSided = false;
  TALVENFillMode fillMode = TALVENFillMode::fill;
  bool clampToEdge = false;  // an image stretches its edge pixels instead of repeating
  double emissionIntensity = 1;     // multiplies the emission colour
  bool writesToDepthBuffer = true;  // off: what lies behind still draws over it
  friend bool operator==(const TALVENSceneMaterial&, const TALVENSceneMaterial&) = default;
};

// Centred on the node's origin: width along x, height along y, length along z.
struct TALVENBoxShape {
  double width = 0, height = 0, length = 0, chamferRadius = 0;
  friend bool operator==(const TALVENBoxShape&, const TALVENBoxShape&) = default;
};
struct TALVENSphereShape {
  double radius = 0;
  int segmentCount = 48;
  friend bool operator==(const TALVENSphereShape&, const TALVENSphereShape&) = default;
};
// Upright along y, centred on the origin.
struct TALVENCylinderShape {
  double radius = 0, height = 0;
  int radialSegmentCount = 48;
  friend bool operator==(const TALVENCylinderShape&, const TALVENCylinderShape&) = default;
};
// In the node's x-y plane, centred on the origin.
struct TALVENPlaneShape {
  double width = 0, height = 0;
  friend bool operator==(const TALVENPlaneShape&, const TALVENPlaneShape&) = default;
};
// A closed polygon in the x-y plane, extruded along z by `depth` (centred).
struct TALVENExtrudedShape {
  std::vector<std::pair<double, double>> points;
  double depth = 0;
  friend bool operator==(const TALVENExtrudedShape&, const TALVENExtrudedShape&) = default;
};
// Upright along y, centred on the origin.
struct TALVENConeShape {
  double topRadius = 0, bottomRadius = 0, height = 0;
  friend bool operator==(const TALVENConeShape&, const TALVENConeShape&) = default;
};
enum class TALVENFontWeight { regular, medium, semibold, bold };

// Text in the system font, laid out from the origin in the x-y plane with its
// baseline on y = 0. `flatness`: how far the drawn outline may stray from the
// glyphs' curves, in text units.
struct TALVENTextShape {
  std::string text;
  double fontSize = 1;
  double extrusionDepth = 0;
  TALVENFontWeight weight = TALVENFontWeight::regular;
  bool monospaced = false;
  double flatness = 0.6;
  friend bool operator==(const TALVENTextShape&, const TALVENTextShape&) = default;
};
// A ring around the y axis in the x-z plane: `ringRadius` to the pipe's centre.
struct TALVENTorusShape {
  double ringRadius = 0, pipeRadius = 0;
  friend bool operator==(const TALVENTorusShape&, const TALVENTorusShape&) = default;
};
// Straight lines between vertices; each pair holds two indices into `vertices`.
struct TALVENLineShape {
  std::vector<TALVENVec3> vertices;
  std::vector<std::pair<int, int>> segments;
  friend bool operator==(const TALVENLineShape&, const TALVENLineShape&) = default;
};

using TALVENShape = std::variant<TALVENBoxShape, TALVENSphereShape, TALVENCylinderShape, TALVENPlaneShape,
                                 TALVENExtrudedShape, TALVENConeShape, TALVENTextShape, TALVENTorusShape,
                                 TALVENLineShape>;

struct TALVENSceneGeometry {
  TALVENShape shape;
  std::vector<TALVENSceneMaterial> materials;  // the first serves every face it is not repeated for
  friend bool operator==(const TALVENSceneGeometry&, const TALVENSceneGeometry&) = default;
};

struct TALVENSceneNode {
  std::string name;
  std::optional<TALVENSceneGeometry> geometry;
  TALVENVec3 position;
  TALVENVec3 eulerAngles;           // radians: pitch about x, yaw about y, roll about z
  TALVENVec3 scale{1, 1, 1};
  bool pivotAtBoundsCentre = false; // rotate and scale about the centre of the geometry's bounds
  double opacity = 1;
  int renderingOrder = 0;           // lower draws first
  bool hidden = false;
  bool billboard = false;           // always turned to face the camera
  std::vector<TALVENSceneNode> children;

  // The first node of this name in the subtree (the node itself included), depth first.
  const TALVENSceneNode* find(std::string_view nodeName) const {
    if (name == nodeName) return this;
    for (const auto& child : children)
      if (const auto* found = child.find(nodeName)) return found;
    return nullptr;
  }
};
