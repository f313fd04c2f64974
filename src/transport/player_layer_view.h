#pragma once
// Shows the pictures of a movie player, the whole picture fitted into the view
// on black (letter- or pillar-boxed). Handing in another player takes effect at
// once. Main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

class MoviePlayer;

class TALVENPlayerLayerView : public QWidget {
  Q_OBJECT
 public:
  explicit TALVENPlayerLayerView(MoviePlayer* player, QWidget* parent = nullptr);
  void setPlayer(MoviePlayer* player);
  // The picture shown last, and the rectangle it is drawn into.
  const QImage& picture() const { return picture_; }
  QRect pictureRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<MoviePlayer> player_;
  QMetaObject::Connection frames_;
  QImage picture_;
};
