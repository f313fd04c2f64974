/*
 * Builds the toolbar row and keeps its controls and the panel model in step both ways. Controls
 * write to the model or the project, and the change signals bring the display up to date, so a
 * zoom or loop changed elsewhere shows here too. restyle redoes icons, texts and colours, while
 * showLoop, showZoom and showMarkerTime refresh one part each. The widgets must exist before the
 * signals are connected, and the first fill comes last. While the zoom slider is held, the model
 * keeps the time at the centre, and a new scale asks for a scroll back to it.
 */
#include "timeline/panel/timeline_toolbar.h"

#include "app/iso_time_field.h"
#include "app/lang.h"
#include "app/value_field.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/number_text.h"
#include "project/edit_project.h"
#include "project/timecode.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_panel_model.h"
#include "timeline/panel/timeline_symbols.h"
#include "timeline/panel/timeline_zoom.h"

#include <QActionGroup>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace {

QString toolbarText(const char* key) { return localized(QString::fromLatin1(key)); }

const QColor kMarkerColour = QColor::fromRgbF(1.0f, 0.78f, 0.25f);
// The snap grid steps; their labels are the platform's own texts, not the lookup's.
const struct {
  const char* label;
  double step;
} kGridSteps[] = {{"0.5 s", 0.5}, {"1 s", 1.0}, {"5 s", 5.0}};
// The mode string is what the model stores and what restyle compares with "off" and "grid"; the
// key only picks the menu text. A renamed mode has to be changed in restyle as well.
const struct {
  const char* key;
  const char* mode;
} kSnapModes[] = {{"snap_off", "off"}, {"snap_frames", "frames"}, {"snap_grid", "grid"}, {"snap_marker", "marker"}};

// The help key is kept as a property rather than turned into a tooltip here, so that restyle can
// look the text up again whenever it runs. NoFocus keeps a click on the button from taking the
// keyboard.
QToolButton* symbolButton(QWidget* parent, const char* helpKey) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  if (helpKey) button->setProperty("helpKey", QString::fromLatin1(helpKey));
  return button;
}

// The picture is four pixels larger than the nominal size, so 12 gives a 16 × 16 icon. The colour
// is baked into the pixmap, so a new colour or symbol needs another call.
void setSymbol(QToolButton* button, const char* symbol, int points, const QColor& colour) {
  const int size = points + 4;
  button->setIcon(QIcon(timelineSymbol(QString::fromLatin1(symbol), size, colour, button->devicePixelRatioF())));
  button->setIconSize(QSize(size, size));
}

void setSymbol(QLabel* label, const char* symbol, int points, const QColor& colour) {
  label->setPixmap(timelineSymbol(QString::fromLatin1(symbol), points + 4, colour, label->devicePixelRatioF()));
}

// The 24 × 20 rounded frame of the loop group's two buttons.
void frameButton(QToolButton* button, const QColor& fill) {
  // HexArgb keeps the alpha in the style sheet; the default colour name drops it, and white at
  // 0.06 would become solid white.
  button->setFixedSize(24, 20);
  button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 5px; }")
                            .arg(fill.name(QColor::HexArgb)));
}

}  // namespace

// Keeps a reference to the model, which must outlive the toolbar. publishLoop may be empty.
TimelineToolbar::TimelineToolbar(TimelinePanelModel& model, std::function<void()> publishLoop, QWidget* parent)
    : QWidget(parent), model_(model), publishLoop_(std::move(publishLoop)) {
  auto* row = new QHBoxLayout(this);
  row->setSpacing(12);
  row->setContentsMargins(14, 8, 14, 8);
  // The lines are collected in dividers_ because restyle colours them through the palette;
  // autoFillBackground is what makes a plain widget paint that Window colour.
  const auto divider = [this, row] {
    auto* line = new QWidget(this);
    line->setFixedSize(1, 14);
    line->setAutoFillBackground(true);
    dividers_.append(line);
    row->addWidget(line);
  };

  title_ = new QLabel(this);
  QFont titleFont = monospacedFont(11, QFont::Medium);
  titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  title_->setFont(titleFont);
  row->addWidget(title_);
  row->addWidget(makeMarkerBadge());
  // Has to come before the first showLoop, which writes to the fields and the opacity effect made
  // there.
  row->addWidget(makeLoopGroup());
  // The stretch keeps the title, marker time and loop on the left and pushes the sliders and
  // buttons to the right.
  row->addStretch(1);

  laneIcon_ = new QLabel(this);
  row->addWidget(laneIcon_);
  laneSlider_ = new QSlider(Qt::Horizontal, this);
  laneSlider_->setFixedWidth(90);
  // The range is set before valueChanged is connected: raising the slider from its initial 0 to
  // the minimum would otherwise write that minimum to the model as the lane height.
  laneSlider_->setRange(static_cast<int>(timeline::kMinLaneH), static_cast<int>(timeline::kMaxLaneH));
  row->addWidget(laneSlider_);
  divider();

  snapButton_ = symbolButton(this, "snap_mode");
  snapButton_->setFixedWidth(30);
  // A plain click opens the menu, and the style sheet removes the arrow that would take room from
  // the 30 pixel button.
  snapButton_->setPopupMode(QToolButton::InstantPopup);
  snapButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  makeSnapMenu();
  row->addWidget(snapButton_);
  divider();
  splitButton_ = symbolButton(this, "split_clip");
  row->addWidget(splitButton_);
  divider();
  markerButton_ = symbolButton(this, "marker_add");
  row->addWidget(markerButton_);
  divider();
  followButton_ = symbolButton(this, "follow_playhead");
  row->addWidget(followButton_);
  divider();
  zoomOutIcon_ = new QLabel(this);
  row->addWidget(zoomOutIcon_);
  zoomSlider_ = new QSlider(Qt::Horizontal, this);
  zoomSlider_->setFixedWidth(140);
  // The slider holds whole steps, not pixels per second; zoomSliderPxPerSec and zoomSliderPosition
  // convert between the two, so a change to one mapping needs the other to match.
  zoomSlider_->setRange(0, timeline::kZoomSliderSteps);
  row->addWidget(zoomSlider_);
  zoomInIcon_ = new QLabel(this);
  row->addWidget(zoomInIcon_);
  fitButton_ = symbolButton(this, "fit_timeline");
  row->addWidget(fitButton_);

  connect(laneSlider_, &QSlider::valueChanged, this, [this](int value) { model_.setLaneH(value); });
  connect(splitButton_, &QToolButton::clicked, this, &TimelineToolbar::splitSelectedClip);
  connect(markerButton_, &QToolButton::clicked, this, [this] { model_.setShowMarkerSheet(true); });
  connect(followButton_, &QToolButton::clicked, this, &TimelineToolbar::toggleFollow);
  connect(fitButton_, &QToolButton::clicked, this, &TimelineToolbar::fitToProject);
  connect(zoomSlider_, &QSlider::valueChanged, this,
          [this](int position) { model_.setPxPerSec(timeline::zoomSliderPxPerSec(position)); });
  // Press and release bracket a drag of the handle; between them the model holds the centre time
  // that keepZoomCentre uses.
  connect(zoomSlider_, &QSlider::sliderPressed, this, [this] { zoomEditingChanged(true); });
  connect(zoomSlider_, &QSlider::sliderReleased, this, [this] { zoomEditingChanged(false); });

  // Runs for a zoom from any source, the slider included. The scale is already stored at this
  // point, so the scroll request that follows is worked out at the new one.
  connect(&model_, &TimelinePanelModel::pxPerSecChanged, this, [this] {
    showZoom();
    keepZoomCentre();
  });
  connect(&model_, &TimelinePanelModel::laneHChanged, this, [this] {
    // Without the blocker the rounded slider value would be written back: a lane height of 44.4
    // would turn into 44.
    const QSignalBlocker quiet(laneSlider_);
    laneSlider_->setValue(static_cast<int>(std::lround(model_.laneH())));
  });
  // setLoop writes the process-wide values before it signals, so publishLoop_ hands on the new
  // loop. Setting an equal loop signals nothing and publishes nothing.
  connect(&model_, &TimelinePanelModel::loopChanged, this, [this] {
    showLoop();
    if (publishLoop_) publishLoop_();
  });
  // One signal covers both mode and grid step, and a full restyle is needed because the mode also
  // decides whether the steps can be chosen.
  connect(&model_, &TimelinePanelModel::snapChanged, this, &TimelineToolbar::restyle);
  connect(&model_, &TimelinePanelModel::followPlayheadChanged, this, &TimelineToolbar::restyle);
  EditProject& edit = model_.edit();
  connect(&edit, &EditProject::selectedIDChanged, this, &TimelineToolbar::restyle);
  connect(&edit, &EditProject::markerTimeChanged, this, &TimelineToolbar::showMarkerTime);
  // The frame rate enters the marker time, the rate label and both loop fields, so they are
  // refreshed together.
  connect(&edit, &EditProject::fpsChanged, this, [this] {
    showMarkerTime();
    showLoop();
  });
  connect(&edit, &EditProject::smpteStartOffsetChanged, this, &TimelineToolbar::showMarkerTime);
  // The loop end field shows the project end while no end is set.
  connect(&edit, &EditProject::tracksChanged, this, &TimelineToolbar::showLoop);

  // Not blocked, so the slider's value goes to the model; a whole height within the range equals
  // what is stored and causes no signal.
  laneSlider_->setValue(static_cast<int>(std::lround(model_.laneH())));
  showZoom();
  showLoop();
  // Comes last because restyle touches the widgets, menu actions and divider lines created above.
  keepStyled(*this, [this] { restyle(); });
}

QWidget* TimelineToolbar::makeMarkerBadge() {
  auto* badge = new QWidget(this);
  badge->setObjectName(QStringLiteral("markerBadge"));
  auto* row = new QHBoxLayout(badge);
  row->setSpacing(6);
  row->setContentsMargins(10, 3, 10, 3);
  markerSymbol_ = new QLabel(badge);
  markerTime_ = new QLabel(badge);
  markerTime_->setFont(monospacedFont(12, QFont::DemiBold));
  markerFps_ = new QLabel(badge);
  markerFps_->setFont(monospacedFont(9));
  row->addWidget(markerSymbol_);
  row->addWidget(markerTime_);
  row->addWidget(markerFps_);
  // The id selector limits the fill to the badge; a rule without a selector would apply to the
  // labels inside as well.
  badge->setStyleSheet(QStringLiteral("#markerBadge { background: %1; border-radius: 6px; }")
                           .arg(withOpacity(Qt::white, 0.05).name(QColor::HexArgb)));
  badge->setAttribute(Qt::WA_StyledBackground);
  // Needs markerTime_ and markerFps_, so it must stay below their creation.
  showMarkerTime();
  return badge;
}

QWidget* TimelineToolbar::makeLoopGroup() {
  loopGroup_ = new QWidget(this);
  auto* row = new QHBoxLayout(loopGroup_);
  row->setSpacing(4);
  row->setContentsMargins(0, 0, 0, 0);
  loopButton_ = symbolButton(loopGroup_, "loop_region");
  const double fps = model_.edit().fps();
  loopStart_ = new IsoTimeField(model_.loop().start, fps, 68, [this](double t) { commitLoopStart(t); }, loopGroup_);
  loopDash_ = new QLabel(QStringLiteral("\u2013"), loopGroup_);
  // The 0 is only a start value; showLoop at the end of the constructor replaces it with the loop
  // end or, while none is set, the project end.
  loopEnd_ = new IsoTimeField(0, fps, 68, [this](double t) { commitLoopEnd(t); }, loopGroup_);
  zoomToLoop_ = symbolButton(loopGroup_, "zoom_to_loop");
  // Taken by a click only: a timeline shown never holds the keyboard (Space plays).
  for (IsoTimeField* field : {loopStart_, loopEnd_}) field->field()->setFocusPolicy(Qt::ClickFocus);
  // The casts give the initializer list a single element type, which the compiler cannot deduce
  // from mixed widget pointers.
  for (QWidget* part : {static_cast<QWidget*>(loopButton_), static_cast<QWidget*>(loopStart_),
                        static_cast<QWidget*>(loopDash_), static_cast<QWidget*>(loopEnd_),
                        static_cast<QWidget*>(zoomToLoop_)})
    row->addWidget(part);
  // showLoop fetches this effect with an unchecked static_cast, so the group must keep an effect
  // of this type. The widget owns it.
  loopGroup_->setGraphicsEffect(new QGraphicsOpacityEffect(loopGroup_));
  connect(loopButton_, &QToolButton::clicked, this, &TimelineToolbar::toggleLoop);
  connect(zoomToLoop_, &QToolButton::clicked, this, &TimelineToolbar::zoomToLoop);
  return loopGroup_;
}

void TimelineToolbar::makeSnapMenu() {
  // The button is made the menu's parent because QToolButton::setMenu does not take ownership.
  auto* menu = new QMenu(snapButton_);
  menu->addSection(toolbarText("snap_mode"));
  snapModes_ = new QActionGroup(menu);
  snapModes_->setExclusive(true);
  for (const auto& entry : kSnapModes) {
    QAction* action = menu->addAction(toolbarText(entry.key));
    action->setCheckable(true);
    // The data carries the value handed to the model, while textKey lets restyle fetch the visible
    // text again without rebuilding the menu.
    action->setData(QString::fromLatin1(entry.mode));
    action->setProperty("textKey", QString::fromLatin1(entry.key));
    snapModes_->addAction(action);
  }
  menu->addSeparator();
  menu->addSection(toolbarText("snap_grid"));
  snapGrids_ = new QActionGroup(menu);
  snapGrids_->setExclusive(true);
  for (const auto& entry : kGridSteps) {
    QAction* action = menu->addAction(toolbarText(entry.label));
    action->setCheckable(true);
    action->setData(entry.step);
    action->setProperty("textKey", QString::fromLatin1(entry.label));
    snapGrids_->addAction(action);
  }
  // triggered comes from a user's choice and not from setChecked, so restyle can tick actions
  // without writing back to the model.
  connect(snapModes_, &QActionGroup::triggered, this,
          [this](QAction* action) { model_.setSnapMode(action->data().toString().toStdString()); });
  connect(snapGrids_, &QActionGroup::triggered, this,
          [this](QAction* action) { model_.setSnapGrid(action->data().toDouble()); });
  snapButton_->setMenu(menu);
}

// Reads everything from the model, the project and the theme and keeps no state of its own, so it
// can run at any time after construction and as often as needed.
void TimelineToolbar::restyle() {
  title_->setText(toolbarText("timeline").toUpper());
  setTextColour(title_, withOpacity(Qt::white, 0.5));
  const QColor accent = themeColor(QStringLiteral("accent2"));
  setSymbol(markerSymbol_, "arrowtriangle.down.fill", 8, accent);
  setTextColour(markerTime_, accent);
  setTextColour(markerFps_, themeColor(QStringLiteral("textDim")));
  setSymbol(laneIcon_, "arrow.up.and.down", 11, withOpacity(Qt::white, 0.4));
  setTextColour(loopDash_, themeColor(QStringLiteral("textDim")));

  const bool snapOff = model_.snapMode() == "off";
  setSymbol(snapButton_, "ruler", 12, snapOff ? withOpacity(Qt::white, 0.4) : accent);
  for (QAction* action : snapModes_->actions()) {
    action->setText(toolbarText(action->property("textKey").toString().toLatin1().constData()));
    action->setChecked(action->data().toString().toStdString() == model_.snapMode());
  }
  for (QAction* action : snapGrids_->actions()) {
    action->setText(toolbarText(action->property("textKey").toString().toLatin1().constData()));
    // Exact comparison works because a step chosen in the menu is the very value from kGridSteps:
    // 0.5, 1 or 5. A step outside that table leaves the entries unticked.
    action->setChecked(action->data().toDouble() == model_.snapGrid());
    // The steps have a meaning only in grid mode; in the others they stay visible but cannot be
    // chosen.
    action->setEnabled(model_.snapMode() == "grid");
  }

  // With nothing selected there is no clip to split, so the button is disabled and its icon dimmed
  // from 0.7 to 0.25.
  const bool selected = model_.edit().selectedID().has_value();
  splitButton_->setEnabled(selected);
  setSymbol(splitButton_, "scissors", 12, withOpacity(Qt::white, selected ? 0.7 : 0.25));
  setSymbol(markerButton_, "bookmark.fill", 11, kMarkerColour);
  const bool follow = model_.followPlayhead();
  setSymbol(followButton_, follow ? "location.fill" : "location", 12, follow ? accent : withOpacity(Qt::white, 0.5));
  setSymbol(zoomOutIcon_, "minus.magnifyingglass", 11, withOpacity(Qt::white, 0.4));
  setSymbol(zoomInIcon_, "plus.magnifyingglass", 11, withOpacity(Qt::white, 0.4));
  setSymbol(fitButton_, "arrow.left.and.right", 11, withOpacity(Qt::white, 0.6));
  setSymbol(zoomToLoop_, "arrow.down.forward.and.arrow.up.backward", 10, withOpacity(Qt::white, 0.6));
  frameButton(zoomToLoop_, withOpacity(Qt::white, 0.06));
  for (QWidget* line : dividers_) {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    line->setPalette(palette);
  }
  // The search is recursive, so it also reaches the two buttons inside the loop group. Buttons
  // without a help key keep the tooltip they have.
  for (QToolButton* button : findChildren<QToolButton*>()) {
    const QString key = button->property("helpKey").toString();
    if (!key.isEmpty()) button->setToolTip(toolbarText(key.toLatin1().constData()));
  }
  // The loop button's icon and frame depend on the accent colour but are drawn in showLoop, so a
  // theme change needs this call too.
  showLoop();
}

void TimelineToolbar::showLoop() {
  const timeline::LoopRegion& loop = model_.loop();
  const double fps = model_.edit().fps();
  loopStart_->setFps(fps);
  loopEnd_->setFps(fps);
  loopStart_->setSeconds(loop.start);
  // The project end is put in for display only; the model's loop keeps its unset end, and the
  // field therefore follows the project as tracks change.
  loopEnd_->setSeconds(timeline::loopEndOrProject(loop.end, model_.edit().projectDuration()));
  // A loop that is off is dimmed to 0.45 but not disabled, so its times can still be edited.
  static_cast<QGraphicsOpacityEffect*>(loopGroup_->graphicsEffect())->setOpacity(loop.on ? 1.0 : 0.45);
  const QColor accent = themeColor(QStringLiteral("accent2"));
  setSymbol(loopButton_, "repeat", 11, loop.on ? QColor(Qt::black) : withOpacity(Qt::white, 0.5));
  frameButton(loopButton_, loop.on ? accent : withOpacity(Qt::white, 0.06));
}

void TimelineToolbar::showZoom() {
  // Setting the slider moves it to the nearest whole step. Without the blocker that step's scale
  // would replace the exact one, for instance after a wheel zoom.
  const QSignalBlocker quiet(zoomSlider_);
  zoomSlider_->setValue(timeline::zoomSliderPosition(model_.pxPerSec()));
}

// A running time takes the place of the marker time in the badge until none is passed, which
// brings the marker time back. Repeating the same time returns early.
void TimelineToolbar::showRunningTime(std::optional<double> time_s) {
  if (time_s == runningTime_) return;
  runningTime_ = time_s;
  showMarkerTime();
}

void TimelineToolbar::showMarkerTime() {
  const EditProject& edit = model_.edit();
  const QString shown =
      QString::fromStdString(formatTimecode(true, runningTime_.value_or(edit.markerTime()), edit.fps()));
  if (markerTime_->text() != shown) markerTime_->setText(shown);
  // %g drops needless zeros: 25 reads "25 fps" and 29.97 reads "29.97 fps".
  markerFps_->setText(QString::fromStdString(formatC("%g fps", edit.fps())));
}

void TimelineToolbar::toggleLoop() {
  model_.setLoop(timeline::toggleLoop(model_.loop(), model_.edit().projectDuration()));
}

void TimelineToolbar::commitLoopStart(double t) {
  model_.setLoop(timeline::commitLoopStart(model_.loop(), t, model_.edit().projectDuration()));
  // Needed besides the loopChanged slot: if clamping gives back the loop already stored, setLoop
  // sends no signal and the field would keep the typed time.
  showLoop();  // a clamped time shows what was kept
}

void TimelineToolbar::commitLoopEnd(double t) {
  model_.setLoop(timeline::commitLoopEnd(model_.loop(), t, model_.edit().projectDuration()));
  showLoop();
}

// The scale is set before the target, so that whoever applies the target converts the loop start
// to pixels at the new zoom. Following is switched off in between, as it could scroll the view
// away from the loop again.
void TimelineToolbar::zoomToLoop() {
  const timeline::LoopRegion& loop = model_.loop();
  const std::optional<double> zoom =
      timeline::zoomToLoop(loop.start, loop.end, model_.edit().projectDuration(),
                           timeline::zoomReferenceWidth(model_.panelWidth(), model_.headerW()));
  // With no usable zoom, scale, follow switch and scroll position stay as they were.
  if (!zoom) return;
  model_.setPxPerSec(*zoom);
  model_.setFollowPlayhead(false);
  model_.setZoomTarget(loop.start, TimelinePanelModel::kLeading);
}

void TimelineToolbar::splitSelectedClip() {
  // The lock is not looked at here: the clip menu's split is the one that respects it.
  if (const std::optional<std::string> id = model_.edit().selectedID()) model_.edit().splitClip(*id);
}

void TimelineToolbar::toggleFollow() { model_.setFollowPlayhead(!model_.followPlayhead()); }

// On press, the time at the middle of the visible lanes is worked out from the scale and offset
// before the drag changes them. On release it is cleared, so later zooms do not scroll back to it.
void TimelineToolbar::zoomEditingChanged(bool dragging) {
  model_.setZoomCenterT(dragging ? std::optional<double>(timeline::zoomCentreTime(
                                       timeline::zoomReferenceWidth(model_.panelWidth(), model_.headerW()),
                                       model_.hOffset(), model_.pxPerSec()))
                                 : std::nullopt);
}

// With no centre held, as after the fit button or a wheel zoom, nothing is requested. The target
// is a one-shot request that is cleared once applied, which is why the same time can be sent again
// at the next slider step.
void TimelineToolbar::keepZoomCentre() {
  if (const std::optional<double> centre = model_.zoomCenterT())
    model_.setZoomTarget(*centre, TimelinePanelModel::kCentre);
}

// The scale follows from the project's length alone, not from the panel's width, and is then
// clamped by the model. Scroll position and follow switch are not touched here.
void TimelineToolbar::fitToProject() { model_.setPxPerSec(timeline::fitToProject(model_.edit().projectDuration())); }
