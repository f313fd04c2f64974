#pragma once
// A clip's filled waveform outline rasterised straight into an image, one
// pixel column at a time: the coverage of every pixel is exact down the column
// and sampled sixteen times across it. The raster engine fills an antialiased
// outline this jagged and this wide span by span through its thread pool,
// which costs milliseconds a row; this costs a copy. Plain function, any thread.
#include "timeline/clips/clip_rules.h"

#include <QImage>

namespace timeline {

// Columns [firstColumn, firstColumn + columns) of a row in which the clip
// starts at clipLeft, `height` rows down from the clip's top, in white at
// `opacity` (premultiplied).
QImage waveformImage(const Waveform& wave, double clipLeft, int firstColumn, int columns, int height, double opacity);

}  // namespace timeline
