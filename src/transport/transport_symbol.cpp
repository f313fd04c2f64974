/*
 * Draws named symbols as vector shapes and hands them out as pixmaps. transportSymbol looks in the
 * pixmap cache first and calls drawSymbol only on a miss; drawSymbol finds the name in the
 * drawings table, scales the painter from the 24 × 24 box to the wanted size and runs the entry.
 * The entries share small helpers for polygons, pens, discs with holes and repeated motifs.
 * Entries receive an opaque colour and leave transparency to drawSymbol, so a new one should
 * neither scale nor apply alpha itself.
 */
#include "transport/transport_symbol.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <cmath>
#include <functional>
#include <map>

namespace {

// Each drawing works in a 24 × 24 box.
using Drawing = std::function<void(QPainter&, const QColor&)>;

// Gives a closed outline from corner points, ready to be filled or cut out of another path.
QPainterPath polygon(std::initializer_list<QPointF> points) {
  QPainterPath path;
  path.addPolygon(QPolygonF(QList<QPointF>(points)));
  path.closeSubpath();
  return path;
}

// The cutout is removed from the disc's area rather than painted over it, so whatever lies behind
// the button shows through. The radius of 11 around (12, 12) leaves one unit free on each side of
// the box.
void filledCircleWithCutout(QPainter& p, const QColor& c, const QPainterPath& cutout) {
  QPainterPath disc;
  disc.addEllipse(QPointF(12, 12), 11, 11);
  p.fillPath(disc.subtracted(cutout), c);
}

// Round caps reach half the pen width past the end points: a vertical line from 4 to 20 with width
// 2.6 covers 2.7 to 21.3. Keep end points that far inside the box or the stroke is clipped.
QPen stroke(const QColor& c, qreal width) { return QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void figure(QPainter& p, const QColor& c, bool walking) {
  p.setBrush(c);
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(12, 3.5), 2.5, 2.5);
  // The head is a fill without an outline; body and limbs are strokes, so pen and brush swap roles
  // here.
  p.setPen(stroke(c, 2.6));
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(12, 8), QPointF(12, 15));  // body
  if (walking) {
    p.drawLine(QPointF(12, 15), QPointF(8, 22));
    p.drawLine(QPointF(12, 15), QPointF(16, 22));
    p.drawLine(QPointF(12, 9), QPointF(7.5, 13));
    p.drawLine(QPointF(12, 9), QPointF(16.5, 12.5));
  } else {
    p.drawLine(QPointF(11, 15), QPointF(11, 22));
    p.drawLine(QPointF(13, 15), QPointF(13, 22));
    p.drawLine(QPointF(10, 9), QPointF(9.5, 15));
    p.drawLine(QPointF(14, 9), QPointF(14.5, 15));
  }
}

// Two arrows chasing each other round a loop: "repeat", and under the digit of "repeat.1".
void repeatArrows(QPainter& p, const QColor& c) {
  p.setPen(stroke(c, 2.2));
  p.setBrush(Qt::NoBrush);
  // Each line stops inside its arrowhead: this one ends at x = 17, and the head filled below spans
  // 16 to 21, which hides the round cap.
  p.drawPolyline(QPolygonF({{4, 13}, {4, 8}, {17, 8}}));
  p.drawPolyline(QPolygonF({{20, 11}, {20, 16}, {7, 16}}));
  p.fillPath(polygon({{16, 4}, {21, 8}, {16, 12}}), c);
  p.fillPath(polygon({{8, 12}, {3, 16}, {8, 20}}), c);
}

// A window outline with its left or right strip filled: "sidebar.left", "sidebar.right".
void sidebar(QPainter& p, const QColor& c, bool left) {
  p.setPen(stroke(c, 1.8));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // The strips mirror each other about x = 12: 3.5 to 9.5 on the left and 14.5 to 20.5 on the
  // right, one unit inside the outline.
  p.drawRect(left ? QRectF(3.5, 5.5, 6, 13) : QRectF(14.5, 5.5, 6, 13));
}

// The cone takes x from 2 to 11 only, leaving the right half to the waves or the cross that the
// callers add.
void speaker(QPainter& p, const QColor& c) {
  p.fillPath(polygon({{2, 9}, {6, 9}, {11, 4}, {11, 20}, {6, 15}, {2, 15}}), c);
}

// Built on the first call and kept for the life of the program. The painter arrives with its
// default pen and brush, so an entry that strokes sets its own pen first; fillPath and fillRect
// need neither.
const std::map<QString, Drawing>& drawings() {
  static const std::map<QString, Drawing> table = {
      {"play.fill", [](QPainter& p, const QColor& c) { p.fillPath(polygon({{5, 3}, {21, 12}, {5, 21}}), c); }},
      {"pause.fill",
       [](QPainter& p, const QColor& c) {
         // The bars, 5 to 10 and 14 to 19, lie evenly about x = 12.
         p.fillRect(QRectF(5, 3, 5, 18), c);
         p.fillRect(QRectF(14, 3, 5, 18), c);
       }},
      {"stop.fill", [](QPainter& p, const QColor& c) { p.fillRect(QRectF(4, 4, 16, 16), c); }},
      {"backward.end.fill",
       [](QPainter& p, const QColor& c) {
         p.fillRect(QRectF(3, 4, 3, 16), c);
         p.fillPath(polygon({{21, 4}, {21, 20}, {7, 12}}), c);
       }},
      {"backward.fill",
       [](QPainter& p, const QColor& c) {
         p.fillPath(polygon({{12, 5}, {12, 19}, {2, 12}}), c);
         p.fillPath(polygon({{22, 5}, {22, 19}, {12, 12}}), c);
       }},
      {"forward.fill",
       [](QPainter& p, const QColor& c) {
         p.fillPath(polygon({{2, 5}, {12, 12}, {2, 19}}), c);
         p.fillPath(polygon({{12, 5}, {22, 12}, {12, 19}}), c);
       }},
      {"play.circle.fill",
       [](QPainter& p, const QColor& c) { filledCircleWithCutout(p, c, polygon({{9.5, 7}, {17.5, 12}, {9.5, 17}})); }},
      {"pause.circle.fill",
       [](QPainter& p, const QColor& c) {
         // Both bars go into one path so that a single subtraction cuts them from the disc.
         QPainterPath bars;
         bars.addRect(QRectF(8.5, 7, 2.6, 10));
         bars.addRect(QRectF(12.9, 7, 2.6, 10));
         filledCircleWithCutout(p, c, bars);
       }},
      {"shuffle",
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 2.0));
         p.setBrush(Qt::NoBrush);
         p.drawPolyline(QPolygonF({{3, 7}, {7, 7}, {14, 17}, {18, 17}}));
         // The rising line is drawn in two pieces, broken between x = 9.5 and 11.5, so it seems to
         // pass beneath the falling one.
         p.drawPolyline(QPolygonF({{3, 17}, {7, 17}, {9.5, 13.5}}));
         p.drawPolyline(QPolygonF({{11.5, 10.5}, {14, 7}, {18, 7}}));
         p.fillPath(polygon({{17, 3.5}, {22, 7}, {17, 10.5}}), c);
         p.fillPath(polygon({{17, 13.5}, {22, 17}, {17, 20.5}}), c);
       }},
      {"arrow.left.and.right",
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 2.0));
         // The shaft ends at 6 and 18, within the heads that reach to 8 and from 16, so no round
         // cap sticks out.
         p.drawLine(QPointF(6, 12), QPointF(18, 12));
         p.fillPath(polygon({{2, 12}, {8, 7}, {8, 17}}), c);
         p.fillPath(polygon({{22, 12}, {16, 7}, {16, 17}}), c);
       }},
      {"globe",
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 1.6));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 12), 10, 10);
         p.drawEllipse(QPointF(12, 12), 4.5, 10);
         p.drawLine(QPointF(2, 12), QPointF(22, 12));
         p.drawLine(QPointF(12, 2), QPointF(12, 22));
         // drawArc takes sixteenths of a degree, counterclockwise from three o'clock. From 200°
         // over 140° is the lower part of an ellipse centred at (12, 3), dipping to y = 8; the
         // next call mirrors it, rising to y = 16.
         p.drawArc(QRectF(4, -2, 16, 10), 200 * 16, 140 * 16);
         p.drawArc(QRectF(4, 16, 16, 10), 20 * 16, 140 * 16);
       }},
      {"arrow.down.circle.fill",
       [](QPainter& p, const QColor& c) {
         filledCircleWithCutout(p, c, polygon({{10.5, 5}, {13.5, 5}, {13.5, 12}, {17, 12}, {12, 18}, {7, 12},
                                                {10.5, 12}}));
       }},
      {"repeat", repeatArrows},
      {"repeat.1",
       [](QPainter& p, const QColor& c) {
         repeatArrows(p, c);
         p.setPen(stroke(c, 1.6));
         // The digit spans y from 9.8 to 14.5, between the two arrow lines at 8 and 16.
         p.drawPolyline(QPolygonF({{10.5, 11}, {12.5, 9.8}, {12.5, 14.5}}));
       }},
      {"figure.walk", [](QPainter& p, const QColor& c) { figure(p, c, true); }},
      {"figure.stand", [](QPainter& p, const QColor& c) { figure(p, c, false); }},
      {"xmark.circle.fill",
       [](QPainter& p, const QColor& c) {
         QPainterPath cross;
         // A pen stroke cannot be subtracted from a disc, so the stroker first turns the two lines
         // into an outline with an area.
         QPainterPathStroker stroker;
         stroker.setWidth(2.4);
         stroker.setCapStyle(Qt::RoundCap);
         QPainterPath lines;
         lines.moveTo(8, 8);
         lines.lineTo(16, 16);
         lines.moveTo(16, 8);
         lines.lineTo(8, 16);
         filledCircleWithCutout(p, c, stroker.createStroke(lines));
       }},
      {"xmark.circle",
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 1.8));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 12), 10, 10);
         p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
         p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
       }},
      {"speaker.wave.2.fill",
       [](QPainter& p, const QColor& c) {
         speaker(p, c);
         p.setPen(stroke(c, 1.8));
         p.setBrush(Qt::NoBrush);
         // Starting at −60° and sweeping 120° centres each wave on three o'clock, facing away from
         // the cone. Their right edges are at x = 17 and 22.
         p.drawArc(QRectF(9, 7, 8, 10), -60 * 16, 120 * 16);
         p.drawArc(QRectF(8, 3, 14, 18), -60 * 16, 120 * 16);
       }},
      {"speaker.slash.fill",
       [](QPainter& p, const QColor& c) {
         speaker(p, c);
         p.setPen(stroke(c, 2.0));
         p.drawLine(QPointF(14, 8), QPointF(21, 16));
         p.drawLine(QPointF(21, 8), QPointF(14, 16));
       }},
      {"arrow.counterclockwise.circle",
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 1.6));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 12), 10.5, 10.5);
         // From 100° the arc sweeps 280° counterclockwise to 20°, leaving an 80° gap at the upper
         // right; a corner of the arrowhead meets its start near (11, 7).
         p.drawArc(QRectF(7, 7, 10, 10), 100 * 16, 280 * 16);
         p.fillPath(polygon({{6, 7}, {11, 7}, {8.5, 11}}), c);
       }},
      {"film",
       [](QPainter& p, const QColor& c) {
         QPainterPath frame;
         frame.addRoundedRect(QRectF(3, 2, 18, 20), 2, 2);
         QPainterPath holes;
         // Four holes a side, starting at y = 3.5, 8, 12.5 and 17; the last ends at 19.5, still
         // inside the frame that ends at 22.
         for (int i = 0; i < 4; ++i) {
           holes.addRect(QRectF(4.5, 3.5 + i * 4.5, 2.5, 2.5));
           holes.addRect(QRectF(17, 3.5 + i * 4.5, 2.5, 2.5));
         }
         holes.addRect(QRectF(8.5, 4, 7, 7));
         holes.addRect(QRectF(8.5, 13, 7, 7));
         p.fillPath(frame.subtracted(holes), c);
       }},
      {"folder",
       [](QPainter& p, const QColor& c) {
         p.fillPath(polygon({{2, 5}, {9, 5}, {11, 7}, {22, 7}, {22, 20}, {2, 20}}), c);
       }},
      {"xmark",
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 2.4));
         p.drawLine(QPointF(5, 5), QPointF(19, 19));
         p.drawLine(QPointF(19, 5), QPointF(5, 19));
       }},
      {"plus",
       [](QPainter& p, const QColor& c) {
         p.setPen(stroke(c, 2.6));
         p.drawLine(QPointF(12, 4), QPointF(12, 20));
         p.drawLine(QPointF(4, 12), QPointF(20, 12));
       }},
      {"music.note.list",
       [](QPainter& p, const QColor& c) {
         // Three list lines, the last one short, and a note beside them.
         p.fillRect(QRectF(2, 4, 13, 2.2), c);
         p.fillRect(QRectF(2, 9.5, 13, 2.2), c);
         p.fillRect(QRectF(2, 15, 7, 2.2), c);
         QPainterPath head;
         head.addEllipse(QPointF(0, 0), 3.4, 2.6);
         QTransform tilt;
         // The head is built around (0, 0) because the rotation acts first, about the origin, and
         // the translation then moves it into place. With y pointing down, −22° lifts its right
         // end.
         tilt.translate(15.5, 19);
         tilt.rotate(-22);
         QPainterPath note = tilt.map(head);
         note.addRect(QRectF(17.6, 7, 1.8, 12));
         note.addRect(QRectF(17.6, 7, 4.6, 1.8));
         p.fillPath(note, c);
       }},
      {"sidebar.left", [](QPainter& p, const QColor& c) { sidebar(p, c, true); }},
      {"sidebar.right", [](QPainter& p, const QColor& c) { sidebar(p, c, false); }},
      {"music.note",
       [](QPainter& p, const QColor& c) {
         // A tilted note head, its stem and a flag bending down from the top.
         QPainterPath head;
         head.addEllipse(QPointF(0, 0), 4.6, 3.4);
         QTransform tilt;
         tilt.translate(9, 18.5);
         tilt.rotate(-22);
         QPainterPath note = tilt.map(head);
         note.addRect(QRectF(12.2, 3, 2, 16));
         QPainterPath flag;
         flag.moveTo(12.2, 3);
         flag.cubicTo(14.5, 7, 19.5, 7.5, 18.5, 13.5);
         flag.cubicTo(18, 10.5, 16, 9.5, 12.2, 8.5);
         flag.closeSubpath();
         p.fillPath(note.united(flag), c);
       }},
  };
  return table;
}

// An unknown name still yields a pixmap of the full size, so a button keeps its layout and just
// shows nothing.
QPixmap drawSymbol(const QString& name, int size, const QColor& color, qreal pixelRatio) {
  // At size 20 and ratio 2 this is 40 × 40 real pixels, while the painter goes on counting 0 to
  // 20.
  QPixmap pixmap(QSize(size, size) * pixelRatio);
  pixmap.setDevicePixelRatio(pixelRatio);
  // A new pixmap's contents are undefined, so it is cleared before the early return as well as
  // before drawing.
  pixmap.fill(Qt::transparent);
  const auto drawing = drawings().find(name);
  if (drawing == drawings().end()) return pixmap;
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 24.0, size / 24.0);
  // Drawn opaque, then made see-through as a whole: parts that overlap must
  // not show darker than the rest.
  QColor opaque = color;
  opaque.setAlpha(255);
  drawing->second(painter, opaque);
  if (color.alpha() < 255) {
    // The scale must go first: at size 12 it halves lengths, and the rectangle would reach only 6
    // of the 12 pixels.
    painter.resetTransform();
    // This mode multiplies what is already drawn by the source's alpha, so alpha 51 leaves 51 /
    // 255 = 20 % of each pixel.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(QRectF(0, 0, size, size), QColor(0, 0, 0, color.alpha()));
  }
  return pixmap;
}

}  // namespace

// The cache key holds each input that changes the picture. The colour goes in with its alpha, as
// eight hex digits, so the same white at two opacities gets two entries.
QPixmap transportSymbol(const QString& name, int size, const QColor& color, qreal pixelRatio) {
  // Lists draw the same few glyphs on every row and every repaint: each is
  // drawn once per size, colour and pixel ratio and then shared.
  const QString key = QStringLiteral("tlv-symbol:%1:%2:%3:%4")
                          .arg(name)
                          .arg(size)
                          .arg(color.rgba(), 8, 16, QLatin1Char('0'))
                          .arg(pixelRatio);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = drawSymbol(name, size, color, pixelRatio);
  // The cache may decline or later drop the entry; the caller gets the local pixmap either way,
  // and a dropped glyph is drawn again.
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}
