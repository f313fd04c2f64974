#pragma once
// A clip row's drawn picture over the part of the row on screen, kept while
// everything it shows stays the same: a line moving over the row (the
// playhead) uncovers a strip that is copied from it instead of drawn again.
// Antialiased fills across a wide row are slow in the raster engine (it hands
// large fills to its thread pool), a copy is not. Only the most recently drawn
// pictures of all rows are kept, so a long track list scrolled through holds a
// bounded amount of memory. Main thread only.
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

class QPainter;

// Everything a clip row's picture shows.
struct ClipPictureKey {
  QRectF clip;
  QSize rowSize;
  qreal pixelRatio = 1;
  bool selected = false, moving = false, locked = false;
  double pxPerSec = 0, rowH = 0;
  const float* peaks = nullptr;
  size_t peakCount = 0;
  double duration = 0, trimStart = 0, trimEnd = 0, fadeIn = 0, fadeOut = 0;
  std::string fadeInCurve, fadeOutCurve;
  QString label, font;
  QRgb colour = 0, line = 0, accent = 0;
  bool operator==(const ClipPictureKey&) const = default;
};

class ClipPicture {
 public:
  ClipPicture() = default;
  ClipPicture(const ClipPicture&) = delete;
  ClipPicture& operator=(const ClipPicture&) = delete;
  ~ClipPicture();

  // Copies the exposed rectangle from the picture, drawing the picture first
  // (over `area`, which holds exposed) when it does not show key or exposed.
  void paint(QPainter& painter, QRect exposed, QRect area, const ClipPictureKey& key,
             const std::function<void(QPainter&, QRect)>& draw);
  // Forgets the picture (the next paint draws it).
  void clear();
  // How many times the picture was drawn.
  int draws() const { return draws_; }

 private:
  QImage image_;
  QRect area_;
  ClipPictureKey key_;
  int draws_ = 0;
};
