/*
 * Edits the filter bands of one output channel at a time, straight in the shared rig. The selected
 * channel is the only editing state kept here; the bands themselves are read back from the rig
 * whenever they are needed. An edit copies the channel's bands, changes them, hands the whole
 * filter map back to the rig and publishes a newly built EQ for playback. The edit does not redraw
 * anything itself: that is left to the rig's filtersChanged signal, which runs the same refresh as
 * a new selection.
 */
#include "mixing/rig_fx_view.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_fx_band_row.h"
#include "mixing/rig_fx_graph.h"
#include "mixing/rig_fx_speaker_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kFxLine(255, 255, 255, 20);  // white at 8 %
}  // namespace

// The rig is held by reference and must outlive the view. The widgets are all created before the
// signals are connected and refresh runs, because refresh touches nearly every one of them.
// publishEQ may be empty; edits are then only stored.
RigFXView::RigFXView(SpeakerRig& rig, RigFXPublishEQ publishEQ, QWidget* parent)
    : QWidget(parent), rig_(rig), publishEQ_(std::move(publishEQ)) {
  auto* whole = new QHBoxLayout(this);
  whole->setContentsMargins(0, 0, 0, 0);
  whole->setSpacing(0);
  speakers_ = new RigFXSpeakerList([this](int64_t channel) { setSel(channel); }, this);
  auto* divider = new QWidget(this);
  divider->setFixedWidth(1);
  divider->setAutoFillBackground(true);
  QPalette dividerColours = divider->palette();
  dividerColours.setColor(QPalette::Window, kFxLine);
  divider->setPalette(dividerColours);
  auto* editor = new QWidget(this);
  auto* column = new QVBoxLayout(editor);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  whole->addWidget(speakers_);
  whole->addWidget(divider);
  whole->addWidget(editor, 1);

  auto* header = new QHBoxLayout;
  title_ = new QLabel(editor);
  title_->setFont(letterSpaced(monospacedFont(12, QFont::Medium), 2));
  speakerName_ = new QLabel(editor);
  speakerName_->setObjectName(QStringLiteral("speakerName"));
  speakerName_->setFont(pointFont(12, QFont::DemiBold));
  setTextColour(speakerName_, withOpacity(Qt::white, 0.8));
  lfePreset_ = new QPushButton(editor);
  connect(lfePreset_, &QPushButton::clicked, this, &RigFXView::applyLfePreset);
  clear_ = new QPushButton(editor);
  connect(clear_, &QPushButton::clicked, this, &RigFXView::clearFilters);
  header->addWidget(title_);
  header->addWidget(speakerName_);
  header->addStretch(1);
  header->addWidget(lfePreset_);
  header->addWidget(clear_);
  column->addLayout(header);

  graph_ = new RigFXGraph(editor);
  column->addWidget(graph_);

  auto* rows = new QVBoxLayout;
  rows->setSpacing(6);
  for (int n = 0; n < rigFXBandCount; ++n) {
    // n is captured by value, so each row's callbacks keep their own 0-based band index: the third
    // row is built with n = 2, and its gain control ends in setBandGain(2, v).
    RigFXBandEdits edits{[this, n](const std::string& kind) { setBandType(n, kind); },
                         [this, n](float v) { setBandFreq(n, v); }, [this, n](float v) { setBandQ(n, v); },
                         [this, n](float v) { setBandGain(n, v); }};
    bands_[size_t(n)] = new RigFXBandRow(n, std::move(edits), editor);
    rows->addWidget(bands_[size_t(n)]);
  }
  column->addLayout(rows);
  column->addStretch(1);

  auto* footer = new QHBoxLayout;
  hint_ = new QLabel(editor);
  hint_->setWordWrap(true);
  hint_->setFont(pointFont(10));
  setTextColour(hint_, withOpacity(Qt::white, 0.55));
  apply_ = new QPushButton(editor);
  apply_->setDefault(true);
  connect(apply_, &QPushButton::clicked, this, &RigFXView::applyRig);
  footer->addWidget(hint_, 1);
  footer->addWidget(apply_, 0, Qt::AlignBottom);
  column->addLayout(footer);

  connect(&rig_, &SpeakerRig::filtersChanged, this, &RigFXView::refresh);
  connect(&rig_, &SpeakerRig::speakersChanged, this, &RigFXView::refresh);
  keepStyled(*this, [this] { applyTexts(); });
  refresh();
}

// The apply button's style sheet holds literal colours, so it has to be put together again from
// the current accent, with a text colour picked to contrast with it.
void RigFXView::applyTexts() {
  title_->setText(localized(QStringLiteral("rig_fx")).toUpper());
  setTextColour(title_, themeColor(QStringLiteral("accent2")));
  lfePreset_->setText(localized(QStringLiteral("fx_lfe_preset")));
  clear_->setText(localized(QStringLiteral("fx_clear")));
  hint_->setText(localized(QStringLiteral("fx_hint")));
  apply_->setText(localized(QStringLiteral("apply")));
  const QColor accent = themeColor(QStringLiteral("accent"));
  apply_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 5px; padding: 4px 14px; }")
                            .arg(accent.name(), contrastTextColor(accent).name()));
}

void RigFXView::setSel(int64_t channel) {
  sel_ = channel;
  refresh();
}

// Looks the channel up with find and returns a copy: reading a channel adds no entry for it, and
// editBand can change the result without touching the rig.
RigFXBands RigFXView::currentFilters() const {
  const auto it = rig_.filters().find(sel_);
  return it == rig_.filters().end() ? RigFXBands{} : it->second;
}

bool RigFXView::selHasSpeaker() const {
  const TALVENRigSpeakerList& speakers = rig_.speakers();
  return std::any_of(speakers.begin(), speakers.end(), [this](const TALVENRigSpeaker& s) { return s.channel == sel_; });
}

void RigFXView::setFilters(const RigFXBands& bands) {
  // The rig file keeps filters under their speaker, and applying the rig
  // programs the EQ of its speakers' channels only: an edit of a channel
  // without a speaker could be heard now but never kept, so it is refused.
  if (!selHasSpeaker()) return;
  // The map is copied, one entry is replaced and the whole is handed back, so the other channels
  // keep their bands. Clearing leaves an empty list under the channel.
  TALVENRigFilters filters = rig_.filters();
  filters[sel_] = firstBands(bands);
  rig_.setFilters(filters);
  // The live EQ has outputs 1 … 16; bands of other channels are only stored.
  if (sel_ > TALVENChannelFX::channelCount || !publishEQ_) return;
  // The same EQ the next apply builds, as a new instance, so nothing changes
  // under the render thread.
  publishEQ_(rigChannelEQ(rig_.speakers(), rig_.filters()));
}

// Writing back through setFilters keeps the speaker check and the publishing in force for
// single-band edits too. band must be below rigFXBandCount, and the list is first lengthened to
// reach it: with one stored band, an edit of band 3 needs at least four entries before bands[3]
// can be changed.
void RigFXView::editBand(int band, const std::function<void(TALVENFilterSpec&)>& edit) {
  RigFXBands bands = paddedTo(currentFilters(), band);
  edit(bands[size_t(band)]);
  setFilters(bands);
}

void RigFXView::setBandType(int band, const std::string& kind) {
  editBand(band, [&](TALVENFilterSpec& b) { b.type = kind; });
}
void RigFXView::setBandFreq(int band, float hz) {
  editBand(band, [&](TALVENFilterSpec& b) { b.freq = clampedBandFreq(hz); });
}
void RigFXView::setBandQ(int band, float q) {
  editBand(band, [&](TALVENFilterSpec& b) { b.q = clampedBandQ(q); });
}
void RigFXView::setBandGain(int band, float db) {
  editBand(band, [&](TALVENFilterSpec& b) { b.gainDB = clampedBandGain(db); });
}

// Replaces the channel's whole list, so a channel with four bands has just this one afterwards.
// 0.707 is about 1/√2, the Butterworth Q, which gives a low pass without a peak at its cutoff.
void RigFXView::applyLfePreset() { setFilters({{"lowpass", 100.0f, 0.707f, 0.0f}}); }
void RigFXView::clearFilters() { setFilters({}); }

void RigFXView::selectFirstSpeaker() {
  if (sel_ != 0) return;
  setSel(rig_.speakers().empty() ? 1 : rig_.speakers().front().channel);
}

void RigFXView::applyRig() {
  rig_.save();
  rig_.apply();
}

void RigFXView::refresh() {
  speakers_->showRig(rig_.speakers(), rig_.filters(), sel_);
  QString name = QStringLiteral("—");
  // The first match wins: with two speakers on one channel, the earlier one's name is shown.
  for (const TALVENRigSpeaker& s : rig_.speakers())
    if (s.channel == sel_) {
      name = QString::fromStdString(s.name);
      break;
    }
  speakerName_->setText(name);
  const RigFXBands bands = currentFilters();
  // Rows past the stored bands show the default band: with two bands stored, rows 0 and 1 show
  // them and the rows from 2 on show the default.
  for (int n = 0; n < rigFXBandCount; ++n)
    bands_[size_t(n)]->showBand(size_t(n) < bands.size() ? bands[size_t(n)] : rigFXDefaultBand());
  graph_->setBands(bands);
  // A channel without a speaker shows "—" and takes no edit.
  const bool editable = selHasSpeaker();
  lfePreset_->setEnabled(editable);
  clear_->setEnabled(editable);
  for (RigFXBandRow* row : bands_) row->setEnabled(editable);
}

// The first selection waits until the view is shown, so it comes from the speakers the rig holds
// by then. Later shows keep the channel already selected.
void RigFXView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  selectFirstSpeaker();
}

void RigFXView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), themeColor(QStringLiteral("base")));
}
