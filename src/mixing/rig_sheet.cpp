/*
 * Lays out the rows that edit one shared rig and ties them to a speaker test and a preview scene
 * that belong to the sheet. The rows get the rig by reference and change it directly; the sheet
 * listens to the rig's signals to update the segments and rebuild the scene. The levels shown in
 * the scene come from the test while it runs and from the playback levels otherwise. Picking an
 * output mode applies and saves right away, while Done does so for the rest and closes the window.
 */
#include "mixing/rig_sheet.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_sheet_chooser_row.h"
#include "mixing/rig_sheet_cut_zones.h"
#include "mixing/rig_sheet_save_as.h"
#include "mixing/rig_sheet_speaker_table.h"
#include "mixing/rig_sheet_symbols.h"
#include "mixing/rig_sheet_test_row.h"
#include "scene3d/rig_space_scene.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QColor kDoneTint = QColor::fromRgbF(0.49f, 0.36f, 1.0f);   // Done and the cut sliders
const QColor kTitleColour = QColor::fromRgbF(0.78f, 0.43f, 0.84f);
const QColor kSegmentColour(44, 44, 50);
const QColor kChosenSegmentColour(96, 94, 108);
// The padding applies on both sides, so of the sheet's width of 660 the rows get 660 - 2 * 24 =
// 612.
constexpr int kPadding = 24, kSpacing = 14;

// The segments in the order shown, with their texts' keys.
const std::pair<const char*, const char*> kModes[] = {
    {"binaural", "mode_binaural"}, {"rig", "mode_rig"}, {"auto", "mode_auto"}};

}  // namespace

// test_ is built from services_.testOutput, and members are initialised in the order of their
// declaration, so services_ must stay declared before test_ in the class. The rig is only
// referenced and must outlive the sheet.
RigSheet::RigSheet(SpeakerRig& rig, std::vector<float> playbackLevels, RigSheetServices services, QWidget* parent)
    : QWidget(parent),
      rig_(rig),
      playbackLevels_(std::move(playbackLevels)),
      services_(std::move(services)),
      test_(services_.testOutput),
      space_(std::make_unique<scene3d::RigSpaceScene>()) {
  setObjectName(QStringLiteral("rigSheet"));
  setFixedWidth(kWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(kSpacing);

  title_ = new QLabel(this);
  title_->setFont(letterSpaced(monospacedFont(12, QFont::Medium), 2));
  setTextColour(title_, kTitleColour);
  column->addWidget(title_);

  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  // A QButtonGroup is exclusive by default, so checking one segment unchecks the one before it.
  auto* group = new QButtonGroup(this);
  for (const auto& [mode, key] : kModes) {
    auto* segment = new QPushButton(this);
    segment->setCheckable(true);
    segment->setAutoDefault(false);
    segment->setObjectName(QStringLiteral("mode_") + QLatin1String(mode));
    segment->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %2; padding: 4px 8px; }"
                                          " QPushButton:checked { background: %2; }")
                               .arg(kSegmentColour.name(), kChosenSegmentColour.name()));
    group->addButton(segment);
    segments->addWidget(segment, 1);
    modes_[QLatin1String(mode)] = segment;
    // mode is copied into a QString of the handler's own. The handler hangs on clicked, which
    // setChecked does not emit, so showMode can set the segments from the rig without writing the
    // mode back into it.
    connect(segment, &QPushButton::clicked, this, [this, mode = QString::fromLatin1(mode)] { rig_.setOutputMode(mode); });
  }
  column->addLayout(segments);

  auto* previewFrame = new QFrame(this);
  previewFrame->setObjectName(QStringLiteral("previewFrame"));
  previewFrame->setFixedHeight(kPreviewHeight);
  previewFrame->setStyleSheet(
      QStringLiteral("QFrame#previewFrame { border: 1px solid rgba(255, 255, 255, 20); border-radius: 10px; }"));
  auto* previewLayout = new QVBoxLayout(previewFrame);
  previewLayout->setContentsMargins(1, 1, 1, 1);
  // Without a factory an empty widget takes the place, so preview_ is never left unset and the
  // layout keeps its height.
  preview_ = services_.makePreview ? services_.makePreview(*space_, previewFrame) : new QWidget(previewFrame);
  previewLayout->addWidget(preview_);
  column->addWidget(previewFrame);

  testRow_ = new RigSheetTestRow(rig_, test_, this);
  column->addWidget(testRow_);
  chooserRow_ = new RigSheetChooserRow(rig_, services_.revealFolder, this);
  column->addWidget(chooserRow_);
  saveAsRow_ = new RigSheetSaveAsRow(rig_, this);
  column->addWidget(saveAsRow_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("speakerScroll"));
  scroll->setFixedHeight(kTableHeight);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // A scroll bar that is always there keeps the table's width the same whether or not its rows fit
  // the fixed height.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_ = new RigSheetSpeakerTable(rig_, test_, scroll);
  scroll->setWidget(table_);
  column->addWidget(scroll);

  cutZones_ = new RigSheetCutZones(rig_, services_.refreshAllGains, this);
  column->addWidget(cutZones_);

  fx_ = new RigSheetSymbolButton(QStringLiteral("slider.horizontal.below.rectangle"), 14, this);
  fx_->setObjectName(QStringLiteral("openRigFX"));
  fx_->setAutoDefault(false);
  connect(fx_, &QPushButton::clicked, this, [this] {
    if (services_.openWindow) services_.openWindow(QStringLiteral("rigFX"));
  });
  column->addWidget(fx_, 0, Qt::AlignLeft);

  hint_ = new QLabel(this);
  hint_->setWordWrap(true);
  hint_->setFont(pointFont(11));
  column->addWidget(hint_);

  auto* closing = new QHBoxLayout;
  closing->addStretch(1);
  done_ = new QPushButton(this);
  done_->setObjectName(QStringLiteral("done"));
  done_->setDefault(true);
  done_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; "
                                      "padding: 4px 14px; }")
                           .arg(kDoneTint.name()));
  connect(done_, &QPushButton::clicked, this, &RigSheet::done);
  closing->addWidget(done_);
  column->addLayout(closing);

  connect(&rig_, &SpeakerRig::outputModeChanged, this, &RigSheet::outputModeChanged);
  connect(&rig_, &SpeakerRig::speakersChanged, this, &RigSheet::showRig);
  connect(&test_, &RigTestEngine::levelsChanged, this, &RigSheet::showLevels);
  // A change of the test's mode also changes which levels displayLevels picks, so it needs a
  // redraw of its own: when the test goes to "off", the preview returns to the playback levels
  // even if no new test levels arrive.
  connect(&test_, &RigTestEngine::modeChanged, this, &RigSheet::showLevels);
  keepStyled(*this, [this] { applyTexts(); });
  showMode();
}

// Stops the test while all members still exist, since a modeChanged or levelsChanged sent during
// the stop would run showLevels, which uses space_.
RigSheet::~RigSheet() { test_.stop(); }

void RigSheet::applyTexts() {
  title_->setText(localized(QStringLiteral("speaker_rig")).toUpper());
  for (const auto& [mode, key] : kModes) modes_.at(QLatin1String(mode))->setText(localized(QLatin1String(key)));
  fx_->setText(localized(QStringLiteral("rig_fx_open")));
  hint_->setText(localized(QStringLiteral("rig_hint")));
  setTextColour(hint_, withOpacity(Qt::white, 0.55));
  done_->setText(localized(QStringLiteral("done")));
}

// The playback levels are the copy handed over at construction and do not move while the sheet is
// open. Every test mode other than "off" selects the test's levels.
std::vector<float> RigSheet::displayLevels() const {
  if (test_.mode() == QLatin1String("off")) return playbackLevels_;
  const QList<float> levels = test_.levels();
  return {levels.begin(), levels.end()};
}

// Closes the top-level window the sheet sits in, which need not be the sheet itself. The sheet is
// hidden with it, and hideEvent then stops a running test.
void RigSheet::done() {
  rig_.save();
  rig_.apply();
  window()->close();
}

// The checked button of an exclusive group ignores setChecked(false) and gives way only when
// another is checked. From "auto" to "rig", the call on "auto" does nothing and the later one on
// "rig" moves the mark.
void RigSheet::showMode() {
  for (const auto& [mode, segment] : modes_) segment->setChecked(mode == rig_.outputMode());
}

void RigSheet::outputModeChanged() {
  showMode();
  // The mode is heard at once and kept across restarts, even without Done.
  rig_.apply();
  rig_.save();
}

void RigSheet::showRig() { space_->rebuildRig(rig_.speakers()); }

// The scene is the sheet's own, so its speakers glow with the levels at once;
// the view draws them on its next frame.
void RigSheet::showLevels() { space_->updateSpeakerLevels(displayLevels()); }

void RigSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The scene is rebuilt before the levels are set, so that they land on the speakers of the
  // current rig. Neither is done in the constructor, so this is the preview's first fill.
  showRig();
  showLevels();
}

void RigSheet::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  test_.stop();
}

// The sheet is a plain QWidget, and Qt acts on default buttons only in a QDialog, so Return has to
// be turned into Done here. Accepting the event keeps it from travelling on to the parent widgets.
void RigSheet::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      // No cancel path: the edits are already in the rig.
      event->accept();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      // A text field's Return ends its own entry; anywhere else it is Done.
      QWidget* focus = focusWidget();
      // Without a focused child, focus is null and both casts give null, so Return counts as Done.
      // With a combo box focused it does nothing.
      if (!qobject_cast<QLineEdit*>(focus) && !qobject_cast<QComboBox*>(focus)) done();
      event->accept();
      return;
    }
    default: QWidget::keyPressEvent(event);
  }
}

void RigSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(QStringLiteral("base")));
}
