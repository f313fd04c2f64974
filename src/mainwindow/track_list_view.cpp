/*
 * Shows the filtered tracks as painted rows and lays real switch widgets over those in view.
 * Changes of the rows, the size, the scroll position or the query do not move widgets directly;
 * they ask for a placing, which runs once from the event loop and matches a pool of switches to
 * the rows now needed. Painting is the delegate's work, and both sides take their measures from
 * the delegate's constants, so the widgets land in the space it leaves free. The pool grows on
 * demand and spare members are hidden, not deleted.
 */
#include "mainwindow/track_list_view.h"

#include "engine/speaker_rig.h"
#include "mainwindow/track_list_model.h"
#include "mainwindow/track_row_delegate.h"
#include "project/edit_project.h"
#include "project/mute_solo_buttons.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace {

// Rows beyond the viewport that keep their switches, so a small scroll builds none.
constexpr int kSpareRows = 2;

// Measures a temporary set of switches that belongs to no track. The delegate adds this height to
// each row, so it must be known before the delegate is made.
int switchesHeight(EditProject& edit) {
  MuteSoloButtons sample(edit, std::string());
  return sample.sizeHint().height();
}

// Holds a row's switches on its lower line. Clicks beside the switches are
// not taken here, so they reach the list and select the row.
class RowSwitches : public QWidget {
 public:
  RowSwitches(EditProject& edit, const std::string& trackId, QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
    auto* line = new QHBoxLayout(this);
    // The delegate's own geometry: 12 + 8 = 20 at the sides and 8 + 32 + 7 = 47 on top, which puts
    // the switches just below the painted head line.
    line->setContentsMargins(TrackRowDelegate::kInset + TrackRowDelegate::kMargin,
                             TrackRowDelegate::kMargin + TrackRowDelegate::kHeadHeight + TrackRowDelegate::kLineGap,
                             TrackRowDelegate::kInset + TrackRowDelegate::kMargin, TrackRowDelegate::kMargin);
    line->addWidget(new MuteSoloButtons(edit, trackId, this));
    line->addStretch(1);
  }
};

}  // namespace

TrackListView::TrackListView(std::unique_ptr<TrackFilterModel> rows, EditProject& edit, SpeakerRig& rig,
                             QWidget* parent)
    : QListView(parent), edit_(edit), rows_(rows.release()) {
  setObjectName(QStringLiteral("trackListRows"));
  // The initialiser released the unique_ptr; from here the view owns the rows as their parent.
  rows_->setParent(this);
  delegate_ = new TrackRowDelegate(edit_, rig, *rows_, switchesHeight(edit_), this);
  setModel(rows_);
  setItemDelegate(delegate_);
  // Qt's own selection stays off: the delegate lights the row whose track id equals the project's
  // selectedID.
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Holds because the delegate's size hint does not depend on the index; it spares the list from
  // measuring each row.
  setUniformItemSizes(true);
  setSpacing(3);  // 6 points between rows
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  viewport()->setAutoFillBackground(false);
  setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  setMouseTracking(true);

  connect(this, &QListView::clicked, this, [this](const QModelIndex& index) {
    Q_EMIT trackClicked(index.data(TrackListModel::kTrackIdRole).toString());
  });
  // A plain dataChanged needs no placing, as the rows keep their tracks. A rename that makes a
  // track enter or leave the filter arrives as an insertion or removal.
  connect(rows_, &QAbstractItemModel::modelReset, this, &TrackListView::schedulePlacing);
  connect(rows_, &QAbstractItemModel::layoutChanged, this, &TrackListView::schedulePlacing);
  connect(rows_, &QAbstractItemModel::rowsInserted, this, &TrackListView::schedulePlacing);
  connect(rows_, &QAbstractItemModel::rowsRemoved, this, &TrackListView::schedulePlacing);
  // The selection is the project's: its outline follows without a model change.
  connect(&edit_, &EditProject::selectedIDChanged, viewport(), qOverload<>(&QWidget::update));
  // The bed warning depends on the rig's speakers, so the rows are painted again.
  connect(&rig, &SpeakerRig::speakersChanged, viewport(), qOverload<>(&QWidget::update));
  schedulePlacing();
}

void TrackListView::setQuery(const QString& query) {
  rows_->setQuery(query);
  schedulePlacing();
}

// Hidden spares still carry the id of their last track, hence the visibility test. It asks
// relative to the viewport, so it also works while the window itself is not shown.
MuteSoloButtons* TrackListView::switchesOf(const QString& trackId) const {
  const std::string id = trackId.toStdString();
  for (MuteSoloButtons* switches : switches_)
    if (switches->parentWidget()->isVisibleTo(viewport()) && switches->trackId() == id) return switches;
  return nullptr;
}

void TrackListView::resizeEvent(QResizeEvent* event) {
  QListView::resizeEvent(event);
  schedulePlacing();
}

void TrackListView::scrollContentsBy(int dx, int dy) {
  QListView::scrollContentsBy(dx, dy);
  schedulePlacing();
}

// Merges a burst of calls into one placing: a reset, a resize and a scroll before the timer fires
// set a single timer.
void TrackListView::schedulePlacing() {
  if (placingScheduled_) return;
  placingScheduled_ = true;
  // After the list has laid out its rows for the change.
  QTimer::singleShot(0, this, [this] {
    // Cleared before placing, so that a change arriving during it can schedule the next one.
    placingScheduled_ = false;
    placeSwitches();
  });
}

// Finds the rows to serve, keeps switches that already show the right track, gives spares to the
// rest, then moves and hides holders. If rows 8 to 19 have the twelve switches and the list
// scrolls to need 9 to 20, eleven stay with their tracks and the one from row 8 goes to row 20.
void TrackListView::placeSwitches() {
  // Pending layout must be done first; indexAt and visualRect would otherwise answer for the old
  // positions.
  executeDelayedItemsLayout();
  const int count = rows_->rowCount();
  // With no rows this range stays empty, so nothing is wanted and every holder is hidden at the
  // end.
  int first = 0, last = -1;
  if (count > 0) {
    const QModelIndex top = indexAt(QPoint(viewport()->width() / 2, 0));
    const QModelIndex bottom = indexAt(QPoint(viewport()->width() / 2, viewport()->height() - 1));
    // With rows 10 to 17 of 100 in view, this gives 8 to 19; the limits keep the range inside the
    // model.
    first = std::max(0, (top.isValid() ? top.row() : 0) - kSpareRows);
    last = std::min(count - 1, (bottom.isValid() ? bottom.row() : count - 1) + kSpareRows);
  }
  struct Wanted {
    QModelIndex index;
    std::string id;
    int holder = -1;
  };
  std::vector<Wanted> wanted;
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = rows_->index(row, 0);
    wanted.push_back({index, index.data(TrackListModel::kTrackIdRole).toString().toStdString()});
  }
  // A row whose track some switches show already keeps them (a press may be
  // under way in them); the other rows take spare ones, made only when none is left.
  std::vector<bool> taken(switches_.size(), false);
  for (Wanted& w : wanted)
    for (size_t s = 0; s < switches_.size() && w.holder < 0; ++s)
      if (!taken[s] && switches_[s]->trackId() == w.id) {
        taken[s] = true;
        w.holder = int(s);
      }
  // Moves only forward: whatever it passes is taken, so one walk over the pool serves all rows.
  size_t spare = 0;
  for (Wanted& w : wanted) {
    if (w.holder >= 0) continue;
    while (spare < switches_.size() && taken[spare]) ++spare;
    // The pool is used up. Both vectors grow together because they share their index.
    if (spare == switches_.size()) {
      auto* holder = new RowSwitches(edit_, w.id, viewport());
      switches_.push_back(holder->findChild<MuteSoloButtons*>());
      taken.push_back(false);
    }
    taken[spare] = true;
    w.holder = int(spare);
    switches_[spare]->setTrackId(w.id);
  }
  for (const Wanted& w : wanted) {
    QWidget* holder = switches_[size_t(w.holder)]->parentWidget();
    // visualRect is in viewport coordinates and the holder is a child of the viewport, so the
    // rectangle fits as it is.
    holder->setGeometry(visualRect(w.index));
    holder->show();
  }
  for (size_t s = 0; s < switches_.size(); ++s)
    if (!taken[s]) switches_[s]->parentWidget()->hide();
}
