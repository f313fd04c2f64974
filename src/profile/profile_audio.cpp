// The "audio" tab: reverb preset and mix, the fold law; the panning focus and
// the project's loudness scan.
#include "app/iso_slider.h"
#include "app/lang.h"
#include "core/player_state.h"
#include "core/scan_track.h"
#include "profile/edit_profile_view.h"
#include "profile/profile_columns.h"
#include "profile/profile_rows.h"
#include "profile/profile_rules.h"
#include "project/edit_project.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// The reverb presets in picker order with their labels, spelled out so the
// bundle check sees every key.
std::vector<std::pair<QString, QString>> reverbPresets() {
  // The first of each pair is the stored preset name, the second its label. reverbSection keeps
  // the name as item data, so what the project holds doesn't depend on the interface language.
  return {{QStringLiteral("none"), localized(QStringLiteral("rev_none"))},
          {QStringLiteral("smallRoom"), localized(QStringLiteral("rev_smallRoom"))},
          {QStringLiteral("mediumRoom"), localized(QStringLiteral("rev_mediumRoom"))},
          {QStringLiteral("largeRoom"), localized(QStringLiteral("rev_largeRoom"))},
          {QStringLiteral("mediumHall"), localized(QStringLiteral("rev_mediumHall"))},
          {QStringLiteral("largeHall"), localized(QStringLiteral("rev_largeHall"))},
          {QStringLiteral("cathedral"), localized(QStringLiteral("rev_cathedral"))},
          {QStringLiteral("plate"), localized(QStringLiteral("rev_plate"))},
          {QStringLiteral("chamber"), localized(QStringLiteral("rev_chamber"))}};
}

constexpr double kScanSampleRate = 48000;

// The focus's character in words; each key spelled out for the bundle check.
QString focusCharacterText(float focus) {
  // Any key other than focus_wide and focus_mid falls through to focus_pin, so a further key from
  // focusCharacterKey would show the pin text until it gets a line here.
  const std::string key = focusCharacterKey(focus);
  if (key == "focus_wide") return localized(QStringLiteral("focus_wide"));
  if (key == "focus_mid") return localized(QStringLiteral("focus_mid"));
  return localized(QStringLiteral("focus_pin"));
}

}  // namespace

QWidget* EditProfileView::audioTab() { return twoColumns(reverbSection(), renderSection()); }

// The widgets start without parents; adding them to a layout hands them to the section, and
// twoColumns then adopts the section. Each control has two paths: a user action writes the project
// and marks it dirty, and a refresher given to bind copies the project back into the control. bind
// runs the refresher at once, which gives the control its first value.
QWidget* EditProfileView::reverbSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_reverb"))));
  auto* preset = new QComboBox;
  preset->setObjectName(QStringLiteral("reverb_preset"));
  preset->setFixedWidth(160);
  for (const auto& [name, label] : reverbPresets()) preset->addItem(label, name);
  // activated fires for a choice by the user, not for setCurrentIndex, so the refresher below can
  // move the box without writing the preset back or marking the project dirty. currentIndexChanged
  // would do both.
  connect(preset, &QComboBox::activated, this, [this, preset](int index) {
    edit_.setReverbPreset(preset->itemData(index).toString().toStdString());
    edit_.markDirty();
  });
  // A preset name missing from the list makes findData return -1, which leaves the box blank and
  // the project's value untouched.
  bind([this, preset] { preset->setCurrentIndex(preset->findData(QString::fromStdString(edit_.reverbPreset()))); });
  layout->addWidget(labeledRow(localized(QStringLiteral("reverb_preset")), preset));

  auto* mix = new QWidget;
  auto* mixLayout = new QVBoxLayout(mix);
  mixLayout->setContentsMargins(0, 0, 0, 0);
  mixLayout->setSpacing(3);
  QLabel* mixText = secondaryLabel({});
  mixText->setObjectName(QStringLiteral("reverb_mix"));
  auto* mixSlider = new IsoSlider(edit_.reverbMix(), {0.0f, 1.0f}, profileI2, [this](float v) {
    edit_.setReverbMix(v);
    edit_.markDirty();
  });
  mixSlider->setObjectName(QStringLiteral("reverb_mix_slider"));
  mixSlider->setMinimumWidth(220);
  // Text and slider both take the project's value, so a change made elsewhere shows in both. A mix
  // of 0.256 reads 0.26.
  bind([this, mixText, mixSlider] {
    mixText->setText(localized(QStringLiteral("reverb_mix")) +
                     QString::asprintf("  %.2f", static_cast<double>(edit_.reverbMix())));
    mixSlider->setValue(edit_.reverbMix());
  });
  mixLayout->addWidget(mixText);
  mixLayout->addWidget(mixSlider);
  layout->addWidget(mix);
  layout->addWidget(sheetDivider(4));

  // The fold law lives in the project and in the engine's fold-down gain,
  // which the engine reads when it next loads a two-channel track.
  auto* fold = new QComboBox;
  fold->setObjectName(QStringLiteral("fold_law"));
  fold->setFixedWidth(180);
  fold->addItem(localized(QStringLiteral("-3 dB (power)")), -3.0f);
  fold->addItem(localized(QStringLiteral("-6 dB (amplitude)")), -6.0f);
  connect(fold, &QComboBox::activated, this, [this, fold](int index) {
    const float dB = fold->itemData(index).toFloat();
    edit_.setFoldLawDB(dB);
    foldLawDB = dB;
    edit_.markDirty();
  });
  // findData compares the project's number with the item data -3 and -6; another value finds no
  // entry and leaves the box blank.
  bind([this, fold] { fold->setCurrentIndex(fold->findData(edit_.foldLawDB())); });
  layout->addWidget(labeledRow(localized(QStringLiteral("fold_law")), fold));
  return section;
}

QWidget* EditProfileView::renderSection() {
  auto* section = new QWidget;
  QVBoxLayout* layout = sectionColumn(section);
  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_render"))));

  auto* focus = new QWidget;
  auto* focusLayout = new QVBoxLayout(focus);
  focusLayout->setContentsMargins(0, 0, 0, 0);
  focusLayout->setSpacing(3);
  auto* focusRow = new QHBoxLayout;
  focusRow->addWidget(secondaryLabel(localized(QStringLiteral("focus_label"))));
  focusRow->addStretch(1);
  auto* character = new QLabel;
  character->setObjectName(QStringLiteral("focus_character"));
  character->setFont(monoFont(10));
  character->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.5);"));
  focusRow->addWidget(character);
  focusLayout->addLayout(focusRow);
  auto* focusSlider = new IsoSlider(edit_.dbapFocus(), {1.0f, 4.0f}, profileI2,
                                    [this](float v) { edit_.setDbapFocus(v); });
  focusSlider->setObjectName(QStringLiteral("focus"));
  focusSlider->setMinimumWidth(220);
  focusLayout->addWidget(focusSlider);
  bind([this, character, focusSlider] {
    character->setText(focusCharacterText(edit_.dbapFocus()));
    focusSlider->setValue(edit_.dbapFocus());
  });
  layout->addWidget(focus);
  layout->addWidget(sheetDivider(4));

  layout->addWidget(sectionHeader(localized(QStringLiteral("prof_loudness"))));
  auto* scanRow = new QHBoxLayout;
  scanRow->setSpacing(10);
  auto* scan = new QPushButton(localized(QStringLiteral("scan_start")));
  scan->setObjectName(QStringLiteral("scan_start"));
  connect(scan, &QPushButton::clicked, this, &EditProfileView::startLoudnessScan);
  auto* progress = new QProgressBar;
  progress->setObjectName(QStringLiteral("scan_progress"));
  progress->setFixedWidth(90);
  // The bar takes whole numbers, so it counts in thousandths: a fraction of 0.4567 becomes 457
  // below.
  progress->setRange(0, 1000);
  progress->setTextVisible(false);
  auto* result = new QLabel;
  result->setObjectName(QStringLiteral("scan_result"));
  result->setFont(monoFont(12, QFont::DemiBold));
  scanRow->addWidget(scan);
  scanRow->addWidget(progress);
  scanRow->addWidget(result);
  scanRow->addStretch(1);
  layout->addLayout(scanRow);
  bind([this, scan, progress, result] {
    // scanProgress_ alone tells whether a scan runs. Above zero the bar shows, the button is off
    // and the old result is hidden; at zero the button returns if the project has tracks, and the
    // result shows if loudnessShown accepts it.
    scan->setEnabled(scanProgress_ <= 0 && !edit_.tracks().empty());
    progress->setVisible(scanProgress_ > 0);
    progress->setValue(static_cast<int>(std::lround(std::clamp(scanProgress_, 0.0, 1.0) * 1000)));
    result->setVisible(scanProgress_ <= 0 && loudnessShown(scanResult_));
    result->setText(QString::asprintf("%.1f LUFS", static_cast<double>(scanResult_)));
    result->setStyleSheet(loudnessOnTarget(scanResult_) ? QStringLiteral("color: rgb(52, 199, 89);")
                                                        : QStringLiteral("color: rgba(255, 255, 255, 0.7);"));
  });
  return section;
}

// Starts one scan; its two handlers carry progress and result into the fields that renderSection's
// refresher reads, and call refresh() after each change. scanResult_ keeps the former figure until
// the new one arrives.
void EditProfileView::startLoudnessScan() {
  scanProgress_ = 0.001;  // disables the button and shows the bar at once
  refresh();
  // The new number makes the handlers of earlier runs stale: if run 3 is going and this starts run
  // 4, a late report from 3 finds scanRun_ at 4 and returns.
  const quint64 run = ++scanRun_;
  // The handlers may arrive after the sheet closed or began another scan: they
  // act only on the sheet and run they were started for.
  QPointer<EditProfileView> sheet(this);
  scanProjectLoudness(
      scanInputs(edit_.projectDir(), edit_.tracks()),
      [sheet, run](double fraction) {
        // The pointer is tested first, since scanRun_ can't be read once the sheet is destroyed;
        // QPointer turns null by itself then.
        if (!sheet || sheet->scanRun_ != run) return;
        sheet->scanProgress_ = std::max(fraction, 0.001);  // still running: the button stays off
        sheet->refresh();
      },
      [sheet, run](float lufs) {
        if (!sheet || sheet->scanRun_ != run) return;
        sheet->scanResult_ = lufs;
        // Zero ends the run. The result is stored before refresh(), so the pass that brings back
        // the button also has the new figure.
        sheet->scanProgress_ = 0;
        sheet->refresh();
      },
      kScanSampleRate);
}
