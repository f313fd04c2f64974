/*
 * Shows what the tab model reports about the current item and sends a chosen cover back to it. A
 * change of the active index leads to currentChanged, which asks the model for the package cover
 * and then refreshes, while the model's other two signals only refresh. A refresh reads path,
 * cover, title and lines anew, so the panel keeps no state of its own that could go stale. The
 * cover view knows nothing of the model: it paints the image it was given and lets a provider fill
 * its menu.
 */
#include "player/player_info_panel.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/play_queue.h"
#include "player/line_limited_label.h"
#include "player/player_lift_menu.h"
#include "player/player_tab_model.h"
#include "transport/transport_symbol.h"

#include <QContextMenuEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kInfoCoverSide = 200;
constexpr double kInfoCoverRadius = 10;
constexpr int kInfoPlaceholderGlyph = 48;
constexpr int kPieceSpacing = 14;
constexpr int kTitleInset = 16;
constexpr int kInfoInset = 12;
constexpr int kInfoAbove = 6;
constexpr int kInfoSpacing = 3;

QColor infoWhite(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }

}  // namespace

PlayerCoverView::PlayerCoverView(int side, double radius, int glyphSize, QWidget* parent)
    : QWidget(parent), radius_(radius), glyphSize_(glyphSize) {
  // The fixed size keeps the widget square, which paintEvent relies on when it takes rect() as the
  // square.
  setFixedSize(side, side);
}

void PlayerCoverView::setImage(std::optional<QImage> image) {
  image_ = std::move(image);
  update();
}

void PlayerCoverView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  const QRectF square = rect();
  QPainterPath corners;
  corners.addRoundedRect(square, radius_, radius_);
  // The clip has to be set before anything is drawn, since it rounds the image and the placeholder
  // alike.
  p.setClipPath(corners);
  if (image_) {
    // Scaled to fill the square, centred; the overflow is clipped.
    const QSizeF scaled = QSizeF(image_->size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
    // A 400 × 300 image in a 200 square scales to about 267 × 200 and is drawn from x = -33, so
    // about 33 pixels are cut off at either side.
    p.drawImage(QRectF(QPointF((square.width() - scaled.width()) / 2, (square.height() - scaled.height()) / 2), scaled),
                *image_);
    return;
  }
  QLinearGradient gradient(square.topLeft(), square.bottomRight());
  gradient.setColorAt(0, themeColor(QStringLiteral("accent")));
  gradient.setColorAt(1, themeColor(QStringLiteral("glow")));
  p.fillRect(square, gradient);
  // The symbol is requested for the screen's pixel ratio but placed in logical pixels: a glyph of
  // 48 in a side of 200 starts at 76.
  const QPixmap note = transportSymbol(QStringLiteral("music.note"), glyphSize_, infoWhite(0.5), devicePixelRatioF());
  p.drawPixmap(QPointF((width() - glyphSize_) / 2.0, (height() - glyphSize_) / 2.0), note);
}

void PlayerCoverView::contextMenuEvent(QContextMenuEvent* event) {
  if (!menu_) return;
  // Each request builds a new menu on the heap, because popup() returns at once and the menu must
  // outlive this call. Closing it deletes it.
  auto* menu = new QMenu(this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu_(*menu);
  if (menu->isEmpty()) {
    // A menu that is never shown is never closed, so WA_DeleteOnClose would not free it.
    delete menu;
    return;
  }
  menu->popup(event->globalPos());
}

PlayerInfoPanel::PlayerInfoPanel(PlayerTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kPieceSpacing);
  cover_ = new PlayerCoverView(kInfoCoverSide, kInfoCoverRadius, kInfoPlaceholderGlyph, this);
  cover_->setMenuProvider([this](QMenu& menu) {
    const std::optional<QString> path = model_.currentItemURL();
    if (!path) return;  // nothing current: no entry
    // The action holds its own copy of the path: if another item becomes current while the menu is
    // open, the cover still goes to the item it was opened for.
    menu.addAction(localized(QStringLiteral("player_assign_cover")), &menu,
                   [this, item = *path] { assignCover(model_, item); });
  });
  title_ = new LineLimitedLabel(2, this);
  title_->setFont(pointFont(15, QFont::DemiBold));
  title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  title_->setContentsMargins(kTitleInset, 0, kTitleInset, 0);
  info_ = new QWidget(this);
  infoColumn_ = new QVBoxLayout(info_);
  infoColumn_->setContentsMargins(kInfoInset, kInfoAbove, kInfoInset, 0);
  infoColumn_->setSpacing(kInfoSpacing);

  column->addStretch(1);
  column->addWidget(cover_, 0, Qt::AlignHCenter);
  column->addWidget(title_);
  column->addWidget(info_);
  column->addStretch(1);

  connect(&model_, &PlayerTabModel::activeIndexChanged, this, &PlayerInfoPanel::currentChanged);
  connect(&model_, &PlayerTabModel::revChanged, this, &PlayerInfoPanel::refresh);
  connect(&model_, &PlayerTabModel::nowInfoChanged, this, &PlayerInfoPanel::refresh);
  keepStyled(*this, [this] { refresh(); });
  // An item may already be current when the panel is built, and no index change would announce it.
  model_.loadPackageCover(model_.currentItemURL().value_or(QString()));
}

// Children are listed in the order they were added, which is also their order in the layout
// because refresh only appends. Its indexing of the lines depends on this.
QList<LineLimitedLabel*> PlayerInfoPanel::infoLines() const {
  return info_->findChildren<LineLimitedLabel*>(Qt::FindDirectChildrenOnly);
}

void PlayerInfoPanel::currentChanged() {
  model_.loadPackageCover(model_.currentItemURL().value_or(QString()));
  refresh();
}

void PlayerInfoPanel::refresh() {
  const std::optional<QString> path = model_.currentItemURL();
  cover_->setImage(path ? model_.coverImage(*path) : std::nullopt);

  const qint64 index = model_.activeIndex();
  setTextColour(title_, infoWhite(1));
  // The index is checked against the title list at both ends, so -1 or an index past the titles
  // shows the "nothing" text instead of reading out of range.
  title_->setFullText(index >= 0 && index < playQueueTitles.size() ? playQueueTitles[static_cast<qsizetype>(index)]
                                                                  : localized(QStringLiteral("player_nothing")));

  const QStringList lines = model_.nowInfo();
  // Labels are reused and only the difference is deleted or added, always at the end: going from 3
  // lines to 1 deletes the last two.
  QList<LineLimitedLabel*> shown = infoLines();
  while (shown.size() > lines.size()) delete shown.takeLast();
  while (shown.size() < lines.size()) {
    // The larger font is set only at creation. That suffices because trimming from the end leaves
    // the first label first until no lines remain.
    const bool first = shown.isEmpty();
    auto* label = new LineLimitedLabel(2, info_);
    label->setFont(first ? pointFont(12, QFont::Medium) : pointFont(11));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    infoColumn_->addWidget(label);
    shown << label;
  }
  for (qsizetype i = 0; i < lines.size(); ++i) {
    setTextColour(shown[i], infoWhite(i == 0 ? 0.8 : 0.45));
    shown[i]->setFullText(lines[i]);
  }
  info_->setVisible(!lines.isEmpty());
}
