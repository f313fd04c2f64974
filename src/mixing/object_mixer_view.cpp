/*
 * Mirrors the project's tracks as a row of strips. Edits travel one way and display the other: a
 * strip's action calls a project operation, and the project's signals bring the result back
 * through showTracks and showSelection. strips_ and shownIDs_ keep the same order as the project's
 * tracks, and showTracks compares the ids to choose between updating in place and rebuilding.
 * Meter levels bypass the signals: a timer that runs while the view is shown polls levelOf_ for
 * them.
 */
#include "mixing/object_mixer_view.h"

#include "app/lang.h"
#include "app/meter_bar.h"
#include "app/meter_scale.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "mixing/object_mixer_info.h"
#include "project/edit_project.h"
#include "project/track_action.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

ObjectMixerView::ObjectMixerView(EditProject& edit, LevelOf levelOf, QWidget* parent, DelayedCall later)
    : QWidget(parent), edit_(edit), levelOf_(std::move(levelOf)), later_(std::move(later)) {
  // The timer has this view as its context, so a pending call dies with the view. A passed-in
  // DelayedCall must likewise not run its call after the view is gone, since the call from
  // selectTrack holds this.
  if (!later_)
    later_ = [this](int delayMs, std::function<void()> call) { QTimer::singleShot(delayMs, this, std::move(call)); };
  setMinimumSize(320, 360);
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  heading_ = new QLabel(this);
  heading_->setFont(letterSpaced(monospacedFont(11, QFont::Medium), 2));
  heading_->setContentsMargins(18, 12, 18, 12);
  root->addWidget(heading_);

  empty_ = new QLabel(this);
  empty_->setFont(pointFont(13));
  empty_->setAlignment(Qt::AlignCenter);
  root->addWidget(empty_, 1);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->setAutoFillBackground(false);
  root->addWidget(scroll_, 1);

  info_ = new QWidget(this);
  info_->setAutoFillBackground(true);
  auto* infoRow = new QHBoxLayout(info_);
  infoRow->setContentsMargins(18, 10, 18, 10);
  infoLabel_ = new QLabel(info_);
  infoLabel_->setFont(monospacedFont(12));
  infoRow->addWidget(infoLabel_);
  infoRow->addStretch(1);
  infoOpacity_ = new QGraphicsOpacityEffect(info_);
  // Opacity 0 matches infoVisible_ starting as false. The row is faded, not hidden, so it keeps
  // its height and the strips do not shift when it appears.
  infoOpacity_->setOpacity(0.0);
  info_->setGraphicsEffect(infoOpacity_);
  infoFade_ = new QPropertyAnimation(infoOpacity_, "opacity", this);
  infoFade_->setDuration(kInfoFadeMs);
  infoFade_->setEasingCurve(QEasingCurve::OutCubic);
  root->addWidget(info_);

  refresh_ = new QTimer(this);
  // Integer division gives 33 ms, slightly faster than 30 Hz.
  refresh_->setInterval(1000 / 30);
  connect(refresh_, &QTimer::timeout, this, &ObjectMixerView::refreshMeters);
  connect(&edit_, &EditProject::tracksChanged, this, &ObjectMixerView::showTracks);
  connect(&edit_, &EditProject::selectedIDChanged, this, &ObjectMixerView::showSelection);
  rebuildStrips();
  keepStyled(*this, [this] { applyTexts(); });
}

void ObjectMixerView::applyTexts() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
  setPalette(colours);
  QPalette infoColours = info_->palette();
  infoColours.setColor(QPalette::Window, themeColor(QStringLiteral("surface")));
  info_->setPalette(infoColours);
  heading_->setText(localized(QStringLiteral("object_mixer")).toUpper());
  setTextColour(heading_, themeColor(QStringLiteral("glow")));
  empty_->setText(localized(QStringLiteral("mixer_empty")));
  setTextColour(empty_, themeColor(QStringLiteral("textDim")));
  setTextColour(infoLabel_, themeColor(QStringLiteral("textPrimary")));
  for (ObjectMixerStrip* s : strips_) s->restyle();
}

void ObjectMixerView::showTracks() {
  // Switches and volumes change the strips in place; a new list of tracks
  // (added, removed, reordered) builds the row again; a track whose name,
  // number, type or fold to mono changed gets a new strip in its place.
  std::vector<std::string> ids;
  for (const EditTrack& t : edit_.tracks()) ids.push_back(t.id);
  if (ids != shownIDs_) return rebuildStrips();
  // Equal id lists mean equal length and order, so one index serves both strips_ and the project's
  // tracks.
  for (size_t i = 0; i < strips_.size(); ++i) {
    const EditTrack& track = edit_.tracks()[i];
    if (strips_[i]->face() == ObjectMixerStrip::faceOf(track)) {
      strips_[i]->showTrack(track);
      continue;
    }
    ObjectMixerStrip* fresh = makeStrip(track);
    // replaceWidget hands back the old layout item, which belongs to the caller; deleting it does
    // not delete the strip, which goes separately.
    delete row_->layout()->replaceWidget(strips_[i], fresh);
    delete strips_[i];
    strips_[i] = fresh;
    // A new strip starts unselected, so the replacement has to be given the selection again.
    fresh->setSelected(edit_.selectedID() == track.id);
  }
}

ObjectMixerStrip* ObjectMixerView::makeStrip(const EditTrack& track) {
  // The actions keep a copy of the id, not the track reference, which may not outlive a change of
  // the list. The switch and select actions look the track up when they run and do nothing once it
  // is gone.
  const std::string id = track.id;
  ObjectMixerStrip::Actions actions;
  actions.select = [this, id] {
    if (const EditTrack* t = trackOf(id)) selectTrack(*t);
  };
  actions.setVolume = [this, id](float v) { edit_.setTrackVolume(id, v); };
  // Wraps a project operation as an action without arguments, so the three switches share one
  // lookup.
  auto run = [this, id](EditTrackOperation op) {
    return [this, id, op] {
      if (const EditTrack* t = trackOf(id)) applyTrackAction(edit_, *t, op);
    };
  };
  actions.toggleEnabled = run(&EditProject::toggleTrackEnabled);
  actions.toggleMute = run(&EditProject::toggleTrackMute);
  actions.toggleSolo = run(&EditProject::toggleTrackSolo);
  return new ObjectMixerStrip(track, std::move(actions), row_);
}

// Needs no existing row, so the constructor uses it too. On return either there is a row with one
// strip per track, or row_ and scale_ are null and the empty text shows.
void ObjectMixerView::rebuildStrips() {
  strips_.clear();
  shownIDs_.clear();
  // takeWidget gives ownership back, so this delete also destroys the old strips and the scale as
  // children of the row. Without a row it returns null, which delete accepts.
  delete scroll_->takeWidget();
  row_ = nullptr;
  scale_ = nullptr;
  const bool empty = edit_.tracks().empty();
  empty_->setVisible(empty);
  scroll_->setVisible(!empty);
  if (empty) return;

  row_ = new QWidget;
  auto* line = new QHBoxLayout(row_);
  line->setContentsMargins(18, 0, 18, 12);
  line->setSpacing(4);
  line->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // Below the badges' height, level with the strips' meters.
  auto* scaleBox = new QWidget(row_);
  auto* scaleStack = new QVBoxLayout(scaleBox);
  scaleStack->setContentsMargins(0, 26, 0, 0);
  scale_ = new MeterScale(ScaleSide::left, true, withOpacity(Qt::white, 0.35), scaleBox);
  scale_->setFixedSize(26, ObjectMixerStrip::kFaderH);
  scaleStack->addWidget(scale_);
  scaleStack->addStretch(1);
  line->addWidget(scaleBox, 0, Qt::AlignTop);
  for (const EditTrack& track : edit_.tracks()) {
    ObjectMixerStrip* strip = makeStrip(track);
    line->addWidget(strip, 0, Qt::AlignTop);
    strips_.push_back(strip);
    shownIDs_.push_back(track.id);
  }
  scroll_->setWidget(row_);
  showSelection();
  refreshMeters();
}

// The pointer leads into the project's own list: use it at once and do not keep it across a change
// of the tracks.
const EditTrack* ObjectMixerView::trackOf(const std::string& id) const {
  const std::optional<size_t> index = edit_.trackIndex(id);
  return index ? &edit_.tracks()[*index] : nullptr;
}

void ObjectMixerView::showSelection() {
  const std::optional<std::string>& selected = edit_.selectedID();
  // Without a selection this clears the mark on every strip.
  for (ObjectMixerStrip* s : strips_) s->setSelected(selected && *selected == s->trackID());
}

void ObjectMixerView::refreshMeters() {
  if (!row_) return;
  // Only the strips the scroll view shows: with hundreds of tracks most are
  // outside it, and one that scrolls in takes its level at the next refresh.
  const QRect shown(row_->mapFrom(scroll_->viewport(), QPoint(0, 0)), scroll_->viewport()->size());
  for (ObjectMixerStrip* s : strips_) {
    if (!s->geometry().intersects(shown)) continue;
    // Meters and keys are paired by index, so a strip needs a key for each of its meters.
    for (size_t i = 0; i < s->meters().size(); ++i) s->meters()[i]->setLevel(levelOf_(s->meterKeys()[i]));
  }
}

void ObjectMixerView::selectTrack(const EditTrack& track) {
  // The summary is read before the selection changes, because that call can set off slots
  // elsewhere; track is not used after it.
  const QString info = objectMixerInfo(track);
  // The project calls the application's selection slot on every assignment.
  edit_.setSelectedID(track.id);
  infoLabel_->setText(info);
  setInfoVisible(true);
  // Only the latest tap may hide the line. Taps at 0 s and 3 s get stamps 1 and 2: the call at 5 s
  // finds 2 and does nothing, the one at 8 s matches and starts the fade.
  const int stamp = ++infoStamp_;
  later_(kInfoHideMs, [this, stamp] {
    if (stamp == infoStamp_) setInfoVisible(false);
  });
}

QString ObjectMixerView::infoText() const { return infoLabel_->text(); }

void ObjectMixerView::setInfoVisible(bool visible) {
  if (visible == infoVisible_) return;
  infoVisible_ = visible;
  // Stopping first and starting from the present opacity avoids a jump: a tap while the line has
  // faded to 0.4 brings it up from 0.4.
  infoFade_->stop();
  infoFade_->setStartValue(infoOpacity_->opacity());
  infoFade_->setEndValue(visible ? 1.0 : 0.0);
  infoFade_->start();
}

void ObjectMixerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh_->start();
}

void ObjectMixerView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  refresh_->stop();
}
