/*
 * Builds the inspector's motion section and writes its controls back to the project. The entry at
 * the end creates a MotionContent, which builds its rows from the view's track and then listens
 * for track and stage tempo changes. A control's callback edits the project or the live path store
 * and leaves the widgets alone; the rows follow when the change comes back through show().
 * Callbacks ask the view for the track when they run, so they hold no copy that could go stale.
 */
#include "motion/motion_section.h"

#include "app/editable_slider_row.h"
#include "app/lang.h"
#include "app/studio_model.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "inspector/edit_inspector_view.h"
#include "inspector/inspector_rows.h"
#include "inspector/inspector_symbols.h"
#include "motion/motion_rules.h"
#include "motion/path_section.h"
#include "motion/pattern_grid_view.h"
#include "project/edit_project.h"
#include "project/live_paths.h"
#include "timeline/motion_sources.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* dimText(const QString& text, const QFont& font) {
  auto* label = new QLabel(text);
  label->setFont(font);
  setTextColour(label, themeColor(QStringLiteral("textDim")));
  return label;
}

// The tag is what a click hands to chooseSource() and what the track's motionBy is matched
// against; the text is for display.
std::vector<InspectorChoice> motionSourceChoices() {
  std::vector<InspectorChoice> choices;
  for (const MotionSourceSegment& segment : motionSourceSegments()) choices.push_back({segment.text, segment.tag});
  return choices;
}

// The tags are the values stored in the track's bpmSource. tempoControl() compares against the
// same strings, so a tag changed here must change there too.
std::vector<InspectorChoice> tempoSourceSegments() {
  return {{localized(QStringLiteral("bpm.source.stage")), QStringLiteral("stage")},
          {localized(QStringLiteral("bpm.source.own")), QStringLiteral("own")},
          {localized(QStringLiteral("bpm.source.seconds")), QStringLiteral("seconds")}};
}

// Can be null; the callers test it and then do nothing.
TALVENLivePaths* motionLivePaths(const EditInspectorView& view) { return view.edit().context().livePaths.get(); }

void stopPreview(EditInspectorView& view) { view.inputs().model.talven().stopPreview(); }

// Puts back pattern, parameters and beats in three edits, then ends the preview, which could still
// be showing the pattern that was just replaced.
void resetMotion(EditInspectorView& view) {
  const std::string& id = view.track().id;
  view.edit().setTrackPatternID(id, std::string(MotionReset::patternID));
  view.edit().setTrackPatternParams(id, MotionReset::params);
  view.edit().setTrackPatternBeats(id, MotionReset::beats);
  stopPreview(view);
}

// The content of the section. Which rows it has follows the track's switch,
// motion source and tempo source: a change of one of them builds the rows
// anew (after the event that caused it, whose sender may be one of them);
// other changes update the rows in place.
class MotionContent : public QWidget {
 public:
  MotionContent(EditInspectorView& view, MotionSectionServices services)
      : view_(view), services_(std::move(services)), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("motionContent"));
    column_->setContentsMargins(0, 0, 0, 0);
    // The first rows come straight from the view's track, so the content is complete before any
    // change is reported.
    build();
    view.whenTrackChanges([this](const EditTrack& track) { show(track); });
    // The stage tempo belongs to the project and not to the track, so show() does not cover it.
    // Passing this as context ends the connection together with the widget.
    connect(&view.edit(), &EditProject::stageBPMChanged, this, [this] { showStageTempo(); });
  }

 private:
  // The three values that decide which rows exist. A field that adds or removes a row belongs in
  // here, or the rows would stay as they were when it changes. A field that merely changes a value
  // must stay out: moving the own tempo from 120 to 126 leaves the shape equal, so the slider is
  // not replaced in the middle of a drag.
  struct Shape {
    bool on = false;
    std::string motionBy, bpmSource;
    friend bool operator==(const Shape&, const Shape&) = default;
  };
  static Shape shapeOf(const EditTrack& t) { return {t.patternOn, t.motionBy, t.bpmSource}; }

  void show(const EditTrack& track) {
    // build() reads the track from the view and not from the argument, so the view must already
    // hold the changed track when this runs.
    if (shapeOf(track) != built_) {
      build();
      return;
    }
    // A pointer is null when its row is not part of the current shape. For a pattern track at its
    // own tempo, grid_ and ownBPM_ are set and loopSeconds_ is null.
    if (grid_) grid_->setValues(track.patternID, track.patternParams, track.patternBeats);
    if (ownBPM_) ownBPM_->setValue(static_cast<float>(track.ownBPM));
    if (loopSeconds_) loopSeconds_->setValue(static_cast<float>(track.loopSeconds));
  }

  void build() {
    if (rows_) {
      // The old rows stay in the layout until the event loop deletes them, so they are hidden now;
      // otherwise old and new rows would show together for a moment.
      rows_->hide();
      rows_->deleteLater();
    }
    // These point into the old rows, which are about to be deleted. Clearing them all first means
    // that just the rows built below set them again, and show() cannot reach a deleted widget.
    grid_ = nullptr;
    ownBPM_ = loopSeconds_ = nullptr;
    stageTempo_ = nullptr;
    const EditTrack& t = view_.track();
    // Recorded from the same track the rows are built from, so the next show() compares against
    // what is on screen.
    built_ = shapeOf(t);
    if (t.patternOn) {
      rows_ = motionRows(t);
    } else {
      rows_ = dimText(localized(QStringLiteral("ins_motion_off")), pointFont(11));
      rows_->setObjectName(QStringLiteral("motionOff"));
    }
    column_->addWidget(rows_);
    rows_->show();  // at once, not when the layout next gets to it
  }

  QWidget* motionRows(const EditTrack& t) {
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* source = new InspectorSegments(motionSourceChoices(), QString::fromStdString(t.motionBy),
                                         [this](const QString& tag) { chooseSource(tag.toStdString()); });
    source->setObjectName(QStringLiteral("motionSource"));
    column->addWidget(source);
    column->addWidget(gateHint());
    // No pointer to the path section is kept, so show() does not update it; it is handed the view
    // to work with.
    if (t.motionBy == "path") column->addWidget(buildPathSection(view_));
    if (t.motionBy == "pattern") {
      grid_ = new PatternGridView(t.patternID, t.patternParams, t.patternBeats,
                                  [this](const std::string& id, const PatternParams& params, double beats) {
                                    applyPatternChoice(id, params, beats);
                                  });
      grid_->setObjectName(QStringLiteral("patternGrid"));
      column->addWidget(grid_);
    }
    // Snapping and fitting are offered for paths, patterns and any other source except automation,
    // whose movement is in the position lanes and has no cycle to fit.
    if (t.motionBy != "automation") column->addWidget(snapAndFit());
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    // A plain QWidget does not paint its palette's window colour unless auto fill is on; without
    // it the divider would be invisible.
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, withOpacity(themeColor(QStringLiteral("textPrimary")), 0.25));
    divider->setPalette(palette);
    column->addWidget(divider);
    auto* tempo = new InspectorSegments(tempoSourceSegments(), QString::fromStdString(t.bpmSource),
                                        [this](const QString& tag) {
                                          view_.edit().setTrackBpmSource(view_.track().id, tag.toStdString());
                                        });
    tempo->setObjectName(QStringLiteral("tempoSource"));
    // The buttons are found as children of the finished control, so this has to come after its
    // construction.
    for (QAbstractButton* segment : tempo->findChildren<QAbstractButton*>()) segment->setFont(pointFont(10));
    column->addWidget(tempo);
    column->addWidget(tempoControl(t));
    return rows;
  }

  static QWidget* gateHint() {
    auto* icon = new QLabel;
    icon->setPixmap(inspectorSymbol(QStringLiteral("info.circle"), 10, themeColor(QStringLiteral("textDim")),
                                    icon->devicePixelRatioF()));
    auto* text = dimText(localized(QStringLiteral("ins_motion_gate_hint")), pointFont(10));
    text->setWordWrap(true);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);  // the text wraps only at the column's edge
    return row;
  }

  QWidget* snapAndFit() {
    // Makes one button and ties it to a member function. Both buttons share the look, and differ
    // in name, label, symbol, tip and action.
    const auto button = [this](const QString& name, const QString& label, const QString& symbol, const QString& tip,
                               void (MotionContent::*action)()) {
      auto* b = new QPushButton(label);
      b->setObjectName(name);
      b->setFont(pointFont(12));
      b->setIconSize(QSize(12, 12));
      b->setIcon(QIcon(inspectorSymbol(symbol, 12, themeColor(QStringLiteral("textPrimary")), devicePixelRatioF())));
      b->setToolTip(tip);
      styleInspectorButton(*b);
      connect(b, &QPushButton::clicked, this, action);
      return b;
    };
    return inspectorRow(8, {button(QStringLiteral("snapToStart"), localized(QStringLiteral("motion_snap_start")),
                                   QStringLiteral("scope"), localized(QStringLiteral("motion_snap_start_help")),
                                   &MotionContent::snapToMotionStart),
                            button(QStringLiteral("fitToClip"), localized(QStringLiteral("motion_fit_clip")),
                                   QStringLiteral("arrow.left.and.right.square"),
                                   localized(QStringLiteral("motion_fit_clip_help")), &MotionContent::fitMotionToClip)});
  }

  // Creates the one control that fits the tempo source and keeps its pointer for later updates.
  // Any source other than "own" and "seconds" falls through to the read-only stage tempo.
  QWidget* tempoControl(const EditTrack& t) {
    const QColor accent = themeColor(QStringLiteral("accent"));
    if (t.bpmSource == "own") {
      // The range equals the limits in storedOwnBPM(), which also rounds to whole numbers: 127.6
      // from the slider is stored as 128.
      ownBPM_ = new EditableSliderRow(localized(QStringLiteral("bpm.source.own")), static_cast<float>(t.ownBPM),
                                      {40.0f, 240.0f}, 120.0f, accent, 0, [this](float value) {
                                        view_.edit().setTrackOwnBPM(view_.track().id, storedOwnBPM(value));
                                      });
      ownBPM_->setObjectName(QStringLiteral("ownBPM"));
      return ownBPM_;
    }
    if (t.bpmSource == "seconds") {
      // Here too the range equals the limits of the stored value, which is rounded to tenths:
      // 12.34 becomes 12.3.
      loopSeconds_ = new EditableSliderRow(localized(QStringLiteral("bpm.source.seconds")),
                                           static_cast<float>(t.loopSeconds), {0.5f, 600.0f}, 4.0f, accent, 1,
                                           [this](float value) {
                                             view_.edit().setTrackLoopSeconds(view_.track().id,
                                                                              storedLoopSeconds(value));
                                           });
      loopSeconds_->setObjectName(QStringLiteral("loopSeconds"));
      return loopSeconds_;
    }
    stageTempo_ = dimText(QString(), monospacedFont(10));
    stageTempo_->setObjectName(QStringLiteral("stageTempo"));
    // The label starts empty and the signal reports later changes only, so the current tempo is
    // filled in here.
    showStageTempo();
    return stageTempo_;
  }

  void showStageTempo() {
    // The signal arrives whatever the tempo source is; the label exists for the stage tempo alone.
    if (stageTempo_)
      stageTempo_->setText(
          talvenLocalizedFormat(QStringLiteral("stage.bpm.value"), {shownStageBPM(view_.edit().stageBPM())}));
  }

  void chooseSource(const std::string& source) {
    // The live path store goes along because a change of source can concern the track's path as
    // well as the project.
    if (TALVENLivePaths* paths = motionLivePaths(view_)) setMotionSource(view_.edit(), *paths, view_.track().id, source);
  }

  // Stores the grid's choice, then lets the preview follow it. An empty pattern ID means that no
  // pattern is chosen, so there is nothing to preview and a running preview ends.
  void applyPatternChoice(const std::string& patternID, const PatternParams& params, double beats) {
    const std::string& id = view_.track().id;
    view_.edit().setTrackPatternID(id, patternID);
    view_.edit().setTrackPatternParams(id, params);
    view_.edit().setTrackPatternBeats(id, beats);
    if (patternID.empty())
      stopPreview(view_);
    else
      view_.inputs().model.talven().showPreview(patternID, params);
  }

  void snapToMotionStart() {
    // Without the service, or when it finds no start for this track, the position stays as it is.
    if (!services_.startPosition) return;
    const std::optional<TALVENPosition> start = services_.startPosition(view_.track(), view_.edit().stageBPM());
    if (!start) return;
    view_.edit().setTrackPosition(view_.track().id, start->x, start->y, start->z);
    view_.push();
  }

  void fitMotionToClip() {
    const EditTrack& t = view_.track();
    // Worked out before any edit and held by value. A clip of 6 s with trimStart 1.5 and no
    // trimEnd gives 4.5 s; with trimEnd 5.5 it gives 4 s. A clip too short to fit ends the action
    // here.
    const std::optional<double> loop = clipLoopSeconds(t.duration, t.trimStart, t.trimEnd);
    if (!loop) return;
    // A path carries its own timing, so the path itself is refitted and the track's tempo source
    // stays. A track with no path in the store is left alone.
    if (t.motionBy == "path") {
      TALVENLivePaths* paths = motionLivePaths(view_);
      if (!paths) return;
      const auto path = paths->map().find(t.id);
      if (path == paths->map().end()) return;
      paths->setPath(t.id, TALVENPath::fittedToDuration(path->second, *loop, view_.edit().stageBPM()));
      return;
    }
    // For the other sources the cycle length is a track value that counts in seconds, so the tempo
    // source has to change with it. The length is passed on without the slider's rounding: a clip
    // of 3.27 s hands over 3.27 and not 3.3.
    view_.edit().setTrackBpmSource(t.id, "seconds");
    view_.edit().setTrackLoopSeconds(t.id, *loop);
  }

  EditInspectorView& view_;
  MotionSectionServices services_;
  QVBoxLayout* column_;
  Shape built_;
  QWidget* rows_ = nullptr;
  PatternGridView* grid_ = nullptr;
  EditableSliderRow* ownBPM_ = nullptr;
  EditableSliderRow* loopSeconds_ = nullptr;
  QLabel* stageTempo_ = nullptr;
};

}  // namespace

InspectorSectionEntry motionSectionEntry(MotionSectionServices services) {
  InspectorSectionEntry entry{QStringLiteral("motion"), QStringLiteral("ins_sec_motion")};
  entry.isOn = [](const EditTrack& t) { return t.patternOn; };
  entry.setOn = [](EditInspectorView& view, bool on) { view.edit().setTrackPatternOn(view.track().id, on); };
  entry.reset = resetMotion;
  // The closure owns the services and each content gets a copy, so it can be called again whenever
  // the section is built anew.
  entry.content = [services = std::move(services)](EditInspectorView& view) -> QWidget* {
    return new MotionContent(view, services);
  };
  return entry;
}
