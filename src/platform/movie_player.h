#pragma once
// A picture-only movie player: one item (a .mov/.mp4/.m4v file), play and
// pause at normal speed, exact seeks, and the item's end pausing the player on
// its last picture. Sound is never decoded; the transport owns the sound.
// Decoding runs on the player's own thread; pictures reach the main thread as
// frameShown signals. Every call is made on the main thread.
#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class MoviePlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // The file becomes the item, paused at its start; an empty path leaves the
  // player without an item. A file that cannot be read shows no picture.
  virtual void replaceItem(const QString& path) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  // 1 while playing, else 0.
  virtual double rate() const = 0;
  // The item's position in seconds; NaN while the item has no valid time
  // (no item, not yet opened, or unreadable).
  virtual double currentTime() const = 0;
  // Jumps exactly to the time: the picture shown is the one that covers it,
  // decoded from the key frame before it.
  virtual void seek(double time_s) = 0;

  // The picture shown last; none before the first or after the item was replaced.
  const QImage& lastPicture() const { return lastPicture_; }

 Q_SIGNALS:
  // A new picture and its presentation time in seconds.
  void frameShown(const QImage& frame, double pts_s);

 protected:
  void present(const QImage& frame, double pts_s) {
    lastPicture_ = frame;
    Q_EMIT frameShown(frame, pts_s);
  }
  void forgetPicture() { lastPicture_ = QImage(); }

 private:
  QImage lastPicture_;
};

// The player on FFmpeg (libavformat, libavcodec, libswscale).
std::unique_ptr<MoviePlayer> makeMoviePlayer();
