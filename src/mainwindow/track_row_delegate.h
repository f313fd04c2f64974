#pragma once
// Paints one row of the track list: the rounded background (lit for the
// selected track), the number badge, the name over the type caption and, for a
// bed channel no speaker of the active rig carries, an orange warning whose
// tooltip says so. The row's switches are a widget the list places over the
// row's lower line. Painting allocates only the row's texts. Main thread only.
#include <QStyledItemDelegate>

class EditProject;
class SpeakerRig;
class TrackFilterModel;

class TrackRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  // Geometry of a row, in points: its inner margin, the head line's height and
  // the gap to the switches under it.
  static constexpr int kInset = 12, kMargin = 8, kHeadHeight = 32, kLineGap = 7, kBadge = 22;

  TrackRowDelegate(EditProject& edit, SpeakerRig& rig, const TrackFilterModel& rows, int switchesHeight,
                   QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // The rounded background of the row whose item rectangle is given.
  static QRect rowRect(const QRect& item);
  // Where the warning shows in a row (whether or not it does).
  static QRect warningRect(const QRect& item);
  // Whether the row of the index shows the warning.
  bool showsWarning(const QModelIndex& index) const;

 private:
  EditProject& edit_;
  SpeakerRig& rig_;
  const TrackFilterModel& rows_;
  int switchesHeight_;
};
