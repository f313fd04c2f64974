#pragma once
// The filter editor's speaker list: a title and one row per rig speaker (its
// channel, name and, where it has bands that are not "off", a badge with their
// count); a click on a row selects its channel. Main thread.
#include "engine/rig_files.h"

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QVBoxLayout;

class RigFXSpeakerRow : public QWidget {
  Q_OBJECT
 public:
  RigFXSpeakerRow(const TALVENRigSpeaker& speaker, std::function<void(int64_t)> onSelect, QWidget* parent = nullptr);

  int64_t channel() const { return channel_; }
  void mark(bool selected, int activeBands);
  QLabel* badge() const { return badge_; }
  QLabel* nameLabel() const { return name_; }
  bool selected() const { return selected_; }

 protected:
  void mousePressEvent(class QMouseEvent* event) override;
  void paintEvent(class QPaintEvent* event) override;

 private:
  void applyTheme();

  int64_t channel_;
  std::function<void(int64_t)> onSelect_;
  QLabel* number_;
  QLabel* name_;
  QLabel* badge_;
  bool selected_ = false;
};

class RigFXSpeakerList : public QWidget {
  Q_OBJECT
 public:
  static constexpr int width_pt = 190;

  explicit RigFXSpeakerList(std::function<void(int64_t)> onSelect, QWidget* parent = nullptr);

  // Rebuilds the rows when the speakers changed, then marks the selection and badges.
  void showRig(const TALVENRigSpeakerList& speakers, const TALVENRigFilters& filters, int64_t selected);
  const std::vector<RigFXSpeakerRow*>& rows() const { return rows_; }

 private:
  std::function<void(int64_t)> onSelect_;
  QLabel* title_;
  QVBoxLayout* rowsLayout_;
  std::vector<RigFXSpeakerRow*> rows_;
  TALVENRigSpeakerList shown_;
};
