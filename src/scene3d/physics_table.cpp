/*
 * Draws the monitor's readout table by hand: a fixed strip of column titles above a scroll area
 * that holds one tall widget for the rows. PhysicsTable passes setRows and rows on to that inner
 * widget, which owns the row data and repaints whenever new rows arrive. Titles and cells take
 * their rectangles from the same column helper, so the two widgets line up without sharing a
 * layout. Row texts, colours and opacity come ready made in each RowLook; painting adds the
 * positions, the fonts and the localized room text.
 */
#include "scene3d/physics_table.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "scene3d/space_symbols.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QColor tableWhite(float opacity) { return QColor::fromRgbF(1, 1, 1, opacity); }

// Left edge and width of column i.
QRect column(int i, int top, int height) {
  // Sums the widths of the columns before i: column 2 starts at 16 + 140 + 95 = 251 and is 85
  // wide.
  int x = PhysicsTable::paddingX;
  for (int c = 0; c < i; ++c) x += PhysicsTable::columnWidths[c];
  return {x, top, PhysicsTable::columnWidths[i], height};
}

// Used for the titles alone. Rows sets the matching alignment of its cells in its own paint code,
// so a change here needs one there too.
constexpr Qt::Alignment columnAlignment[6] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight,
                                             Qt::AlignRight, Qt::AlignRight, Qt::AlignHCenter};

// Padding on both sides plus the six columns: 32 + 570 = 602. Header and Rows both take it as
// their minimum width.
int tableWidth() {
  int width = 2 * PhysicsTable::paddingX;
  for (int w : PhysicsTable::columnWidths) width += w;
  return width;
}

}  // namespace

class PhysicsTable::Header : public QWidget {
 public:
  explicit Header(QWidget* parent) : QWidget(parent) {
    setFixedHeight(QFontMetrics(pointFont(10, QFont::Medium)).height() + 14);
    setMinimumWidth(tableWidth());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    static const char* const keys[6] = {"phys_col_object", "phys_col_distance", "phys_col_gain",
                                        "phys_col_doppler", "phys_col_delay", "phys_col_world"};
    QPainter p(this);
    p.fillRect(rect(), tableWhite(0.04f));
    p.setFont(pointFont(10, QFont::Medium));
    p.setPen(tableWhite(0.45f));
    for (int i = 0; i < 6; ++i)
      p.drawText(column(i, 0, height()), int(columnAlignment[i] | Qt::AlignVCenter), localized(QLatin1String(keys[i])));
  }
};

class PhysicsTable::Rows : public QWidget {
 public:
  explicit Rows(QWidget* parent) : QWidget(parent) { setMinimumWidth(tableWidth()); }

  void setRows(std::vector<physmon::RowLook> rows) {
    // The height depends on the row count alone, so a tick with the same number of tracks skips
    // the relayout and just repaints. Forty rows make the widget 40 × 24 = 960 high, which gives
    // the scroll area its range.
    const bool resized = rows.size() != rows_.size();
    rows_ = std::move(rows);
    if (resized) setFixedHeight(int(rows_.size()) * rowHeight);
    update();
  }
  const std::vector<physmon::RowLook>& rows() const { return rows_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Only the rows the scroll view shows.
    const int first = std::max(0, event->rect().top() / rowHeight);
    // A dirty rectangle from y 50 to 97 gives rows 2 to 4. Without rows, last is −1 and the loop
    // does not run.
    const int last = std::min(int(rows_.size()) - 1, event->rect().bottom() / rowHeight);
    for (int i = first; i <= last; ++i) paintRow(p, rows_[size_t(i)], i * rowHeight);
  }

 private:
  void paintRow(QPainter& p, const physmon::RowLook& row, int top) const {
    p.setOpacity(row.opacity);
    p.fillRect(QRect(0, top, width(), rowHeight), row.background);
    // Object: the number, 18 wide and trailing, then the name on one line.
    const QRect object = column(0, top, rowHeight);
    p.setFont(monospacedFont(10, QFont::DemiBold));
    p.setPen(tableWhite(0.45f));
    p.drawText(QRect(object.left(), top, 18, rowHeight), Qt::AlignRight | Qt::AlignVCenter, row.number);
    const QFont nameFont = pointFont(11);
    p.setFont(nameFont);
    p.setPen(tableWhite(0.85f));
    // The name starts 24 in, past the 18 of the number and a gap of 6, which leaves 116 of the
    // column's 140 before it is elided.
    const QRect name(object.left() + 24, top, object.width() - 24, rowHeight);
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(row.name, Qt::ElideRight, name.width()));
    p.setFont(monospacedFont(11));
    // Holds columns 1 to 4, hence the index c - 1; column 2 is the gain and takes its own colour.
    const QString numbers[4] = {row.distance, row.gain, row.doppler, row.delay};
    for (int c = 1; c <= 4; ++c) {
      p.setPen(c == 2 ? row.gainColor : tableWhite(0.75f));
      p.drawText(column(c, top, rowHeight), Qt::AlignRight | Qt::AlignVCenter, numbers[c - 1]);
    }
    paintRoomCell(p, row.outside, column(5, top, rowHeight));
    p.setOpacity(1);
  }

  void paintRoomCell(QPainter& p, bool outside, const QRect& cell) const {
    const QColor colour = outside ? physmon::warnRed : tableWhite(0.5f);
    const QFont font = pointFont(10, outside ? QFont::DemiBold : QFont::Normal);
    const QString text = localized(outside ? QStringLiteral("world_out") : QStringLiteral("world_in"));
    const int textWidth = QFontMetrics(font).horizontalAdvance(text);
    // The triangle and its gap count towards the centred width: a text 30 wide in the 70 wide cell
    // starts its symbol (70 − 12 − 30) / 2 = 14 in, and the text 12 further on.
    const int symbol = outside ? 9 + 3 : 0;
    const int left = cell.left() + (cell.width() - symbol - textWidth) / 2;
    if (outside)
      p.drawPixmap(QPoint(left, cell.top() + (cell.height() - 9) / 2),
                   spaceSymbol(QStringLiteral("exclamationmark.triangle.fill"), 9, colour, devicePixelRatioF()));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRect(left + symbol, cell.top(), textWidth, cell.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
  }

  std::vector<physmon::RowLook> rows_;
};

// Rows needs the scroll area as its parent, and rows_ is declared before scroll_, so it starts as
// null and is created in the body.
PhysicsTable::PhysicsTable(QWidget* parent) : QWidget(parent), rows_(nullptr), scroll_(new QScrollArea(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(new Header(this));
  rows_ = new Rows(scroll_);
  scroll_->setWidget(rows_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  // A bar that is always there keeps the width left for the rows the same whether or not they
  // overflow.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(scroll_, 1);
}

void PhysicsTable::setRows(std::vector<physmon::RowLook> rows) { rows_->setRows(std::move(rows)); }

const std::vector<physmon::RowLook>& PhysicsTable::rows() const { return rows_->rows(); }
