#pragma once
// Keeps a picture-only movie locked to a transport: thirty times a second it
// makes the player play, pause or jump so that the movie position equals the
// transport time plus a user offset. It reads the transport through two
// replaceable functions (by default the engine's transportTime and whether
// engineState is "playing"). Main thread only.
#include "platform/movie_player.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>

class TALVENVideoSync : public QObject {
  Q_OBJECT
  Q_PROPERTY(QUrl url READ url NOTIFY urlChanged)
  Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
  Q_PROPERTY(double offsetSec READ offsetSec NOTIFY offsetSecChanged)

 public:
  // Follows with the given player (the FFmpeg one when none is handed in).
  explicit TALVENVideoSync(std::unique_ptr<MoviePlayer> player = makeMoviePlayer(), QObject* parent = nullptr);

  // The video window's instance, created on first use with the default sources.
  static TALVENVideoSync& shared();

  MoviePlayer& player() { return *player_; }
  QUrl url() const { return url_; }  // empty: no movie is open
  QString fileName() const { return fileName_; }
  double offsetSec() const { return offsetSec_; }

  // The transport followed: its time in seconds and whether it runs. Cheap and
  // non-blocking; the owner may replace them at any time.
  std::function<double()> timeSource;
  std::function<bool()> playingSource;

  // Makes the file the open movie (replacing one that is open), jumps to the
  // followed time and starts following. Nothing is checked: a file the player
  // cannot read shows no picture.
  void open(const QUrl& url);
  // Stops following and empties the player; the offset stays for the next movie.
  void close();
  // Stores the offset (unclamped) and jumps to the followed time at once,
  // whether or not a movie is open.
  void setOffset(double seconds);
  // One follow step; the follow timer calls it.
  void tick();

 Q_SIGNALS:
  void urlChanged();
  void fileNameChanged();
  void offsetSecChanged();

 private:
  // max(0, transport time) + offset; a transport time that is not a number counts as 0.
  double followedTime() const;
  // An exact seek to max(0, target).
  void seekTo(double target_s);

  std::unique_ptr<MoviePlayer> player_;
  QUrl url_;
  QString fileName_;
  double offsetSec_ = 0.0;
  // The one follow timer, running exactly while a movie is open.
  QTimer timer_;
};
