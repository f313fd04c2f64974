/*
 * Builds the window-modal sheet for one kind of export and keeps it in step with the model.
 * Choices are written to the model, whose change signals run refresh(), and that calls the stored
 * refreshers to bring the rows back in line. Cancel and export both tell the model first and then
 * lower the sheet; a kind cleared elsewhere lowers it too. presentExportSettingsSheet is the way
 * in and needs the model's kind to be set beforehand.
 */
#include "export/hub/export_settings_sheet.h"

#include "app/dark_appearance.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/hub/export_hub_model.h"
#include "export/hub/export_sheet_controls.h"
#include "export/hub/export_sheet_rules.h"
#include "export/hub/export_sheet_sections.h"
#include "export/transform_styles.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSheetRowGap = 14;
constexpr int kPadding = 18;
constexpr int kSheetMinimumWidth = 340;

}  // namespace

// The kind is read once, here; the title, the subtitle and the section of controls all follow from
// it, so a sheet serves one kind for its whole life.
ExportSettingsSheet::ExportSettingsSheet(ExportHubModel& model, QWidget* hub)
    : QDialog(hub, Qt::Sheet), model_(model), kind_(model.sheetKind()) {
  setObjectName(QStringLiteral("exportSettingsSheet"));
  setWindowModality(Qt::WindowModal);
  const std::string kind = kind_.toStdString();
  setWindowTitle(talvenLocalized(QString::fromStdString(exportSheetTitleKey(kind))));
  setMinimumWidth(kSheetMinimumWidth);

  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  stack->setSpacing(kSheetRowGap);

  auto* title = new QLabel(windowTitle(), this);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(pointFont(14, QFont::DemiBold));
  stack->addWidget(title);
  auto* subtitle = new QLabel(talvenLocalized(QString::fromStdString(exportSheetSubtitleKey(kind))), this);
  subtitle->setObjectName(QStringLiteral("subtitle"));
  subtitle->setFont(pointFont(11));
  setTextColour(subtitle, transformstyle::secondary());
  stack->addWidget(subtitle);

  const ExportSheetSectionView section = makeExportSheetSection(model_, kind_);
  section.widget->setParent(this);
  stack->addWidget(section.widget);
  // The section's own refresh joins the list, so a change in the model reaches its controls as
  // well as the rows built here.
  refreshers_.push_back(section.refresh);

  auto* peakSafe = new QCheckBox(talvenLocalized(QStringLiteral("exp_peaksafe")), this);
  peakSafe->setObjectName(QStringLiteral("peakSafe"));
  peakSafe->setFont(pointFont(11));
  // clicked is not emitted by setChecked, so the refresher below can set the box without writing
  // the settings again. The handler starts from the model's current settings, so only peakSafe
  // changes and choices made in the section are kept.
  connect(peakSafe, &QCheckBox::clicked, this, [this](bool on) {
    TALVENExportSettings settings = model_.settings();
    settings.peakSafe = on;
    model_.setSettings(settings);
  });
  stack->addWidget(peakSafe);
  auto* warning = new SheetNoteRow(QStringLiteral("peakSafeWarning"), themeColor(QStringLiteral("warn")),
                                   transformstyle::secondary(), this);
  warning->setNote(QStringLiteral("exclamationmark.triangle"), talvenLocalized(QStringLiteral("exp_peaksafe_warn")));
  stack->addWidget(warning);
  // The box gets its state from the model here, and the warning shows only while the pass is off.
  // The captured widgets are children of the sheet and live as long as it does.
  refreshers_.push_back([this, peakSafe, warning] {
    const bool on = model_.settings().peakSafe;
    peakSafe->setChecked(on);
    warning->setVisible(!on);
  });

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Plain);
  stack->addWidget(divider);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(talvenLocalized(QStringLiteral("btn_cancel")), this);
  cancel_->setObjectName(QStringLiteral("cancel"));
  // Push buttons in a dialog are auto-default, so Enter would press cancel while it has the focus.
  // With this off, Enter goes to the default button, export.
  cancel_->setAutoDefault(false);
  connect(cancel_, &QPushButton::clicked, this, &ExportSettingsSheet::reject);
  buttons->addWidget(cancel_);
  export_ = new QPushButton(talvenLocalized(QStringLiteral("btn_export")), this);
  export_->setObjectName(QStringLiteral("export"));
  export_->setDefault(true);
  connect(export_, &QPushButton::clicked, this, &ExportSettingsSheet::confirm);
  buttons->addWidget(export_);
  stack->addLayout(buttons);

  // Every choice is stored at once; the rows that depend on it follow.
  connect(&model_, &ExportHubModel::settingsChanged, this, &ExportSettingsSheet::refresh);
  connect(&model_, &ExportHubModel::tlvdCodecChanged, this, &ExportSettingsSheet::refresh);
  connect(&model_, &ExportHubModel::iamfLayoutChanged, this, &ExportSettingsSheet::refresh);
  connect(&model_, &ExportHubModel::iamfLoudChanged, this, &ExportSettingsSheet::refresh);
  // Closing through the model can bring lower() here and once more from reject() or confirm();
  // hiding twice and asking twice for deletion do no harm.
  connect(&model_, &ExportHubModel::sheetKindChanged, this, [this](const QString& now) {
    if (now.isEmpty()) lower();
  });
  // The box and the warning have no state of their own until the refreshers have run once.
  refresh();
  applyDarkAppearance(this);
  export_->setFocus();
}

// Escape ends here as well as the cancel button, since QDialog sends that key to reject(). The
// model's kind must be cleared on this path too, or the model would go on naming a sheet that is
// gone.
void ExportSettingsSheet::reject() {
  model_.closeSheet();
  lower();
}

void ExportSettingsSheet::confirm() {
  model_.confirmSheet();
  lower();
}

// Deletion is left to the event loop, because the callers are handlers of the sheet's own buttons
// and of the model's signal, which are still running.
void ExportSettingsSheet::lower() {
  hide();
  deleteLater();
}

void ExportSettingsSheet::refresh() {
  for (const auto& refresher : refreshers_) refresher();
}

void presentExportSettingsSheet(ExportHubModel& model, QWidget& hub) {
  if (model.sheetKind().isEmpty()) return;
  // A lowered sheet stays a child of the hub until the event loop deletes it, so being visible is
  // what counts as up; a leftover one does not block a new sheet.
  for (const ExportSettingsSheet* up : hub.findChildren<ExportSettingsSheet*>(QString(), Qt::FindDirectChildrenOnly))
    if (up->isVisible()) return;
  (new ExportSettingsSheet(model, &hub))->show();
}
