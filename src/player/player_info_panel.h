#pragma once
// The play tab's info panel over its model: the current item's cover (its
// menu assigns one), its title and its information lines, centred in a
// column. The panel asks the model for a streamable package's cover each
// time another item becomes current. Main thread.
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class LineLimitedLabel;
class PlayerTabModel;
class QMenu;
class QVBoxLayout;

// A square cover with rounded corners: the image scaled to fill it (what
// overflows is cut off), or the placeholder without one.
class PlayerCoverView : public QWidget {
  Q_OBJECT
 public:
  PlayerCoverView(int side, double radius, int glyphSize, QWidget* parent = nullptr);
  void setImage(std::optional<QImage> image);
  bool showsPlaceholder() const { return !image_; }
  // Called when the user asks for the context menu; none: no menu.
  void setMenuProvider(std::function<void(QMenu& menu)> provider) { menu_ = std::move(provider); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  double radius_;
  int glyphSize_;
  std::optional<QImage> image_;
  std::function<void(QMenu& menu)> menu_;
};

class PlayerInfoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit PlayerInfoPanel(PlayerTabModel& model, QWidget* parent = nullptr);

  PlayerCoverView* cover() const { return cover_; }
  LineLimitedLabel* title() const { return title_; }
  // The information lines shown, top to bottom.
  QList<LineLimitedLabel*> infoLines() const;

 private:
  void currentChanged();
  void refresh();

  PlayerTabModel& model_;
  PlayerCoverView* cover_;
  LineLimitedLabel* title_;
  QWidget* info_;
  QVBoxLayout* infoColumn_;
};
