#pragma once
// The video sync window's content: the movie picture locked to the transport,
// with the project's title, the movie's file name and a large SMPTE timecode of
// the transport over it, and a bar to open or clear a movie and shift it by
// project frames. Without a movie an empty state offers to open one. Main
// thread only.
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class EditProject;
class QLabel;
class QPushButton;
class QToolButton;
class TALVENPlayerLayerView;
class TALVENVideoSync;

class VideoSyncView : public QWidget {
  Q_OBJECT
 public:
  VideoSyncView(EditProject& edit, TALVENVideoSync& vid, QWidget* parent = nullptr);

  // The open dialog: one .mov, .mp4 or .m4v file, or empty when cancelled.
  // Replaceable so tests can answer it.
  std::function<QString(QWidget* parent)> chooseFile;
  void chooseVideo();
  // Shows the current transport time (every display frame while a movie is open).
  void refreshTimecode();

  QWidget* emptyState() const { return empty_; }
  QPushButton* emptyOpenButton() const { return emptyOpen_; }
  TALVENPlayerLayerView* playerView() const { return picture_; }
  QWidget* badge() const { return badge_; }
  QLabel* badgeTitle() const { return badgeTitle_; }
  QLabel* badgeFile() const { return badgeFile_; }
  QLabel* timecode() const { return timecode_; }
  QToolButton* openButton() const { return open_; }
  QToolButton* clearButton() const { return clear_; }
  QToolButton* offsetDown() const { return down_; }
  QToolButton* offsetUp() const { return up_; }
  QLabel* offsetText() const { return offset_; }
  QLabel* fpsText() const { return fps_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* buildPictureArea();
  QWidget* buildControlBar();
  void refresh();
  void placeOverlays();
  void stepOffset(int direction);

  EditProject& edit_;
  TALVENVideoSync& vid_;
  QWidget* area_ = nullptr;
  QWidget* empty_ = nullptr;
  QPushButton* emptyOpen_ = nullptr;
  TALVENPlayerLayerView* picture_ = nullptr;
  QWidget* badge_ = nullptr;
  QLabel* badgeTitle_ = nullptr;
  QLabel* badgeFile_ = nullptr;
  QLabel* timecode_ = nullptr;
  QToolButton* open_ = nullptr;
  QToolButton* clear_ = nullptr;
  QToolButton* down_ = nullptr;
  QToolButton* up_ = nullptr;
  QLabel* offset_ = nullptr;
  QLabel* fps_ = nullptr;
  QTimer frames_;
};
