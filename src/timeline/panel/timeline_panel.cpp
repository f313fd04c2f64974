/*
 * Builds the timeline panel and keeps its parts level: toolbar, ruler row, header and lane stacks
 * in two linked scroll areas, and a bottom strip. Input handlers write zoom, lane height, header
 * width and scroll requests to the model, whose change signals lead back to relayout,
 * syncTrackBlocks or a scroll. The lanes' horizontal bar is the source of the offset, which
 * reaches ruler and strip through the scroll reader and the model. One timer turns the page while
 * following, another moves the playheads. relayout touches nearly all the widgets, so they have to
 * exist before it first runs.
 */
#include "timeline/panel/timeline_panel.h"

#include "app/divider.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/notification_hub.h"
#include "core/player_queries.h"
#include "core/player_state.h"
#include "project/edit_project.h"
#include "timeline/clips/clip_row.h"
#include "timeline/clips/clip_settings_sheet.h"
#include "timeline/headers/lane_toggle_row.h"
#include "timeline/headers/track_header_row.h"
#include "timeline/lanes/automation_lane.h"
#include "timeline/lanes/track_stack.h"
#include "timeline/panel/scroll_reader.h"
#include "timeline/panel/timeline_geometry.h"
#include "timeline/panel/timeline_rows.h"
#include "timeline/panel/timeline_toolbar.h"
#include "timeline/panel/timeline_zoom.h"
#include "timeline/panel/wheel_zoom.h"
#include "timeline/ruler/lane_overlay.h"
#include "timeline/ruler/ruler_rules.h"
#include "timeline/ruler/timeline_ruler.h"
#include "timeline/ruler/timeline_sheets.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QNativeGestureEvent>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kFollowIntervalMs = 250;
constexpr int kFollowScrollMs = 1000;
constexpr int kLeadingDelayMs = 50, kLeadingScrollMs = 400;
// The playhead redraws 30 times a second, 5 times with a crowded 3D scene.
constexpr int kPlayheadMs = 1000 / 30, kPlayheadCrowdedMs = 200;
constexpr int64_t kCrowdedScene = 256;

TimelineFill* lineFill(QWidget* parent) { return new TimelineFill(QStringLiteral("line"), 0, parent); }

// corner cell, separator and viewport: the ruler row and the bottom strip.
QHBoxLayout* stripLayout(QWidget* row, TimelineFill* corner, TimelineStripViewport* viewport) {
  auto* layout = new QHBoxLayout(row);
  layout->setSpacing(0);
  layout->setContentsMargins(0, 0, 0, 0);
  corner->setFixedHeight(static_cast<int>(timeline::kRulerH));
  TimelineFill* separator = lineFill(row);
  separator->setFixedSize(1, static_cast<int>(timeline::kRulerH));
  layout->addWidget(corner);
  layout->addWidget(separator);
  // Only the viewport stretches. relayout fixes the corner to the header width, so the strip's
  // content starts at the same x as the lanes.
  layout->addWidget(viewport, 1);
  return layout;
}

// A ruler filling a viewport's content, whose loop handles go through the toolbar's setters.
TimelineRuler* rulerIn(TimelineStripViewport* viewport, TimelinePanelModel& model, TimelineToolbar* toolbar) {
  // The handles keep the toolbar's pointer, so the toolbar has to be made before any ruler.
  auto* ruler = new TimelineRuler(model, {.start = [toolbar](double t) { toolbar->commitLoopStart(t); },
                                          .end = [toolbar](double t) { toolbar->commitLoopEnd(t); }});
  auto* fill = new QVBoxLayout(viewport->content());
  fill->setSpacing(0);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(ruler);
  return ruler;
}

QScrollArea* plainScrollArea(QWidget* parent, QWidget* content) {
  auto* area = new QScrollArea(parent);
  area->setFrameShape(QFrame::NoFrame);
  // The area leaves the content's size alone; relayout sets it.
  area->setWidgetResizable(false);
  area->setWidget(content);
  area->viewport()->setAutoFillBackground(false);
  // setWidget switches the content's background fill on, so this has to come after it.
  content->setAutoFillBackground(false);
  return area;
}

}  // namespace

// The order matters: the toolbar first, because the ruler handles hold it, then the geometry area,
// whose scroll bars and stacks the reader, the wheel filter and the animation attach to. The
// signals are connected once all of these exist, and the closing relayout gives the first sizes.
TimelinePanel::TimelinePanel(std::unique_ptr<TimelinePanelModel> model, TimelinePanelServices services, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), services_(std::move(services)) {
  auto* column = new QVBoxLayout(this);
  column->setSpacing(0);
  column->setContentsMargins(0, 0, 0, 0);
  toolbar_ = new TimelineToolbar(*model_, services_.publishLoop);
  // A narrow timeline clips its toolbar at the trailing end rather than
  // crushing the controls or widening the workspace.
  auto* toolbarClip = new QScrollArea(this);
  toolbarClip->setFrameShape(QFrame::NoFrame);
  toolbarClip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  toolbarClip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  toolbarClip->setWidgetResizable(true);
  toolbarClip->setWidget(toolbar_);
  toolbarClip->setFixedHeight(toolbar_->sizeHint().height());
  toolbarClip->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  toolbarClip->viewport()->setAutoFillBackground(false);
  toolbar_->setAutoFillBackground(false);
  column->addWidget(toolbarClip);
  TimelineFill* toolbarLine = lineFill(this);
  toolbarLine->setFixedHeight(1);
  column->addWidget(toolbarLine);
  column->addWidget(makeGeometryArea(), 1);
  sheets_ = new TimelineSheets(*model_, this);

  // The first callback clears an applied request, as relayout passes the model's request on each
  // time and would otherwise scroll there again. The second is how the bar's position becomes the
  // model's offset.
  scrollReader_ = new TLScrollReader(
      lanesArea_->horizontalScrollBar(), [this] { model_->setScrollToX(std::nullopt); },
      [this](double offset) { model_->setHOffset(offset); }, this);
  wheelZoom_ = new TALVENWheelZoom(
      lanesRow_, [this](double dx, double dy, double x, double y) { handleWheel(dx, dy, x, y); }, this);
  for (QWidget* watched : {headerArea_->viewport(), static_cast<QWidget*>(headers_), lanesArea_->viewport(),
                           static_cast<QWidget*>(lanes_)}) {
    wheelZoom_->watch(watched);
    watched->installEventFilter(this);  // the pinch
  }
  // Animating the bar's value rather than the content makes each frame emit valueChanged, so ruler
  // and strip travel along with the lanes.
  scrollAnimation_ = new QPropertyAnimation(lanesArea_->horizontalScrollBar(), "value", this);
  scrollAnimation_->setEasingCurve(QEasingCurve::InOutQuad);

  // Zoom and header width leave the rows as they are, so relayout is enough for them. Lane height,
  // expansion and track edits change the rows, which the stacks have to sync first.
  connect(model_.get(), &TimelinePanelModel::pxPerSecChanged, this, &TimelinePanel::relayout);
  connect(model_.get(), &TimelinePanelModel::laneHChanged, this, &TimelinePanel::syncTrackBlocks);
  connect(model_.get(), &TimelinePanelModel::expandedChanged, this, &TimelinePanel::syncTrackBlocks);
  connect(model_.get(), &TimelinePanelModel::headerWChanged, this, &TimelinePanel::relayout);
  // The lanes have already moved with their own bar; only the ruler and the strip still have to
  // follow, so no full relayout is needed.
  connect(model_.get(), &TimelinePanelModel::hOffsetChanged, this, [this] {
    const double width = timeline::contentWidth(model_->edit().projectDuration(), model_->pxPerSec());
    ruler_->place(width, model_->hOffset());
    strip_->place(width, model_->hOffset());
  });
  connect(model_.get(), &TimelinePanelModel::scrollToXChanged, this, [this] {
    // A cleared request is skipped, so acknowledging one does not queue another update.
    if (model_->scrollToX()) scrollReader_->update(model_->scrollToX());
  });
  connect(model_.get(), &TimelinePanelModel::zoomTargetChanged, this, &TimelinePanel::scrollToZoomTarget);
  connect(model_.get(), &TimelinePanelModel::showClipChanged, this, &TimelinePanel::presentClipSheet);
  connect(model_.get(), &TimelinePanelModel::show3DChanged, this, [this] { stripRow_->setVisible(!model_->show3D()); });
  connect(&model_->edit(), &EditProject::tracksChanged, this, &TimelinePanel::syncTrackBlocks);
  connect(&model_->edit(), &EditProject::selectedIDChanged, this, [this] { lanes_->update(); });
  TALVENNotificationHub::shared().observe(QString::fromLatin1(talvenOpenClipDialog), this,
                                          [this] { openClipDialogForSelection(); });

  // Both timers keep running while playback is stopped. followTick then returns early, while
  // movePlayhead does its whole work, so a scrub or a changed transport time shows during a pause
  // too.
  followTimer_ = new QTimer(this);
  followTimer_->setTimerType(Qt::PreciseTimer);
  followTimer_->setInterval(kFollowIntervalMs);
  connect(followTimer_, &QTimer::timeout, this, &TimelinePanel::followTick);
  followTimer_->start();
  playheadTimer_ = new QTimer(this);
  playheadTimer_->setInterval(kPlayheadMs);
  connect(playheadTimer_, &QTimer::timeout, this, &TimelinePanel::movePlayhead);
  playheadTimer_->start();

  keepStyled(*this, [this] {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
    setPalette(palette);
    setAutoFillBackground(true);
  });
  relayout();
}

TimelinePanel::~TimelinePanel() = default;

// Stacks the ruler row, its divider, the lanes row and the bottom strip. Only the lanes row has a
// stretch factor, so it takes the height the others leave, and more of it when the strip is
// hidden.
QWidget* TimelinePanel::makeGeometryArea() {
  geometry_ = new QWidget(this);
  geometry_->installEventFilter(this);
  auto* rows = new QVBoxLayout(geometry_);
  rows->setSpacing(0);
  rows->setContentsMargins(0, 0, 0, 0);

  auto* rulerRow = new QWidget(geometry_);
  auto* rulerCorner = new TimelineFill(QString(), 0.02, rulerRow);
  ruler_ = new TimelineStripViewport(rulerRow);
  stripLayout(rulerRow, rulerCorner, ruler_);
  rulers_[0] = rulerIn(ruler_, *model_, toolbar_);
  // relayout gives every cell in this list the header width; the strip adds its own corner in
  // makeStripRow.
  headerCells_.append(rulerCorner);
  rows->addWidget(rulerRow);
  TimelineFill* rulerLine = lineFill(geometry_);
  rulerLine->setFixedHeight(1);
  rows->addWidget(rulerLine);
  rows->addWidget(makeLanesRow(), 1);
  rows->addWidget(makeStripRow());
  return geometry_;
}

QWidget* TimelinePanel::makeLanesRow() {
  lanesRow_ = new QWidget(geometry_);
  auto* row = new QHBoxLayout(lanesRow_);
  row->setSpacing(0);
  row->setContentsMargins(0, 0, 0, 0);

  // The two stacks differ only in their factories: header and toggle rows here, clip rows and
  // automation lanes below. The factories run whenever a stack needs a row, not just during
  // construction, so they capture the panel instead of locals.
  headers_ = new TimelineTrackStack(
      *model_, {.mainRow = [this](const std::string& id, QWidget* parent) -> QWidget* {
                 return new TimelineTrackHeaderRow(*model_, id, parent);
               },
               .laneRow = [this](const std::string& id, const std::string& lane, QWidget* parent) -> QWidget* {
                 return new TimelineLaneToggleRow(*model_, id, lane, parent);
               }});
  headerArea_ = plainScrollArea(lanesRow_, headers_);
  headerArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Hidden, but its value still scrolls the column through the link made below.
  headerArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lanes_ = new TimelineTrackStack(
      *model_, {.mainRow = [this](const std::string& id, QWidget* parent) -> QWidget* {
                 return new TimelineClipRow(*model_, id, parent);
               },
               .laneRow = [this](const std::string& id, const std::string& lane, QWidget* parent) -> QWidget* {
                 return new TimelineAutomationLane(*model_, id, lane, parent);
               }});
  lanesArea_ = plainScrollArea(lanesRow_, lanes_);
  // Always on, so that the lanes' viewport loses the same height at any zoom. The spacer under the
  // headers is sized once from this bar and would stop matching if the bar came and went.
  lanesArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lanesArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  laneOverlay_ = new TimelineLaneOverlay(*model_, lanes_);

  // The header column ends where the lanes' viewport ends, above their scroll bar.
  auto* headerColumn = new QWidget(lanesRow_);
  auto* headerStack = new QVBoxLayout(headerColumn);
  headerStack->setSpacing(0);
  headerStack->setContentsMargins(0, 0, 0, 0);
  headerStack->addWidget(headerArea_, 1);
  auto* underHeaders = new QWidget(headerColumn);
  underHeaders->setFixedHeight(lanesArea_->horizontalScrollBar()->sizeHint().height());
  headerStack->addWidget(underHeaders);
  TimelineFill* separator = lineFill(lanesRow_);
  separator->setFixedWidth(1);
  row->addWidget(headerColumn);
  row->addWidget(separator);
  row->addWidget(lanesArea_, 1);

  // Header and lanes scroll up and down together.
  QScrollBar* headerBar = headerArea_->verticalScrollBar();
  QScrollBar* lanesBar = lanesArea_->verticalScrollBar();
  // Each bar sets the other, and the exchange ends because setValue emits valueChanged only when
  // the value really changes. relayout gives both contents the same height; with different ranges
  // one bar would clamp the other's value and pull it back.
  connect(lanesBar, &QScrollBar::valueChanged, headerBar, &QScrollBar::setValue);
  connect(headerBar, &QScrollBar::valueChanged, lanesBar, &QScrollBar::setValue);

  // Over the separator, straddling it.
  headerDivider_ = new TALVENDivider({.axis = TALVENDivider::Axis::v,
                                      .range = {140, 420},
                                      .invert = false,
                                      .reset = TimelinePanelModel::kHeaderWDefault,
                                      .step = 16,
                                      .line = 1,
                                      .grab = 9,
                                      .settled = [this] { model_->storeHeaderW(); }},
                                     model_->headerW(),
                                     [this](double width) {
                                       // While the divider is dragged, the width goes to the
                                       // model, whose headerWChanged runs relayout. Storing it is
                                       // left to the settled callback above.
                                       model_->setHeaderW(width);
                                       headerDivider_->setValue(width);
                                     },
                                     lanesRow_);
  lanesRow_->installEventFilter(this);
  return lanesRow_;
}

QWidget* TimelinePanel::makeStripRow() {
  stripRow_ = new QWidget(geometry_);
  auto* stack = new QVBoxLayout(stripRow_);
  stack->setSpacing(0);
  stack->setContentsMargins(0, 0, 0, 0);
  TimelineFill* line = lineFill(stripRow_);
  line->setFixedHeight(1);
  stack->addWidget(line);
  auto* row = new QWidget(stripRow_);
  auto* corner = new TimelineFill(QString(), 0.02, row);
  strip_ = new TimelineStripViewport(row);
  stripLayout(row, corner, strip_);
  headerCells_.append(corner);
  stack->addWidget(row);
  playhead_ = new TimelineFill(QString(), 0.7, strip_->content());
  playhead_->setObjectName(QStringLiteral("stripPlayhead"));
  playhead_->resize(1, static_cast<int>(timeline::kRulerH));
  rulers_[1] = rulerIn(strip_, *model_, toolbar_);
  // The ruler joined the content after the playhead and would otherwise be drawn over it.
  playhead_->raise();
  // Only the starting state; later switches arrive through show3DChanged.
  stripRow_->setVisible(!model_->show3D());
  return stripRow_;
}

// Applies the model's header width, zoom and offset, the project's duration and the present widget
// sizes to all the columns and strips. It works everything out anew on each call, so any change
// may trigger it, but it makes no rows: the stacks have to be in sync already.
void TimelinePanel::relayout() {
  const double headerW = model_->headerW();
  const double duration = model_->edit().projectDuration();
  const double pxPerSec = model_->pxPerSec();
  const int header = static_cast<int>(std::lround(headerW));
  for (TimelineFill* cell : headerCells_) cell->setFixedWidth(header);
  headerArea_->parentWidget()->setFixedWidth(header);
  const double width = timeline::contentWidth(duration, pxPerSec);
  ruler_->place(width, model_->hOffset());
  strip_->place(width, model_->hOffset());

  // A short project still fills the lanes: 10 s at 20 points per second is 400 points wide, but a
  // geometry 1000 wide with a header of 200 raises it to 800.
  const double contentW = timeline::laneContentMinWidth(duration, pxPerSec, geometry_->width(), headerW);
  // Rows that end above the viewport's bottom are padded to its height, and both stacks take the
  // same value so that their vertical bars keep equal ranges.
  const int contentH = static_cast<int>(
      std::ceil(std::max(lanes_->rowsHeight(), static_cast<double>(lanesArea_->viewport()->height()))));
  lanes_->setFixedSize(static_cast<int>(std::ceil(contentW)), contentH);
  headers_->setFixedSize(header, contentH);
  placeHeaderDivider();
  // The content size is current, so a pending request sees the whole range.
  scrollReader_->update(model_->scrollToX());
  // A zoom changes the playhead's x while its time stands still, so it moves now rather than on
  // the next tick.
  movePlayhead();
}

// Both stacks sync before relayout because the content height comes from rowsHeight(); in the
// other order it would be taken from the old rows.
void TimelinePanel::syncTrackBlocks() {
  headers_->sync();
  lanes_->sync();
  relayout();
}

void TimelinePanel::placeHeaderDivider() {
  const int grab = headerDivider_->sizeHint().width();
  // The separator is 1 wide and starts at the header width, so its middle lies half a point
  // further. With a header of 200 and a grab width of 9 the divider starts at 200.5 - 4.5 = 196.
  const double centre = model_->headerW() + 0.5;
  headerDivider_->setGeometry(static_cast<int>(std::lround(centre - grab / 2.0)), 0, grab, lanesRow_->height());
  headerDivider_->setValue(model_->headerW());
  headerDivider_->raise();
}

// Consumes the zoom gesture alone and leaves other events to QWidget. Native gestures over the
// watched viewports and stacks come here through eventFilter, so a pinch takes one path wherever
// it starts.
bool TimelinePanel::event(QEvent* event) {
  if (event->type() == QEvent::NativeGesture) {
    auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      pinch(gesture->value());
      return true;
    }
  }
  return QWidget::event(event);
}

// Resizes and shows are acted on and then passed along, so the watched widgets still handle them.
// For a native gesture the result of event() decides, which stops a zoom gesture from reaching the
// widget as well.
bool TimelinePanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == geometry_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    model_->setPanelWidth(geometry_->width());
    relayout();
    if (event->type() == QEvent::Show) Q_EMIT shown();
  } else if (watched == lanesRow_ && event->type() == QEvent::Resize) {
    // The divider is in no layout, so its height follows the row only through this call.
    placeHeaderDivider();
    relayout();
  } else if (event->type() == QEvent::NativeGesture) {
    return this->event(event);
  }
  return QWidget::eventFilter(watched, event);
}

void TimelinePanel::handleWheel(double dx, double dy, double x, double) {
  const timeline::WheelZoom zoom =
      timeline::wheelZoom(dx, dy, x, model_->headerW(), model_->pxPerSec(), model_->hOffset(), model_->laneH());
  if (zoom.pxPerSec) {
    // The zoom goes first: its change signal runs relayout, which sets the new content width. The
    // request is applied on a later event-loop turn and so is clamped to the new range.
    model_->setPxPerSec(*zoom.pxPerSec);
    model_->setScrollToX(zoom.scrollToX);
  }
  if (zoom.laneH) model_->setLaneH(*zoom.laneH);
}

// The gesture's value is a relative change: 0.1 becomes a factor of 1.1, -0.1 one of 0.9. Unlike a
// wheel zoom, a pinch makes no scroll request here.
void TimelinePanel::pinch(double value) { model_->setPxPerSec(timeline::pinchZoom(model_->pxPerSec(), 1 + value)); }

void TimelinePanel::followTick() {
  if (!model_->followPlayhead()) return;
  // Without an isPlaying service nothing counts as playing, and the lanes are not followed.
  if (!services_.isPlaying || !services_.isPlaying()) return;
  const double now = transportTime.load(std::memory_order_relaxed);
  const double page = timeline::followPageLength(geometry_->width(), model_->headerW(), model_->pxPerSec());
  const int64_t index = timeline::followPage(now, page);
  // Scrolls only when the playhead enters another page, so the user can scroll away within a page
  // without being pulled back on each tick.
  if (index == model_->lastFollowAnchor()) return;
  // Stored before the scroll, so a time without an anchor is not tried again every 250 ms on the
  // same page.
  model_->setLastFollowAnchor(index);
  if (const std::optional<double> x =
          timeline::anchorScrollX(now, timeline::AnchorPlace::centre, model_->edit().projectDuration(),
                                  model_->pxPerSec(), lanesArea_->viewport()->width()))
    animateScroll(*x, kFollowScrollMs);
}

// A centre target jumps on the next event-loop turn; any other waits 50 ms and then glides to the
// leading edge. The target time is captured now, but place reads zoom, duration and viewport width
// when it runs, so changes made in between count.
void TimelinePanel::scrollToZoomTarget() {
  const std::optional<double> target = model_->zoomTarget();
  if (!target) return;
  const auto place = [this](double t, timeline::AnchorPlace where) {
    return timeline::anchorScrollX(t, where, model_->edit().projectDuration(), model_->pxPerSec(),
                                   lanesArea_->viewport()->width());
  };
  if (model_->zoomAnchor() == TimelinePanelModel::kCentre) {
    QTimer::singleShot(0, this, [this, t = *target, place] {
      if (const std::optional<double> x = place(t, timeline::AnchorPlace::centre)) {
        // A running animation would overwrite the new value on its next frame.
        scrollAnimation_->stop();
        QScrollBar* bar = lanesArea_->horizontalScrollBar();
        // Centring a time near the start gives a negative x, which becomes 0.
        bar->setValue(std::clamp(static_cast<int>(std::lround(*x)), 0, bar->maximum()));
      }
      // Cleared even when the time had no anchor, so that no finished request stays in the model.
      model_->setZoomTarget(std::nullopt, model_->zoomAnchor());
    });
  } else {
    QTimer::singleShot(kLeadingDelayMs, this, [this, t = *target, place] {
      if (const std::optional<double> x = place(t, timeline::AnchorPlace::leading)) animateScroll(*x, kLeadingScrollMs);
      model_->setZoomTarget(std::nullopt, model_->zoomAnchor());
    });
  }
}

void TimelinePanel::animateScroll(double x, int durationMs) {
  QScrollBar* bar = lanesArea_->horizontalScrollBar();
  // The new motion starts from wherever the bar is, so a request arriving during a scroll takes
  // over without a jump.
  scrollAnimation_->stop();
  scrollAnimation_->setDuration(durationMs);
  scrollAnimation_->setStartValue(bar->value());
  // Clamped to the range as it is now; the end does not move if the content is resized during the
  // animation.
  scrollAnimation_->setEndValue(std::clamp(static_cast<int>(std::lround(x)), 0, bar->maximum()));
  scrollAnimation_->start();
}

void TimelinePanel::movePlayhead() {
  const double scrub = scrubTime.load(std::memory_order_relaxed);
  // A scrub time of 0 or more wins over the transport: a scrub of 3 with the transport at 12 shows
  // 3, a scrub of -1 shows 12.
  const double t = scrub >= 0 ? scrub : transportTime.load(std::memory_order_relaxed);
  // Relative to the strip's content, so the scroll offset is not added: 12.5 s at 20 points per
  // second is x = 250 wherever the lanes are scrolled.
  playhead_->move(static_cast<int>(std::lround(timeline::timeToX(t, model_->pxPerSec()))), 0);
  playhead_->setVisible(t > 0);
  // Rulers, overlay and strip all take the one time read above, so they cannot disagree within a
  // pass.
  for (TimelineRuler* ruler : rulers_) ruler->setPlayheadTime(t);
  laneOverlay_->setPlayheadTime(t);
  // The badge's clock reads the playhead wherever the playhead is seen: while
  // something moves it and where a pause left it. At the start it reads the
  // marker time, as before anything played.
  const bool running = scrub >= 0 || (services_.isPlaying && services_.isPlaying());
  toolbar_->showRunningTime(running || timeline::playheadShown(t) ? std::optional<double>(t) : std::nullopt);
  // Looked at on each pass, so the rate follows a scene as it grows or shrinks: 256 objects keep
  // 33 ms, 257 give 200 ms.
  playheadTimer_->setInterval(sceneObjectCount > kCrowdedScene ? kPlayheadCrowdedMs : kPlayheadMs);
}

// Opens the dialog for the track whose id is selected. With no selection, or an id that matches no
// track, nothing happens.
void TimelinePanel::openClipDialogForSelection() {
  const std::optional<std::string>& selected = model_->edit().selectedID();
  if (!selected) return;
  for (const EditTrack& track : model_->edit().tracks()) {
    if (track.id == *selected) {
      model_->openClipDialog(track);
      return;
    }
  }
}

// Runs on each change of showClip. The previous sheet is taken down in either case and a new one
// made only while the model asks for it, so two sheets are not shown at once.
void TimelinePanel::presentClipSheet() {
  if (clipSheet_) {
    clipSheet_->hide();
    clipSheet_->deleteLater();  // the apply that closed it may still be running
  }
  if (!model_->showClip()) return;
  clipSheet_ = new ClipSettingsSheet(*model_, this);
  clipSheet_->show();
}
