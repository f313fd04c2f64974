#pragma once
// Text geometry through Qt's fonts: the font a text shape asks for, the box
// its text covers, and the glyphs drawn into an image for the renderer.
// Needs a QGuiApplication. Main thread.
#include "mixer/scene_node.h"

#include <QImage>

namespace scene3d {

// The box the text covers in text units: x from 0 to its advance, y from
// −descent to ascent, z across the extrusion centred on 0.
struct TextBox {
  TALVENVec3 min, max;
};
TextBox textBounds(const TALVENTextShape& text);

// White glyphs on transparent, covering textBounds exactly, the top row first.
// The resolution follows the shape's flatness (finer text gets more pixels).
QImage textImage(const TALVENTextShape& text);

}  // namespace scene3d
