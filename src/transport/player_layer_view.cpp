/*
 * Keeps the latest frame of the current player and repaints it centred on black.
 */
#include "transport/player_layer_view.h"

#include "platform/movie_player.h"

#include <QPainter>

TALVENPlayerLayerView::TALVENPlayerLayerView(MoviePlayer* player, QWidget* parent) : QWidget(parent) {
  // This promises Qt that every pixel gets painted, which the black fill in paintEvent() keeps.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setPlayer(player);
}

void TALVENPlayerLayerView::setPlayer(MoviePlayer* player) {
  if (player == player_) return;
  // Dropped first, so frames of the previous player can no longer replace the picture.
  disconnect(frames_);
  player_ = player;
  picture_ = player ? player->lastPicture() : QImage();
  if (player)
    frames_ = connect(player, &MoviePlayer::frameShown, this, [this](const QImage& frame, double) {
      picture_ = frame;
      update();
    });
  update();
}

QRect TALVENPlayerLayerView::pictureRect() const {
  if (picture_.isNull()) return {};
  // A 1920×1080 picture in an 800×600 view becomes 800×450, placed 75 down.
  const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
  return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void TALVENPlayerLayerView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(pictureRect(), picture_);
}
